// The enrollment's progress ring: `tickCount` short radial ticks around the
// centre, the filled ones green, the others in the text colour at 28 %.
//
// For a widget of w × h: outer radius R = min(w, h) / 2 − 4, base b = R / 1.1,
// inner radius r = 1.03 b, tick thickness t = 0.027 b. Tick i is the rounded
// bar from r to R, t thick, at the angle i × 2π / tickCount − π/2: tick 0
// points straight up and the index grows clockwise. A change of the filled
// set fades the ticks that changed over 0.15 s with an ease-out.
//
//   auto* ring = new PoseRing(64, parent);
//   ring->setFilledTicks(controller->filledTicks().get());
//
// For assistive technology the ring is "얼굴 등록 진행" with the value
// "눈금 <filled>개 중 <count>개" (its accessible description).
#pragma once

#include <set>

#include <QColor>
#include <QPainterPath>
#include <QString>

#include "ui/widgets/executor_animation.h"
#include "ui/enrollment/fading_widget.h"

namespace orvanta {

class PoseRing final : public FadingWidget {
public:
    explicit PoseRing(int tickCount, QWidget* parent = nullptr);

    int tickCount() const { return tickCount_; }
    const std::set<int>& filledTicks() const { return filledTicks_; }
    // Fades the ticks that changed, or shows `ticks` at once when not `animated`.
    void setFilledTicks(std::set<int> ticks, bool animated = true);

    // The accessible value, e.g. "눈금 20개 중 64개".
    QString accessibilityValue() const;
    // Tick `index` of `tickCount` on a canvas of `size`, in canvas coordinates.
    static QPainterPath tickPath(int index, int tickCount, QSizeF size);
    static QColor filledColour();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int tickCount_;
    std::set<int> filledTicks_;
    std::set<int> previousTicks_;
    double fadeProgress_ = 1;
    ExecutorAnimation fade_;
};

}  // namespace orvanta
