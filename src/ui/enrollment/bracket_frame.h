// The four corner brackets laid over the camera picture while the user
// centres the face: arms 34 long, bent round a radius of 18, stroked white at
// 90 % with a line 3 wide, round caps and mitred joins, at the very edges of
// the bracket frame. The widget reaches `strokeMargin` beyond that frame on
// every side, so that the stroke is not cut at its edges.
//
//   auto* brackets = new BracketFrame(parent);
//   brackets->setGeometry(BracketFrame::widgetRect(previewRect.adjusted(26, 26, -26, -26)));
#pragma once

#include <QPainterPath>
#include <QRect>
#include <QSizeF>

#include "ui/enrollment/fading_widget.h"

namespace orvanta {

class BracketFrame final : public FadingWidget {
public:
    static constexpr double armLength = 34;
    static constexpr double cornerRadius = 18;
    static constexpr double lineWidth = 3;
    static constexpr int strokeMargin = 2;

    // The widget's geometry for brackets drawn on the edges of `frame`.
    static QRect widgetRect(const QRect& frame) {
        return frame.adjusted(-strokeMargin, -strokeMargin, strokeMargin, strokeMargin);
    }

    explicit BracketFrame(QWidget* parent = nullptr);

    // The four brackets for a frame of `size`: per corner a line, a quadratic
    // curve round the corner and a line.
    static QPainterPath path(QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvanta
