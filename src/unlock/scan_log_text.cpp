// The scan loop's log lines and outcome texts (scan_log_text.h).
#include "unlock/scan_log_text.h"

#include "core/printf_text.h"

namespace orvanta {

namespace {

// Uses find rather than operator[], so a cue missing from cueStates adds no entry and yields a
// value-initialized CueReading.
CueReading readingOf(const LivenessSnapshot& snapshot, LivenessCue cue) {
    const auto found = snapshot.cueStates.find(cue);
    return found == snapshot.cueStates.end() ? CueReading{} : found->second.reading;
}

}  // namespace

std::string scanLivenessLine(const LivenessSnapshot& snapshot, double cropPixelWidth) {
    const CueReading gloss = readingOf(snapshot, LivenessCue::glossGlare);
    const CueReading device = readingOf(snapshot, LivenessCue::deviceDetected);
    // %.0f rounds the crop width to the nearest whole number, so 140.4 prints "crop=140" and 140.6
    // prints "crop=141"; the float readings are widened to double for the %.2f fields.
    return printfText("live n=%d gloss=%.2f/%.2f dev=%.2f crop=%.0f", snapshot.frameCount,
                      static_cast<double>(gloss.level), static_cast<double>(gloss.confidence),
                      static_cast<double>(device.level), cropPixelWidth);
}

std::string scanConfirmationLine(const std::optional<LivenessCue>& cue, int frameCount) {
    // An empty cue means liveness was confirmed without a cue and prints "auto": no cue with 12
    // frames gives "liveness confirmed by auto n=12".
    const std::string by = cue ? std::string(toString(*cue)) : std::string("auto");
    return "liveness confirmed by " + by + " n=" + std::to_string(frameCount);
}

std::string scanDenialLine(LivenessCue cue) { return "liveness DENIED by " + std::string(toString(cue)); }

// Only glare and the device rectangle have their own sentences; every other cue falls to the
// generic default line.
std::string scanDenialText(LivenessCue cue) {
    switch (cue) {
        case LivenessCue::glossGlare: return "Screen glare detected — this looks like a photo on a display.";
        case LivenessCue::deviceDetected:
            return "A device-shaped rectangle was detected around the face — this looks like a photo or screen.";
        default: return "Liveness check failed.";
    }
}

std::string scanSimilarityLine(const std::string& modelIdentifier, const ScoredIdentity& best, AlignmentTier tier,
                               std::optional<float> quality) {
    // The string from text(tier) lives until the end of the full expression, so its c_str pointer
    // is valid while printfText formats. An absent quality prints "q=-1.00".
    return printfText("sim %s centroid=%.3f max=%.3f tier=%s q=%.2f", modelIdentifier.c_str(),
                      static_cast<double>(best.centroidSimilarity), static_cast<double>(best.maxSampleSimilarity),
                      std::string(text(tier)).c_str(), static_cast<double>(quality.value_or(-1.0f)));
}

std::string scanMatchText(const ScoredIdentity& match, const std::optional<LivenessCue>& confirmedBy,
                          int frameCount) {
    // An empty cue prints "-" here, while scanConfirmationLine prints "auto" for the same case.
    const std::string via = confirmedBy ? std::string(toString(*confirmedBy)) : std::string("-");
    return printfText("Matched %s at %.3f, live via %s (%d frames)", match.identity.name.c_str(),
                      static_cast<double>(match.centroidSimilarity), via.c_str(), frameCount);
}

}  // namespace orvanta
