// A widget that paints itself at an opacity of its own (0…1), for the layers
// of the enrollment window that fade in and out. Subclasses apply opacity()
// in their paintEvent; setting a new value repaints.
//
//   class PoseRing final : public FadingWidget { ... };
//   ring->setOpacity(0.5);    // paintEvent draws at half strength
#pragma once

#include <QWidget>

namespace orvanta {

class FadingWidget : public QWidget {
public:
    using QWidget::QWidget;

    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

private:
    double opacity_ = 1;
};

}  // namespace orvanta
