// What a test scan learns from the screen flash: it keeps the brightness of
// the last frames, fires the flash once two samples are in, and some 0.65 s
// later logs how face and background brightened.
//
// The scan loop feeds every recognized frame's brightness sample to `record`
// and, in test scans only, calls `afterFrame` once per recognized frame:
//
//   FlashDiagnostics flash([] { return FlashProbe::shared().fire(); });
//   flash.record(frame.capturedAt(), recognized.luma);
//   if (!unlock) flash.afterFrame(mainExecutor().now());
//
// The log lines, oldest first: up to three "flash pre" lines (the frames just
// before the flash), one "flash post" line per frame since, and a summary
// comparing the last frame before with the frame of brightest background
// after. The flash fires at most once and its lines are logged at most once.
// User-interface thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "unlock/frame_luma.h"

namespace orvanta {

class FlashDiagnostics {
public:
    // One frame's brightness and when the frame was captured.
    struct Entry {
        ContinuousInstant at;
        FrameLuma::Sample sample;
    };
    // Fires the flash and answers the instant of firing.
    using Fire = std::function<ContinuousInstant()>;

    // The most entries the history keeps.
    static constexpr std::size_t historyLimit = 20;
    // How long after firing the measurement is logged (strictly more than this).
    static constexpr Duration settleDelay = std::chrono::milliseconds(650);

    explicit FlashDiagnostics(Fire fire) : fire_(std::move(fire)) {}

    // Appends the sample, dropping the oldest entry beyond the limit; nothing without a sample.
    void record(ContinuousInstant capturedAt, const std::optional<FrameLuma::Sample>& sample);
    // One recognized frame of a test scan at `now`: fires the flash (logging
    // "flash: fired") when it has not fired and the history holds two
    // entries; otherwise, once more than 0.65 s have passed since firing,
    // logs the measurement lines, once.
    void afterFrame(ContinuousInstant now);

    const std::deque<Entry>& history() const { return history_; }
    std::optional<ContinuousInstant> firedAt() const { return firedAt_; }
    bool summaryLogged() const { return summaryLogged_; }

    // The measurement lines of `history` around a flash fired at `firedAt`:
    // the last three pre lines, every post line and, when both sides have
    // entries, the summary.
    static std::vector<std::string> measurementLines(const std::deque<Entry>& history, ContinuousInstant firedAt);

private:
    Fire fire_;
    std::deque<Entry> history_;
    std::optional<ContinuousInstant> firedAt_;
    bool summaryLogged_ = false;
};

}  // namespace orvanta
