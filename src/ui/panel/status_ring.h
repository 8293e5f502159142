// The ring of ticks around the panel's status symbol (84 × 84) and around the
// identity symbol (40 × 40).
//
// Ticks are short rounded bars on the rim of a circle, tick 0 straight up and
// the rest clockwise. At rest they are strong (0.85) when the ring is filled
// and faint (0.22) when not; a change of `filled` eases over 0.3 s. While the
// ring sweeps, a bright tick travels around once every 1.6 s with a tail that
// fades to 0.15 over 0.4 of a turn, redrawn at most 30 times a second. A new
// tint given with `blendTint` blends from the tint shown over 0.25 s (the
// panel's header animates its change of status so); otherwise it shows at once.
//
//   auto* ring = new StatusRing(parent);
//   ring->setLook(QColor(52, 199, 89), /*sweeping=*/false, /*filled=*/true, 64);
//   ring->setFixedSize(84, 84);
//
// The sweep and the easing run on the main executor's clocks (the wall clock
// for the sweep's phase), so tests drive them in virtual time. User-interface
// thread only.
#pragma once

#include <optional>

#include <QColor>
#include <QWidget>

#include "runtime/clock.h"
#include "runtime/executor.h"

namespace orvanta {

class StatusRing final : public QWidget {
public:
    // The measures of a ring drawn in a square of the given size.
    struct Geometry {
        double radius;
        double tickThickness;
        double tickLength;
    };

    static constexpr double sweepPeriodSeconds = 1.6;
    static constexpr double fillSeconds = 0.3;
    static constexpr double tintSeconds = 0.25;
    static constexpr Duration frameInterval = std::chrono::microseconds(1'000'000 / 30);

    explicit StatusRing(QWidget* parent = nullptr);
    ~StatusRing() override;

    void setLook(const QColor& tint, bool sweeping, bool filled, int tickCount, bool blendTint = false);

    QColor tint() const { return tint_; }
    // The tint drawn now: tint(), or a blend towards it while a tint change eases.
    QColor shownTint() const;
    bool sweeping() const { return sweeping_; }
    bool filled() const { return filled_; }
    int tickCount() const { return tickCount_; }

    static Geometry geometry(double width, double height);
    // The sweep's phase (0…1) at `date`.
    static double sweepPhase(Date date);
    // The opacity of tick `index` of `count` while sweeping at `phase`.
    static double sweepingOpacity(int index, int count, double phase);
    // The resting opacity of ticks (0.85 filled, 0.22 not), eased while it changes.
    double restingOpacity() const;
    // Whether the ring is moving (it sweeps or eases); frames are drawn on a
    // timer only while it is also on screen.
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scheduleFrame();

    QColor tint_;
    bool sweeping_ = false;
    bool filled_ = false;
    bool hasLook_ = false;  // the first look is shown at once, not eased into
    int tickCount_ = 64;
    // The easing of `filled`: from this opacity, started at that instant.
    double easeFrom_ = 0.22;
    std::optional<ContinuousInstant> easeStart_;
    // The blend of a new tint: from this colour, started at that instant.
    QColor tintFrom_;
    std::optional<ContinuousInstant> tintStart_;
    std::optional<TimerId> frameTimer_;
};

}  // namespace orvanta
