// The live camera picture of the enrollment window.
//
// The preview paints the camera manager's current frame, scaled to fill the
// square widget (the frame's centre, cut square, as large as it goes)
// and clipped to a rounded rectangle whose corner radius the window sets:
// 28 while the user centres the face, half the side (a circle) after. Until
// the camera delivers a frame, and after it stops, the shape is black.
//
//   auto* preview = new CameraPreview(coordinator->cameraManager(), parent);
//   preview->setCornerRadius(28);
//
// The picture is shown mirrored, as a mirror shows the user: a camera on
// Linux delivers what it sees, so the preview flips every frame left to
// right itself. The rule is applied when the preview is made and logged once
// then ("enroll preview: mirroring applied"); applying it again changes and
// logs nothing. Only the preview is mirrored: the frames that the enrollment
// analyses are the camera manager's, untouched.
//
// Small frames are drawn from the frame's analysis image (at most 640 pixels
// on the long edge); where the widget has more device pixels than that, the
// part shown is cut from the camera's full-size pixels instead.
//
// User-interface thread only; the camera manager outlives nothing here: the
// preview holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QImage>

#include "camera/camera_manager.h"
#include "runtime/subscription.h"
#include "ui/enrollment/fading_widget.h"

namespace orvanta {

class CameraPreview final : public FadingWidget {
public:
    explicit CameraPreview(std::shared_ptr<CameraManager> camera, QWidget* parent = nullptr);

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

    // Shows the picture mirrored from now on; logs the first time only.
    void applyMirroring();
    bool isMirrored() const { return mirrored_; }

    // The current frame as the preview shows it: the part that fills a square
    // of `sidePixels` device pixels, mirrored when the rule is applied, scaled
    // to that side. Null without a frame.
    QImage shownPicture(int sidePixels) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void frameChanged();

    std::shared_ptr<CameraManager> camera_;
    double cornerRadius_ = 0;
    bool mirrored_ = false;
    // The last picture made, for the frame and size it was made for.
    mutable QImage cachedPicture_;
    mutable std::optional<std::uint64_t> cachedFrameId_;
    mutable int cachedSide_ = 0;
    mutable bool cachedMirrored_ = false;
    Subscription frameWatch_;
};

}  // namespace orvanta
