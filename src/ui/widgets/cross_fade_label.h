// A wrapping line of text whose changes cross-fade: the old text fades out
// while the new one fades in, with an ease-in-out, centred over 0.2 s unless
// told otherwise (the enrollment window's prompt and hint; leading-aligned
// over 0.25 s, the tray panel's status title and line).
//
//   auto* prompt = new CrossFadeLabel(titleFont, textColour, parent);
//   prompt->setText("얼굴 등록 방법");          // fades from the previous text
//   auto* title = new CrossFadeLabel(font, colour, std::chrono::milliseconds(250), Qt::AlignLeft);
//
// The label asks the layout for the height its text needs at its width.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include "ui/widgets/executor_animation.h"

namespace orvanta {

class CrossFadeLabel final : public QWidget {
public:
    static constexpr Duration fadeDuration = std::chrono::milliseconds(200);

    CrossFadeLabel(const QFont& font, const QColor& colour, QWidget* parent = nullptr);
    // `alignment`: where the text sits (Qt::AlignHCenter above); vertically centred unless it says otherwise.
    CrossFadeLabel(const QFont& font, const QColor& colour, Duration duration, Qt::Alignment alignment,
                   QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // Cross-fades from the text shown, or shows `text` at once when not `animated`.
    void setText(const QString& text, bool animated = true);
    // How far the newest text has faded in (1: fully shown).
    double fadeProgress() const { return progress_; }
    // The text fading out ("" when none is).
    QString fadingText() const { return progress_ < 1 ? previousText_ : QString(); }
    bool isFading() const { return fade_.isRunning(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintText(QPainter& painter, const QString& text, double opacity) const;

    int textFlags() const;

    QColor colour_;
    Qt::Alignment alignment_;
    QString text_;
    QString previousText_;
    double progress_ = 1;
    ExecutorAnimation fade_;
};

}  // namespace orvanta
