// What the enrollment window shows before the scan starts, where the camera
// picture goes later: a dashed circle (0.72 of the preview's side, a line 3
// wide, 3 drawn and 6 left out, in the secondary text colour at 60 %) around a
// smiling face drawn in thin lines (0.34 of the preview's side).
//
//   auto* illustration = new IntroIllustration(280, parent);
#pragma once

#include "ui/enrollment/fading_widget.h"

namespace orvanta {

class IntroIllustration final : public FadingWidget {
public:
    IntroIllustration(double previewSize, QWidget* parent = nullptr);

    double circleDiameter() const { return 0.72 * previewSize_; }
    double faceSize() const { return 0.34 * previewSize_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double previewSize_;
};

}  // namespace orvanta
