// ReplacingSymbol: both symbols painted, scaled about the centre, at the
// transition's opacities.
#include "ui/panel/replacing_symbol.h"

#include <QPainter>

#include "ui/panel/panel_symbol.h"

namespace orvanta {

namespace {

// Draws one symbol with `shown` as both its opacity and, through scaleAt, its size. For example,
// 0.3 gives opacity 0.3 at 0.65 of the box. An empty name or a share of 0 draws nothing, so the
// leaving symbol disappears once cleared.
void paintScaled(QPainter& painter, const std::string& name, const QRectF& box, const QColor& colour, double shown) {
    if (name.empty() || shown <= 0) return;
    const double scale = ReplacingSymbol::scaleAt(shown);
    QRectF scaled(0, 0, box.width() * scale, box.height() * scale);
    scaled.moveCenter(box.center());
    painter.setOpacity(shown);
    paintPanelSymbol(painter, name, scaled, colour);
}

}  // namespace

ReplacingSymbol::ReplacingSymbol(int size, Duration duration, QWidget* parent)
    : QWidget(parent), replace_(duration, ExecutorAnimation::easeInOut, [this](double progress) {
          // Reaching 1 drops the leaving symbol, so it is no longer painted and previousName()
          // reports "".
          progress_ = progress;
          if (progress_ >= 1) previousName_.clear();
          update();
      }) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double ReplacingSymbol::scaleAt(double shown) { return smallestScale + (1 - smallestScale) * shown; }

void ReplacingSymbol::setSymbol(const std::string& name, const QColor& colour, bool animated) {
    if (name == name_ && colour == colour_) return;
    // With no animation, or with nothing shown yet to fade out, the new symbol appears whole:
    // progress 1 and no symbol leaving.
    if (!animated || name_.empty()) {
        replace_.finish();
        name_ = name;
        colour_ = colour;
        previousName_.clear();
        progress_ = 1;
        update();
        return;
    }
    // The symbol last set becomes the one leaving, even if it was still coming in.
    previousName_ = name_;
    previousColour_ = colour_;
    name_ = name;
    colour_ = colour;
    replace_.start();
}

void ReplacingSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box(rect());
    // The old symbol is drawn first, under the new one, and their shares add up to 1. At progress
    // 0.3 the old one is at 0.7 opacity and scale 0.85, the new one at 0.3 and 0.65.
    paintScaled(painter, previousName_, box, previousColour_, 1 - progress_);
    paintScaled(painter, name_, box, colour_, progress_);
}

}  // namespace orvanta
