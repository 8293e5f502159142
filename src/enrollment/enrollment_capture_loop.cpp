// The enrollment's capture loop: it keeps the camera claimed, analyses each
// new frame off the user-interface thread, one at a time, and hands fresh
// results to positioning or scanning; results made stale by a transition, a
// stop or a newer loop are dropped.
#include <chrono>
#include <exception>

#include "enrollment/enrollment_controller.h"
#include "runtime/background.h"

namespace orvanta {

namespace {

constexpr Duration idlePoll = std::chrono::milliseconds(100);
constexpr Duration framePoll = std::chrono::milliseconds(30);

// Waits on the continuous clock; a cancelled task wakes early and the caller's
// next check ends the loop.
Task<void> pause(Duration delay) {
    try {
        co_await sleepFor(delay);
    } catch (const CancellationError&) {
    }
}

}  // namespace

Task<void> EnrollmentController::runCaptureLoop(std::shared_ptr<CameraManager> camera,
                                                std::shared_ptr<const FaceRecognitionPipeline> pipeline) {
    // The coroutine gets only a weak reference, so a running loop never keeps the controller
    // alive; it locks the reference afresh at each step.
    return captureLoop(weak_from_this(), std::move(camera), std::move(pipeline));
}

Task<void> EnrollmentController::captureLoop(std::weak_ptr<EnrollmentController> weakSelf,
                                             std::shared_ptr<CameraManager> camera,
                                             std::shared_ptr<const FaceRecognitionPipeline> pipeline) {
    // Each loop takes the next generation. Any later loop, or the stop and transition checks, can
    // then tell that this loop is no longer the live one.
    std::int64_t generation = 0;
    {
        auto self = weakSelf.lock();
        if (!self) co_return;
        generation = self->runGeneration_.get() + 1;
        self->runGeneration_.setNotifyingAlways(generation);
        // The camera owner token comes from the generation. For generation 1 it is the lowest
        // int64 plus 1. Start and stop calls on the camera carry this token.
        self->cameraOwner_.set(ownerToken(generation));
        self->running_.set(true);
        // A task cancelled before it reaches the camera releases its claim and clears the running
        // state straight away.
        if (isCancelled()) {
            self->finishCaptureLoop(*camera, ownerToken(generation), generation);
            co_return;
        }
    }
    const std::int64_t token = ownerToken(generation);
    // True while this loop is still the controller's live one; releases the camera otherwise.
    auto stillLive = [&weakSelf, &camera, token, generation]() {
        auto self = weakSelf.lock();
        if (!self) {
            // With the controller gone there is no state to reset, so only the camera claim made
            // under this token is released.
            camera->stop(token);
            return false;
        }
        // The loop ends for any of three reasons: stop() cleared running_, the task was cancelled,
        // or a newer loop raised runGeneration_ past this loop's generation.
        if (!self->running_.get() || isCancelled() || self->runGeneration_.get() != generation) {
            self->finishCaptureLoop(*camera, token, generation);
            return false;
        }
        return true;
    };

    // Starting the camera suspends, so liveness is checked again right after. A stop or a newer
    // loop may have come in meanwhile.
    co_await camera->start(token);
    if (!stillLive()) co_return;
    // A camera error becomes the controller's error message, and the loop gives the camera back.
    if (const auto& cameraError = camera->errorMessage().get()) {
        auto self = weakSelf.lock();
        self->errorMessage_.set(*cameraError);
        self->finishCaptureLoop(*camera, token, generation);
        co_return;
    }

    // This is the id of the last frame taken for analysis, so the same frame is never analysed
    // twice.
    std::optional<std::uint64_t> lastFrameId;
    while (true) {
        if (!stillLive()) co_return;
        bool idle = false;
        std::optional<CameraFrame> frame;
        std::int64_t revision = 0;
        bool scanning = false;
        {
            auto self = weakSelf.lock();
            // Frames are read only while positioning or scanning. Every other phase polls every
            // 100 ms. The capture revision is noted together with the frame so that a stale result
            // can be recognised later.
            const Phase phase = self->phase_.get();
            if (phase == Phase::positioning || phase == Phase::scanning) {
                frame = camera->currentFrame().get();
                revision = self->captureRevision_.get();
                scanning = phase == Phase::scanning;
            } else {
                idle = true;
            }
        }
        if (idle) {
            co_await pause(idlePoll);
            continue;
        }
        // If there is no frame yet, or the newest frame was already analysed, the loop waits 30
        // ms.
        if (!frame || (lastFrameId && frame->id() == *lastFrameId)) {
            co_await pause(framePoll);
            continue;
        }

        // The job and its awaiter are named: GCC 12 destroys a temporary with
        // non-trivial captures twice when it lives across a co_await.
        auto job = [analysed = *frame, pipeline, scanning] { return analyzeFrame(analysed, *pipeline, scanning); };
        // Analysis runs off the user-interface thread. The loop awaits it before reading another
        // frame, so only one frame is analysed at a time.
        auto background = runInBackground(std::move(job));
        EnrollmentFrameAnalysis analysis = co_await background;

        if (!stillLive()) co_return;
        {
            auto self = weakSelf.lock();
            // Any transition, reset or stop in the meantime bumps captureRevision_, and then the
            // result is dropped. The phase is read again to choose the handler.
            if (self->captureRevision_.get() == revision) {
                if (self->phase_.get() == Phase::scanning) {
                    self->handleScanningFrame(analysis);
                } else if (self->phase_.get() == Phase::positioning) {
                    self->handlePositioningFrame(analysis);
                }
            }
        }
        // The id is recorded even when the result was dropped, so that frame is not analysed
        // again.
        lastFrameId = frame->id();
    }
}

void EnrollmentController::finishCaptureLoop(CameraManager& camera, std::int64_t token, std::int64_t generation) {
    camera.stop(token);
    // The camera is always stopped under this loop's own token. The controller's running and owner
    // state is cleared only if no newer loop has taken over, so an old loop cannot clear a newer
    // one's state.
    if (runGeneration_.get() != generation) return;
    running_.set(false);
    cameraOwner_.set(std::nullopt);
}

void EnrollmentController::stop(CameraManager& camera) {
    running_.set(false);
    // The bump makes any analysis still in flight stale. The loop itself ends at its next liveness
    // check, because running_ is now false.
    bumpCaptureRevision();
    if (const auto owner = cameraOwner_.get()) {
        camera.stopAndWait(*owner);
        cameraOwner_.set(std::nullopt);
    }
}

EnrollmentFrameAnalysis EnrollmentController::analyzeFrame(const CameraFrame& frame,
                                                           const FaceRecognitionPipeline& pipeline,
                                                           bool wantsEmbedding) {
    EnrollmentFrameAnalysis analysis;
    std::vector<DetectedFace> faces;
    try {
        faces = DetectedFace::detect(frame.image());
    } catch (const std::exception&) {
        // A detection failure gives an analysis with no face, no pose and no recognition.
        return analysis;
    }
    analysis.face = FaceRecognitionPipeline::largestFace(faces);
    if (!analysis.face) return analysis;
    const DetectedFace& face = *analysis.face;
    // A pose exists only when the detector reported both yaw and pitch.
    if (face.yaw && face.pitch) {
        analysis.pose = FaceMeasure{static_cast<double>(*face.yaw), static_cast<double>(*face.pitch)};
    }
    // An embedding is computed only while scanning and only for a face that passes four tests:
    // wide enough, with a known quality at or above the minimum, and with a pose.
    const bool qualifies = wantsEmbedding && face.normalizedBoundingBox.width >= minimumFaceWidth &&
                           face.quality && *face.quality >= minimumQuality && analysis.pose;
    if (qualifies) {
        try {
            analysis.recognition = pipeline.recognize(face, frame.image());
        } catch (const std::exception&) {
            // A recognition failure leaves the face and pose in place but drops the recognition.
            analysis.recognition.reset();
        }
    }
    return analysis;
}

}  // namespace orvanta
