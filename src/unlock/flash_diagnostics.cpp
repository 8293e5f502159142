// The test scan's flash measurement (flash_diagnostics.h).
#include "unlock/flash_diagnostics.h"

#include <algorithm>

#include "core/app_log.h"
#include "core/printf_text.h"
#include "unlock/scan_log_text.h"

namespace orvanta {

namespace {

// The offset is signed and relative to the firing, so pre entries read negative; an entry 33 ms
// before the flash prints "t=  -33ms".
std::string entryLine(const char* label, const FlashDiagnostics::Entry& entry, ContinuousInstant firedAt) {
    const auto offset = std::chrono::duration_cast<std::chrono::milliseconds>(entry.at - firedAt);
    const FrameLuma::Sample& s = entry.sample;
    return printfText("flash %s t=%+5dms face=%.1f bg=%.1f top=%.1f bottom=%.1f", label,
                      static_cast<int>(offset.count()), static_cast<double>(s.face),
                      static_cast<double>(s.background), static_cast<double>(s.faceTop),
                      static_cast<double>(s.faceBottom));
}

}  // namespace

void FlashDiagnostics::record(ContinuousInstant capturedAt, const std::optional<FrameLuma::Sample>& sample) {
    if (!sample) return;
    // History holds at most historyLimit (20) entries; the 21st sample pushes out the oldest.
    if (history_.size() >= historyLimit) history_.pop_front();
    history_.push_back({capturedAt, *sample});
}

void FlashDiagnostics::afterFrame(ContinuousInstant now) {
    // Fires on the first call that finds two entries, then returns so the same call cannot also
    // log.
    if (!firedAt_ && history_.size() >= 2) {
        firedAt_ = fire_();
        AppLog::log("flash: fired");
        return;
    }
    // Strictly after settleDelay, the log uses the current history, so pre entries already pushed
    // out by later frames are missing.
    if (firedAt_ && !summaryLogged_ && now - *firedAt_ > settleDelay) {
        for (const std::string& line : measurementLines(history_, *firedAt_)) AppLog::log(line);
        summaryLogged_ = true;
    }
}

std::vector<std::string> FlashDiagnostics::measurementLines(const std::deque<Entry>& history,
                                                            ContinuousInstant firedAt) {
    std::vector<Entry> pre;
    std::vector<Entry> post;
    // An entry captured exactly at firedAt counts as post.
    for (const Entry& entry : history) (entry.at < firedAt ? pre : post).push_back(entry);

    std::vector<std::string> lines;
    const std::size_t shown = std::min<std::size_t>(3, pre.size());
    // With no pre entries, shown is 0 and the start index equals the size, so nothing is added.
    for (std::size_t i = pre.size() - shown; i < pre.size(); ++i) lines.push_back(entryLine("pre ", pre[i], firedAt));
    for (const Entry& entry : post) lines.push_back(entryLine("post", entry, firedAt));

    if (!pre.empty() && !post.empty()) {
        const FrameLuma::Sample& base = pre.back().sample;
        // The earliest entry of brightest background.
        const Entry* peak = &post.front();
        // Strict comparison keeps the earliest of equal backgrounds.
        for (const Entry& entry : post) {
            if (entry.sample.background > peak->sample.background) peak = &entry;
        }
        const FrameLuma::Sample& top = peak->sample;
        const float deltaBackground = top.background - base.background;
        const float deltaFace = top.face - base.face;
        // A background that did not change gives ratio 0 rather than a division by zero; base bg
        // 40, face 50 and peak bg 70, face 59 give Δbg 30, Δface 9, ratio 0.30.
        const float ratio = deltaBackground == 0 ? 0.0f : deltaFace / deltaBackground;
        lines.push_back(printfText(
            "flash summary \u0394face=%.1f \u0394bg=%.1f ratio=%.2f \u0394top=%.1f \u0394bottom=%.1f (peak at bg max)",
            static_cast<double>(deltaFace), static_cast<double>(deltaBackground), static_cast<double>(ratio),
            static_cast<double>(top.faceTop - base.faceTop), static_cast<double>(top.faceBottom - base.faceBottom)));
    }
    return lines;
}

}  // namespace orvanta
