// CrossFadeLabel: wrapped, centred text painted at the fade's opacities.
#include "ui/widgets/cross_fade_label.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

namespace orvanta {

CrossFadeLabel::CrossFadeLabel(const QFont& font, const QColor& colour, QWidget* parent)
    : CrossFadeLabel(font, colour, fadeDuration, Qt::AlignHCenter, parent) {}

CrossFadeLabel::CrossFadeLabel(const QFont& font, const QColor& colour, Duration duration, Qt::Alignment alignment,
                               QWidget* parent)
    : QWidget(parent), colour_(colour), alignment_(alignment),
      fade_(duration, ExecutorAnimation::easeInOut, [this](double progress) {
          // Each animation step stores the eased value and requests a repaint; paintEvent draws
          // both texts from progress_.
          progress_ = progress;
          update();
      }) {
    setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CrossFadeLabel::setText(const QString& text, bool animated) {
    // Setting the same text does nothing, so a fade already running is not restarted.
    if (text == text_) return;
    // Only one outgoing text is kept. A change during a fade drops the text that was fading out,
    // and start() restarts at progress 0, so the text that was fading in now shows at full opacity
    // and fades out.
    previousText_ = text_;
    text_ = text;
    setAccessibleName(text_);
    // The new text may wrap onto a different number of lines, so the layout must ask
    // heightForWidth again.
    updateGeometry();
    if (animated) {
        fade_.start();
    } else {
        // finish() does nothing when no fade runs, so progress_ is also set to 1 here and a
        // repaint is requested.
        fade_.finish();
        progress_ = 1;
        update();
    }
}

int CrossFadeLabel::textFlags() const {
    // When the alignment has no vertical part it defaults to centred: AlignLeft yields AlignLeft,
    // AlignVCenter and word wrap.
    const Qt::Alignment vertical = alignment_ & Qt::AlignVertical_Mask ? alignment_ & Qt::AlignVertical_Mask
                                                                       : Qt::Alignment(Qt::AlignVCenter);
    return static_cast<int>((alignment_ & Qt::AlignHorizontal_Mask) | vertical) | Qt::TextWordWrap;
}

int CrossFadeLabel::heightForWidth(int width) const {
    const QFontMetricsF metrics(font());
    // The 10000-high rectangle only leaves room to wrap. An empty text is measured as a space, and
    // the max with one line's height keeps an empty label one line tall.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 10000), textFlags(), text_.isEmpty() ? " " : text_);
    return static_cast<int>(std::ceil(std::max(bounds.height(), metrics.height())));
}

QSize CrossFadeLabel::sizeHint() const {
    // Before the widget has a width (0), a width of 400 is assumed for the hint.
    const int width = this->width() > 0 ? this->width() : 400;
    return QSize(width, heightForWidth(width));
}

QSize CrossFadeLabel::minimumSizeHint() const { return QSize(0, heightForWidth(width() > 0 ? width() : 400)); }

void CrossFadeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // During a fade both texts are drawn with opacities that sum to 1: at progress 0.25 the old
    // text is drawn at 0.75 and the new one at 0.25.
    if (progress_ < 1) paintText(painter, previousText_, 1 - progress_);
    paintText(painter, text_, progress_);
}

void CrossFadeLabel::paintText(QPainter& painter, const QString& text, double opacity) const {
    if (text.isEmpty() || opacity <= 0) return;
    painter.setOpacity(opacity);
    painter.setPen(colour_);
    painter.setFont(font());
    painter.drawText(QRectF(rect()), textFlags(), text);
}

}  // namespace orvanta
