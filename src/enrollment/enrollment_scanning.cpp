// What one analysed frame does to the enrollment: positioning (the frontal
// baseline from 8 still frames) and scanning (the smoothed head direction, the
// ring, the samples by direction bucket, rejections, hints and progress lines).
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/app_log.h"
#include "enrollment/enrollment_controller.h"
#include "enrollment/enrollment_ring.h"
#include "core/printf_text.h"
#include "recognition/face_alignment.h"
#include "runtime/executor.h"

namespace orvanta {

namespace {

// Distances of the face-box centre from the frame centre (0.5, 0.5), in normalised units; a centre
// x of 0.66 fails the horizontal check.
constexpr double horizontalCentreTolerance = 0.15;
constexpr double verticalCentreTolerance = 0.18;
constexpr double frontalYawLimit = 0.15;
constexpr std::size_t stillFrames = 8;
constexpr double stillnessLimit = 0.05;
// Each tracked frame moves the smoothed direction 35% of the way to the new target.
constexpr double smoothingFactor = 0.35;
// Per-pass sample caps for each bucket: 4 inside the ring threshold, 3 for each of the eight
// sectors.
constexpr int frontBucketCap = 4;
constexpr int sectorBucketCap = 3;
constexpr Duration sampleSpacing = std::chrono::milliseconds(250);
constexpr Duration faceLostDelay = std::chrono::seconds(1);
constexpr Duration progressLogInterval = std::chrono::seconds(1);

}  // namespace

// A missing, pose-less or too-small face only resets the run count and keeps the collected
// measures; an off-centre or turned face also clears them.
void EnrollmentController::handlePositioningFrame(const EnrollmentFrameAnalysis& analysis) {
    if (!analysis.face || !analysis.pose || analysis.face->normalizedBoundingBox.width < minimumFaceWidth) {
        positionedFrames_.set(0);
        return;
    }
    const NormalizedPoint centre = analysis.face->normalizedBoundingBox.centre();
    if (std::abs(centre.x - 0.5) >= horizontalCentreTolerance || std::abs(centre.y - 0.5) >= verticalCentreTolerance ||
        std::abs(analysis.pose->yaw) >= frontalYawLimit) {
        positionedFrames_.set(0);
        frontMeasures_.setNotifyingAlways({});
        return;
    }
    positionedFrames_.setNotifyingAlways(positionedFrames_.get() + 1);
    std::vector<FaceMeasure> measures = frontMeasures_.get();
    measures.push_back(*analysis.pose);
    // Sliding window of the newest 8 frontal poses; nothing is tested until it is full, and after
    // that every new frame retests it.
    if (measures.size() > stillFrames) measures.erase(measures.begin());
    frontMeasures_.setNotifyingAlways(measures);
    if (measures.size() != stillFrames) return;

    const auto [minYaw, maxYaw] = std::minmax_element(
        measures.begin(), measures.end(), [](const FaceMeasure& a, const FaceMeasure& b) { return a.yaw < b.yaw; });
    const auto [minPitch, maxPitch] = std::minmax_element(
        measures.begin(), measures.end(), [](const FaceMeasure& a, const FaceMeasure& b) { return a.pitch < b.pitch; });
    // Still means both the yaw spread and the pitch spread of the window are under 0.05 rad; for
    // example, yaws from 0.02 to 0.06 pass.
    if (maxYaw->yaw - minYaw->yaw < stillnessLimit && maxPitch->pitch - minPitch->pitch < stillnessLimit) {
        AppLog::log(printfText("enroll positioned: baseline yaw=%.3f pitch=%.3f from %d still frames", baselineYaw(),
                               baselinePitch(), static_cast<int>(measures.size())));
        startScanning();
    }
}

void EnrollmentController::handleScanningFrame(const EnrollmentFrameAnalysis& analysis) {
    const ContinuousInstant now = mainExecutor().now();

    // The rejection tag tells a face without pose apart from no face; the loss time is stamped
    // only on the first lost frame, so the hint appears after more than a second of continuous
    // loss.
    if (!analysis.face || !analysis.pose) {
        recordRejection(analysis.face ? "landmarks_missing" : "no_face");
        isTrackingFace_.set(false);
        // Clearing the last ring angle keeps the next angle from being filled in from a stale one.
        lastRingAngle_.set(std::nullopt);
        if (!faceLostSince_.get()) faceLostSince_.set(now);
        if (now - *faceLostSince_.get() > faceLostDelay) hint_.set(faceLostHint);
        return;
    }

    faceLostSince_.set(std::nullopt);
    const HeadDirection target = EnrollmentRing::targetDirection(*analysis.pose, baselineYaw(), baselinePitch());
    // The first frame after tracking starts or resumes takes the target outright; after that, with
    // current x 0 and target 1, x becomes 0.35, then 0.5775.
    const double factor = isTrackingFace_.get() ? smoothingFactor : 1.0;
    const HeadDirection current = headDirection_.get();
    headDirection_.set({current.x + (target.x - current.x) * factor, current.y + (target.y - current.y) * factor});
    isTrackingFace_.set(true);

    const double directionLength = EnrollmentRing::length(headDirection_.get());
    if (directionLength >= EnrollmentRing::ringThreshold) {
        const double angle = EnrollmentRing::ringAngle(headDirection_.get());
        fillTicks(lastRingAngle_.get(), angle);
        lastRingAngle_.set(angle);
    } else {
        // Inside the threshold the last angle is dropped, so re-entering the ring does not fill
        // ticks across the centre.
        lastRingAngle_.set(std::nullopt);
    }

    // Sampling comes before the completion check, so this frame's sample already counts towards
    // the six.
    takeSampleIfDue(analysis, directionLength, now);

    const int filled = static_cast<int>(filledTicks_.get().size());
    // A pass ends only when all 64 ticks are filled and at least six samples are taken; a full
    // ring with fewer samples asks the user to hold still while takeSampleIfDue lifts the caps. In
    // pass 2 the hint is left as it is while the ring fills.
    if (filled < EnrollmentRing::tickCount) {
        if (pass_.get() == 1) hint_.set(emptyHint);
    } else if (passSampleCount_.get() >= minimumSamplesPerPass) {
        completePass();
        return;
    } else {
        hint_.set(holdStillHint);
    }
    logProgressIfDue(now);
}

void EnrollmentController::takeSampleIfDue(const EnrollmentFrameAnalysis& analysis, double directionLength,
                                           ContinuousInstant now) {
    const DetectedFace& face = *analysis.face;
    // With no recognition, the reason is inferred from the quality: missing, below 0.45, or else
    // put down to alignment.
    if (!analysis.recognition) {
        if (!face.quality) {
            recordRejection("quality_missing");
        } else if (*face.quality < minimumQuality) {
            recordRejection("quality_low");
        } else {
            recordRejection("alignment_failed");
        }
        return;
    }
    const std::string bucket = EnrollmentRing::bucket(headDirection_.get());
    const int cap = directionLength < EnrollmentRing::ringThreshold ? frontBucketCap : sectorBucketCap;
    // With the ring full but fewer than six samples, full buckets accept more samples so the pass
    // can finish.
    const bool capsLifted = static_cast<int>(filledTicks_.get().size()) >= EnrollmentRing::tickCount &&
                            passSampleCount_.get() < minimumSamplesPerPass;
    // The 250 ms spacing holds even when the caps are lifted, which allows at most four samples a
    // second.
    if (lastCaptureAt_.get() && now - *lastCaptureAt_.get() < sampleSpacing) return;
    const auto counted = bucketCounts_.get().find(bucket);
    // A bucket not yet in the map counts as zero.
    if (counted != bucketCounts_.get().end() && counted->second >= cap && !capsLifted) return;

    lastCaptureAt_.set(now);
    increment(bucketCounts_, bucket);
    passSampleCount_.setNotifyingAlways(passSampleCount_.get() + 1);
    // Second-pass labels carry a suffix, for example "s3-2".
    const std::string poseLabel = pass_.get() == 2 ? bucket + "-2" : bucket;
    appendSample(FaceSample(analysis.recognition->embedding, poseLabel, mainExecutor().wallNow(), face.quality));
    haptics_.perform(HapticPattern::alignment);
    const HeadDirection direction = headDirection_.get();
    AppLog::log(printfText(
        "enroll pass=%d %s dir=(%.2f,%.2f) q=%.3f tier=%s total=%d elapsed=%.2fs yaw=%.3f pitch=%.3f ticks=%d",
        pass_.get(), poseLabel.c_str(), direction.x, direction.y, face.quality ? static_cast<double>(*face.quality) : -1.0,
        std::string(text(analysis.recognition->alignmentTier)).c_str(), static_cast<int>(samples_.get().size()),
        passElapsed(), face.yaw ? static_cast<double>(*face.yaw) : -99.0,
        face.pitch ? static_cast<double>(*face.pitch) : -99.0, static_cast<int>(filledTicks_.get().size())));
}

void EnrollmentController::logProgressIfDue(ContinuousInstant now) {
    // At most one progress line per second.
    if (lastProgressLogAt_.get() && now - *lastProgressLogAt_.get() < progressLogInterval) return;
    lastProgressLogAt_.set(now);
    const HeadDirection direction = headDirection_.get();
    AppLog::log(printfText("enroll ring pass=%d ticks=%d/%d samples=%d dir=(%.2f,%.2f) elapsed=%.2fs holds=%s",
                           pass_.get(), static_cast<int>(filledTicks_.get().size()), EnrollmentRing::tickCount,
                           passSampleCount_.get(), direction.x, direction.y, passElapsed(),
                           formatCounts(rejectionCounts_.get()).c_str()));
}

// Publishes once per listed tick, repeats included, so observers are notified in marking order
// even when the set does not change.
void EnrollmentController::fillTicks(std::optional<double> previous, double angle) {
    for (int tick : EnrollmentRing::ticksToFill(previous, angle)) {
        std::set<int> ticks = filledTicks_.get();
        ticks.insert(tick);
        filledTicks_.setNotifyingAlways(std::move(ticks));
    }
}

}  // namespace orvanta
