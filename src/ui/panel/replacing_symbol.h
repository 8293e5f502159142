// A panel symbol whose changes use the replace transition: the old symbol
// shrinks and fades out while the new one grows and fades in, both centred,
// eased in and out over the given time (the panel's header symbol, 0.25 s).
//
//   auto* symbol = new ReplacingSymbol(28, std::chrono::milliseconds(250), parent);
//   symbol->setSymbol("lock.fill", grey, /*animated=*/false);   // shown at once
//   symbol->setSymbol("face.smiling", green);                    // replaces "lock.fill"
//
// Setting the symbol and colour already shown does nothing. The transition
// runs on the main executor's clock. User-interface thread only.
#pragma once

#include <string>

#include <QColor>
#include <QWidget>

#include "ui/widgets/executor_animation.h"

namespace orvanta {

class ReplacingSymbol final : public QWidget {
public:
    // How small a symbol is at the far end of the transition, as a share of its size.
    static constexpr double smallestScale = 0.5;

    ReplacingSymbol(int size, Duration duration, QWidget* parent = nullptr);

    const std::string& name() const { return name_; }
    QColor colour() const { return colour_; }
    // Replaces the symbol shown, or shows the new one at once when not `animated`.
    void setSymbol(const std::string& name, const QColor& colour, bool animated = true);

    // The symbol being replaced ("" when none is on its way out).
    const std::string& previousName() const { return previousName_; }
    // How far the newest symbol has come in (1: fully shown, the old one gone).
    double progress() const { return progress_; }
    bool isAnimating() const { return replace_.isRunning(); }
    // The scale and opacity a symbol is drawn at, `shown` (0…1) of the way in.
    static double scaleAt(double shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    QColor colour_;
    std::string previousName_;
    QColor previousColour_;
    double progress_ = 1;
    ExecutorAnimation replace_;
};

}  // namespace orvanta
