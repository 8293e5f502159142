// The texts the scan loop writes: its diagnostic log lines and the English
// outcome lines the panel shows, each built from plain values.
//
//   AppLog::log(scanLivenessLine(snapshot, glare.cropPixelWidth));   // "live n=3 gloss=0.00/1.00 dev=0.00 crop=140"
//   host.setLastOutcome(scanDenialText(LivenessCue::glossGlare));
#pragma once

#include <optional>
#include <string>

#include "liveness/liveness_cue.h"
#include "liveness/liveness_snapshot.h"
#include "recognition/face_alignment.h"
#include "recognition/scored_identity.h"

namespace orvanta {

// "live n=%d gloss=%.2f/%.2f dev=%.2f crop=%.0f": the snapshot's frame count,
// level and confidence of the glare cue's reading, level of the device cue's
// reading (0 for a cue the snapshot holds no state for), and the crop width.
std::string scanLivenessLine(const LivenessSnapshot& snapshot, double cropPixelWidth);

// "liveness confirmed by <cue or auto> n=<frame count>".
std::string scanConfirmationLine(const std::optional<LivenessCue>& cue, int frameCount);

// "liveness DENIED by <cue>".
std::string scanDenialLine(LivenessCue cue);

// The outcome line of a scan that liveness denied by `cue`.
std::string scanDenialText(LivenessCue cue);

// "sim %s centroid=%.3f max=%.3f tier=%s q=%.2f": the model identifier, the
// best entry's similarities, the alignment tier's text and the quality (-1
// when absent).
std::string scanSimilarityLine(const std::string& modelIdentifier, const ScoredIdentity& best, AlignmentTier tier,
                               std::optional<float> quality);

// "Matched %s at %.3f, live via %s (%d frames)": the identity's name, its
// centroid similarity, the confirming cue ("-" when confirmed by frame count)
// and the snapshot's frame count.
std::string scanMatchText(const ScoredIdentity& match, const std::optional<LivenessCue>& confirmedBy,
                          int frameCount);

}  // namespace orvanta
