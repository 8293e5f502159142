// A widget painted at an opacity of its own (fading_widget.h).
#include "ui/enrollment/fading_widget.h"

namespace orvanta {

void FadingWidget::setOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

}  // namespace orvanta
