// The scan loop's per-frame decisions and the face-track jump test (scan_loop_state.h).
#include "unlock/scan_loop_state.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/app_log.h"
#include "runtime/executor.h"
#include "security/face_enrollment_store.h"
#include "unlock/scan_log_text.h"
#include "unlock/unlock_hud.h"

namespace orvanta {

ScanLoopState::ScanLoopState(std::shared_ptr<const FaceRecognitionPipeline> pipeline, ScanLoopHost& host,
                             LivenessMode mode, bool unlock, ContinuousInstant loopStart,
                             FlashDiagnostics::Fire fireFlash)
    : pipeline_(std::move(pipeline)),
      host_(host),
      mode_(mode),
      unlock_(unlock),
      loopStart_(loopStart),
      flash_(std::move(fireFlash)) {
    // The lambda holds a copy of the mode, so the analyzer sees one fixed mode for the whole scan,
    // even after its reset() calls.
    analyzer_.modeProvider = [mode] { return mode; };
}

ScanFrameDecision ScanLoopState::handle(const FrameAnalysis& analysis, ContinuousInstant capturedAt) {
    // The three kinds are tested in turn: no face, then an unusable face, and anything else is
    // dereferenced as recognized.
    if (analysis.isNoFace()) return handleNoFace();
    if (const auto* unusable = analysis.faceUnusable()) {
        track(unusable->normalizedBoundingBox);
        return ScanFrameDecision::nextFrame();
    }
    return handleRecognized(*analysis.recognized(), capturedAt);
}

ScanFrameDecision ScanLoopState::handleNoFace() {
    wrongFaceSince_.reset();
    ++missedFrames_;
    // Uses == rather than >=, so liveness resets once, on exactly the fourth missed frame in a
    // row. Later misses only count up. Without a tracked box there is nothing to drop and no reset
    // is logged. After the drop, the next face has no box to be tested against for a jump.
    if (missedFrames_ == faceLostFrames && trackedBox_) {
        resetLiveness("liveness reset: face lost");
        trackedBox_.reset();
    }
    return ScanFrameDecision::nextFrame();
}

void ScanLoopState::track(const NormalizedRect& box) {
    // The jump test has to run before trackedBox_ is overwritten, because it compares against the
    // old box.
    if (trackedBox_ && faceTrackJumped(*trackedBox_, box)) resetLiveness("liveness reset: face track jumped");
    trackedBox_ = box;
    missedFrames_ = 0;
}

void ScanLoopState::resetLiveness(std::string_view reason) {
    analyzer_.reset();
    AppLog::log(reason);
    livenessConfirmed_ = false;
    confirmedBy_.reset();
}

ScanFrameDecision ScanLoopState::handleRecognized(const FrameAnalysis::Recognized& recognized,
                                                  ContinuousInstant capturedAt) {
    const FaceRecognitionResult& result = recognized.result;
    track(result.face.normalizedBoundingBox);

    flash_.record(capturedAt, recognized.luma);
    // The flash step runs only in test scans; unlock scans still record the brightness.
    if (!unlock_) flash_.afterFrame(mainExecutor().now());

    const std::optional<GlareSample>& glare = recognized.livenessFrame.glare;
    // A frame without a glare sample skips the liveness window and the match test. Its face was
    // still tracked and its brightness still recorded.
    if (!glare) {
        AppLog::log("live: crop failed, frame skipped");
        return ScanFrameDecision::nextFrame();
    }

    const LivenessSnapshot snapshot = analyzer_.ingest(recognized.livenessFrame);
    AppLog::log(scanLivenessLine(snapshot, glare->cropPixelWidth));
    const LivenessDecision& decision = snapshot.decision;
    if (decision.isDenied()) {
        // A denial that carries no cue is reported with the glare texts.
        const LivenessCue cue = decision.cue.value_or(LivenessCue::glossGlare);
        host_.setLastOutcome(scanDenialText(cue));
        AppLog::log(scanDenialLine(cue));
        return ScanFrameDecision::finish(ScanOutcome::spoofSuspected);
    }
    if (decision.isPending()) {
        // Once 1.5 s have passed in heavy mode, the hint is sent again on every frame that stays
        // pending.
        if (mode_ == LivenessMode::heavy && mainExecutor().now() - loopStart_ > blinkHintDelay) {
            UnlockHUD::shared().updateHint(std::string(blinkHint));
        }
    } else {
        // The line is logged only on the first confirmation. confirmedBy_ follows the latest
        // decision that is neither denied nor pending, and a later pending frame leaves
        // livenessConfirmed_ true.
        if (!livenessConfirmed_) AppLog::log(scanConfirmationLine(decision.cue, snapshot.frameCount));
        livenessConfirmed_ = true;
        confirmedBy_ = decision.cue;
    }

    // Identities are ranked even before liveness is confirmed, so the similarity keeps updating.
    const std::vector<ScoredIdentity> ranked =
        pipeline_->rank(result.embedding, FaceEnrollmentStore::shared()->enabledIdentities());
    if (ranked.empty()) {
        host_.setScanLatestSimilarity(std::nullopt);
    } else {
        host_.setScanLatestSimilarity(ranked.front().centroidSimilarity);
        AppLog::log(scanSimilarityLine(pipeline_->embedder().modelIdentifier(), ranked.front(), result.alignmentTier,
                                       result.quality));
    }

    const std::optional<ScoredIdentity> match = pipeline_->bestMatch(ranked, host_.effectiveMatchThreshold());
    if (!match) {
        const ContinuousInstant now = mainExecutor().now();
        // The timer starts at the first frame that fails the match rule. For example, it starts at
        // t=0 and the scan ends on the frame at or after 2.0 s. A match or a frame with no face
        // clears it; an unusable face does not.
        if (!wrongFaceSince_) wrongFaceSince_ = now;
        if (now - *wrongFaceSince_ >= wrongFaceGrace) return ScanFrameDecision::finish(ScanOutcome::consistentlyWrongFace);
        return ScanFrameDecision::nextFrame();
    }
    wrongFaceSince_.reset();
    // A match without confirmed liveness keeps the scan going, with the wrong-face timer already
    // cleared.
    if (!livenessConfirmed_) return ScanFrameDecision::nextFrame();

    host_.setLastOutcome(scanMatchText(*match, confirmedBy_, snapshot.frameCount));
    UnlockHUD::shared().finish(true);
    if (!unlock_) return ScanFrameDecision::finish(ScanOutcome::matched);
    host_.setStatusMessage(std::string(matchedStatus));
    return ScanFrameDecision::typePassword();
}

bool faceTrackJumped(const NormalizedRect& previous, const NormalizedRect& current) {
    const NormalizedPoint p = previous.centre();
    const NormalizedPoint c = current.centre();
    const double distance = std::hypot(c.x - p.x, c.y - p.y);
    // Clamping the old width avoids dividing by zero. With centres 0.2236 apart and widths going
    // from 0.2 to 0.3, the ratio is 1.5, so this is no jump; a new width of 0.34 gives 1.7, which
    // is a jump.
    const double width = previous.width <= 0.0001 ? 0.0001 : previous.width;
    const double ratio = current.width / width;
    return distance > 0.25 || ratio > 1.6 || ratio < 0.6;
}

}  // namespace orvanta
