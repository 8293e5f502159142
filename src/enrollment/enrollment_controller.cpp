// The enrollment's phases and the transitions between them, with their texts,
// haptic feedback and log lines (enrollment_controller.h).
#include "enrollment/enrollment_controller.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <numeric>

#include "core/app_log.h"
#include "enrollment/enrollment_ring.h"
#include "core/printf_text.h"
#include "runtime/executor.h"

namespace orvanta {

std::shared_ptr<EnrollmentController> EnrollmentController::create(Haptics& haptics) {
    // The constructor is reached only through here, so every controller is owned by a shared_ptr.
    // The capture loop's weak_from_this depends on that.
    return std::shared_ptr<EnrollmentController>(new EnrollmentController(haptics));
}

std::int64_t EnrollmentController::ownerToken(std::int64_t generation) {
    // Maps a generation to a camera owner token counted up from the lowest int64. Generation 1
    // gives −9223372036854775807.
    return std::numeric_limits<std::int64_t>::min() + generation;
}

void EnrollmentController::bumpCaptureRevision() {
    // Each bump makes every result tagged with the previous revision stale. The capture loop
    // compares revisions before handing a result on.
    captureRevision_.setNotifyingAlways(captureRevision_.get() + 1);
}

void EnrollmentController::appendSample(FaceSample sample) {
    // The vector is copied, extended and published whole, so observers always get a notification
    // with the full sample list.
    std::vector<FaceSample> updated = samples_.get();
    updated.push_back(std::move(sample));
    samples_.setNotifyingAlways(std::move(updated));
}

void EnrollmentController::increment(Observable<Counts>& counts, const std::string& key) {
    Counts updated = counts.get();
    // A key not yet in the map starts at zero, so the first rejection of a tag gives it a count of
    // 1.
    ++updated[key];
    counts.setNotifyingAlways(std::move(updated));
}

void EnrollmentController::reset() {
    // Returns to the intro phase at pass 1 with no samples, no front measures and no error. The
    // bump drops any frame result still in flight.
    bumpCaptureRevision();
    samples_.set({});
    frontMeasures_.setNotifyingAlways({});
    pass_.set(1);
    errorMessage_.set(std::nullopt);
    phase_.set(Phase::intro);
    prompt_.set(introPrompt);
    hint_.set(introHint);
    resetPassState();
}

void EnrollmentController::resetPassState() {
    filledTicks_.set({});
    lastRingAngle_.set(std::nullopt);
    headDirection_.set({});
    isTrackingFace_.set(false);
    positionedFrames_.set(0);
    passSampleCount_.set(0);
    bucketCounts_.set({});
    rejectionCounts_.set({});
    lastCaptureAt_.set(std::nullopt);
    lastProgressLogAt_.set(std::nullopt);
    faceLostSince_.set(std::nullopt);
    // The per-pass clock restarts here, and passElapsed measures from it.
    passStartedAt_.set(mainExecutor().now());
}

void EnrollmentController::startPositioning() {
    // The revision is bumped before the phase changes, so no result analysed under the previous
    // phase reaches the new one.
    bumpCaptureRevision();
    resetPassState();
    phase_.set(Phase::positioning);
    prompt_.set(positioningPrompt);
    hint_.set(emptyHint);
    AppLog::log("enroll v8 pass=" + std::to_string(pass_.get()) + " positioning");
}

void EnrollmentController::startScanning() {
    bumpCaptureRevision();
    resetPassState();
    phase_.set(Phase::scanning);
    // The first pass shows the first scan prompt with no hint. Later passes show the second scan
    // prompt with the glasses hint.
    if (pass_.get() == 1) {
        prompt_.set(firstScanPrompt);
        hint_.set(emptyHint);
    } else {
        prompt_.set(secondScanPrompt);
        hint_.set(glassesHint);
    }
    haptics_.perform(HapticPattern::generic);
    AppLog::log("enroll v8 pass=" + std::to_string(pass_.get()) + " scanning started: ticks=" +
                std::to_string(EnrollmentRing::tickCount) + " minSamples=" + std::to_string(minimumSamplesPerPass));
}

void EnrollmentController::completePass() {
    haptics_.perform(HapticPattern::levelChange);
    AppLog::log(printfText("enroll pass %d complete: %d samples this pass, %d total, elapsed=%.2fs ticks=%d/%d "
                           "buckets=%s holds=%s",
                           pass_.get(), passSampleCount_.get(), static_cast<int>(samples_.get().size()), passElapsed(),
                           static_cast<int>(filledTicks_.get().size()), EnrollmentRing::tickCount,
                           formatCounts(bucketCounts_.get()).c_str(), formatCounts(rejectionCounts_.get()).c_str()));
    // After pass 1 the user can choose a second pass or a rescan. After any later pass, enrollment
    // is done and can be committed.
    if (pass_.get() == 1) {
        phase_.set(Phase::firstPassComplete);
        prompt_.set(firstPassCompletePrompt);
        hint_.set(emptyHint);
    } else {
        phase_.set(Phase::done);
        prompt_.set(donePrompt);
        hint_.set(doneHint);
    }
}

void EnrollmentController::acceptPartialCircle() {
    // An incomplete ring is accepted only while scanning, and only once this pass holds at least
    // minimumSamplesForPartialCircle samples. Otherwise the call does nothing.
    if (phase_.get() != Phase::scanning || passSampleCount_.get() < minimumSamplesForPartialCircle) return;
    AppLog::log("enroll partial circle accepted pass=" + std::to_string(pass_.get()) +
                " ticks=" + std::to_string(filledTicks_.get().size()) + "/" +
                std::to_string(EnrollmentRing::tickCount));
    completePass();
}

void EnrollmentController::rescan() {
    // Allowed only after a finished pass. It throws away every sample from both passes and starts
    // over at pass 1 positioning.
    if (phase_.get() != Phase::firstPassComplete && phase_.get() != Phase::done) return;
    AppLog::log("enroll rescan requested at pass=" + std::to_string(pass_.get()) +
                " samples=" + std::to_string(samples_.get().size()));
    bumpCaptureRevision();
    samples_.set({});
    frontMeasures_.setNotifyingAlways({});
    pass_.set(1);
    startPositioning();
}

void EnrollmentController::continueToSecondPass() {
    if (phase_.get() != Phase::firstPassComplete) return;
    // The second pass keeps the samples from the first pass but collects its own front measures.
    pass_.set(2);
    frontMeasures_.setNotifyingAlways({});
    startPositioning();
}

double EnrollmentController::passElapsed() const {
    const auto& started = passStartedAt_.get();
    // Before any pass has started this returns 0 seconds.
    if (!started) return 0;
    return std::chrono::duration<double>(mainExecutor().now() - *started).count();
}

double EnrollmentController::baselineYaw() const {
    // This is the mean yaw of the front measures. For example, yaws of 2 and 4 give 3. With no
    // measures it returns 0.
    const auto& measures = frontMeasures_.get();
    if (measures.empty()) return 0;
    double sum = 0;
    for (const FaceMeasure& measure : measures) sum += measure.yaw;
    return sum / static_cast<double>(measures.size());
}

double EnrollmentController::baselinePitch() const {
    // This is the mean pitch of the front measures, computed the same way. With no measures it
    // returns 0.
    const auto& measures = frontMeasures_.get();
    if (measures.empty()) return 0;
    double sum = 0;
    for (const FaceMeasure& measure : measures) sum += measure.pitch;
    return sum / static_cast<double>(measures.size());
}

std::string EnrollmentController::formatCounts(const Counts& counts) {
    std::string text;
    // Gives "key:count" pairs joined by commas, for example {"a":2,"b":1} gives "a:2,b:1". An
    // empty map gives an empty text.
    for (const auto& [key, count] : counts) {  // std::map: ascending key order
        if (!text.empty()) text += ',';
        text += key + ":" + std::to_string(count);
    }
    return text;
}

void EnrollmentController::recordRejection(const std::string& tag) {
    // These counts appear as "holds=" in the pass-complete log line, and resetPassState clears
    // them for each pass.
    increment(rejectionCounts_, tag);
}

}  // namespace orvanta
