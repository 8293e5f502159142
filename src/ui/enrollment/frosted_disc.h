// The enrollment window's sign that a pass is complete: the live picture
// frosted over in a circle (the preview's picture, heavily blurred under a
// light veil) inside a green rim 3 wide.
//
// The widget is the rim's square, `rimGrowth` wider than the preview on each
// axis and centred on it; the frost covers the preview's circle.
//
//   auto* disc = new FrostedDisc(*preview, camera, parent);
//   disc->setGeometry(previewRect.adjusted(-6, -6, 6, 6));
#pragma once

#include <memory>

#include <QColor>
#include <QImage>

#include "camera/camera_manager.h"
#include "runtime/subscription.h"
#include "ui/enrollment/camera_preview.h"
#include "ui/enrollment/fading_widget.h"

namespace orvanta {

class FrostedDisc final : public FadingWidget {
public:
    static constexpr int rimGrowth = 12;
    static constexpr double rimWidth = 3;

    // `preview` must outlive the disc.
    FrostedDisc(const CameraPreview& preview, const std::shared_ptr<CameraManager>& camera, QWidget* parent = nullptr);

    static QColor rimColour();
    // `picture` blurred as the frost shows it.
    static QImage frosted(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CameraPreview& preview_;
    Subscription frameWatch_;
};

}  // namespace orvanta
