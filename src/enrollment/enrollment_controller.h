// The guided face enrollment behind the "enroll" window.
//
// The user first centres the face and holds still (positioning); that pose
// becomes the frontal baseline, and the user then turns the head slowly in a
// circle (scanning) while a ring of 64 ticks fills and face embeddings are
// collected by head direction. The scan runs twice, with a pause between the
// passes in which glasses may go on or off; after the second pass the
// collected samples are committed as one enrolled identity.
//
//   auto controller = EnrollmentController::create(haptics);
//   controller->reset();
//   TaskHandle loop = spawn(controller->runCaptureLoop(camera, pipeline));
//   controller->startPositioning();                        // start button
//   ...frames arrive; the ring fills...
//   controller->continueToSecondPass();                    // continue button
//   controller->stop(*camera);                             // cancel, or after the commit
//
// The controller and all its properties belong to the user-interface thread.
// Only the frame analysis leaves it, and that touches no property. The
// operations are spread over a few files: the phases here and in
// enrollment_controller.cpp, the capture loop in enrollment_capture_loop.cpp,
// positioning and scanning in enrollment_scanning.cpp, the commit in
// enrollment_commit.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "camera/camera_manager.h"
#include "enrollment/enrollment_frame_analysis.h"
#include "enrollment/face_measure.h"
#include "enrollment/head_direction.h"
#include "platform/ui/haptics.h"
#include "recognition/face_identity.h"
#include "recognition/face_recognition_pipeline.h"
#include "runtime/clock.h"
#include "runtime/observable.h"
#include "runtime/task.h"
#include "security/face_enrollment_store.h"

namespace orvanta {

class EnrollmentController : public std::enable_shared_from_this<EnrollmentController> {
public:
    enum class Phase { intro, positioning, scanning, firstPassComplete, done };
    using Counts = std::map<std::string, int>;

    static constexpr const char* introPrompt = "얼굴 등록 방법";
    static constexpr const char* introHint =
        "먼저 카메라 프레임 안에 얼굴을 맞춰 주세요. 그다음 고개를 천천히 원을 그리듯 움직여 얼굴의 모든 각도를 보여 주세요.";
    static constexpr const char* emptyHint = " ";
    static constexpr const char* positioningPrompt = "프레임 안에 얼굴을 맞춰 주세요";
    static constexpr const char* firstScanPrompt = "고개를 천천히 돌려 원을 채워 주세요";
    static constexpr const char* secondScanPrompt = "한 번 더, 고개를 천천히 돌려 주세요";
    static constexpr const char* glassesHint = "안경을 쓰거나 벗은 모습이 있다면 지금 바꿔도 좋아요";
    static constexpr const char* firstPassCompletePrompt = "첫 번째 스캔 완료";
    static constexpr const char* donePrompt = "얼굴 등록 완료";
    static constexpr const char* doneHint = "완료를 누르면 저장됩니다.";
    static constexpr const char* faceLostHint = "얼굴이 원 안에 보이게 해 주세요";
    static constexpr const char* holdStillHint = "잠시만 그대로 봐 주세요";

    static constexpr const char* commitTooEarlyText = "얼굴 스캔을 마친 뒤 저장해 주세요.";
    static constexpr const char* noModelText = "모델 없음";
    static constexpr const char* nothingToStoreText = "저장할 얼굴 데이터가 없습니다.";

    static constexpr int minimumSamplesPerPass = 6;
    static constexpr int minimumSamplesForPartialCircle = 4;
    // A face is measured and sampled only when it is at least this wide, as a
    // fraction of the frame, and of at least this capture quality.
    static constexpr double minimumFaceWidth = 0.15;
    static constexpr float minimumQuality = 0.45f;

    // A controller in `intro`; `haptics` must outlive it.
    static std::shared_ptr<EnrollmentController> create(Haptics& haptics);
    EnrollmentController(const EnrollmentController&) = delete;
    EnrollmentController& operator=(const EnrollmentController&) = delete;

    // Properties, in declaration order.
    const Observable<Phase>& phase() const { return phase_; }
    const Observable<int>& pass() const { return pass_; }
    // Every sample accepted in both passes, in capture order.
    const Observable<std::vector<FaceSample>>& samples() const { return samples_; }
    // The ring ticks (0…63) filled in the current pass.
    const Observable<std::set<int>>& filledTicks() const { return filledTicks_; }
    const Observable<std::string>& prompt() const { return prompt_; }
    // " " stands for an empty hint.
    const Observable<std::string>& hint() const { return hint_; }
    const Observable<std::optional<std::string>>& errorMessage() const { return errorMessage_; }
    const Observable<bool>& running() const { return running_; }
    const Observable<std::int64_t>& runGeneration() const { return runGeneration_; }
    const Observable<std::int64_t>& captureRevision() const { return captureRevision_; }
    const Observable<std::optional<std::int64_t>>& cameraOwner() const { return cameraOwner_; }
    const Observable<std::optional<ContinuousInstant>>& passStartedAt() const { return passStartedAt_; }
    // Degrees; the ring angle of the last frame whose head direction reached the ring.
    const Observable<std::optional<double>>& lastRingAngle() const { return lastRingAngle_; }
    const Observable<HeadDirection>& headDirection() const { return headDirection_; }
    const Observable<bool>& isTrackingFace() const { return isTrackingFace_; }
    // The last (at most 8) still frontal frames of positioning: the baseline.
    const Observable<std::vector<FaceMeasure>>& frontMeasures() const { return frontMeasures_; }
    const Observable<int>& positionedFrames() const { return positionedFrames_; }
    const Observable<int>& passSampleCount() const { return passSampleCount_; }
    const Observable<Counts>& bucketCounts() const { return bucketCounts_; }
    const Observable<Counts>& rejectionCounts() const { return rejectionCounts_; }
    const Observable<std::optional<ContinuousInstant>>& faceLostSince() const { return faceLostSince_; }

    // The window's start checks write the error line.
    void setErrorMessage(std::optional<std::string> message) { errorMessage_.set(std::move(message)); }

    // Operations of the window.
    void reset();
    void startPositioning();
    void continueToSecondPass();
    void rescan();
    void acceptPartialCircle();
    // Keeps the camera claimed and analyses its new frames while positioning
    // or scanning, until stop(), cancellation or a newer loop of this controller.
    Task<void> runCaptureLoop(std::shared_ptr<CameraManager> camera,
                              std::shared_ptr<const FaceRecognitionPipeline> pipeline);
    // Ends the live loop and releases the camera; blocks until the session has stopped.
    void stop(CameraManager& camera);
    // Stores the samples of both passes as "나" or, when `addsEnvironment`, as
    // a new day or night environment, then removes other models' identities.
    // False with `errorMessage` set when nothing (or not all) could be done.
    // The first form writes to FaceEnrollmentStore::shared().
    bool commit(const std::shared_ptr<const FaceRecognitionPipeline>& pipeline, bool addsEnvironment);
    bool commit(const std::shared_ptr<const FaceRecognitionPipeline>& pipeline, bool addsEnvironment,
                FaceEnrollmentStore& store);
    // The first identity named exactly "나" of the embedder's model.
    static std::optional<Uuid> existingPrimaryIdentityID(const FaceEmbedder& embedder,
                                                         const FaceEnrollmentStore& store);

    // Steps of the passes, used by the capture loop and the scanning step.
    void resetPassState();
    void startScanning();
    void completePass();
    // Seconds since the current positioning or scanning began; 0 before any.
    double passElapsed() const;
    double baselineYaw() const;
    double baselinePitch() const;
    // "front:4,s3:2": keys in ascending order, no blanks; "" for an empty map.
    static std::string formatCounts(const Counts& counts);
    void recordRejection(const std::string& tag);

    // What one analysed frame does while positioning, and while scanning.
    void handlePositioningFrame(const EnrollmentFrameAnalysis& analysis);
    void handleScanningFrame(const EnrollmentFrameAnalysis& analysis);
    // Marks the ticks of `angle` (degrees), filled in from `previous` (enrollment_ring.h).
    void fillTicks(std::optional<double> previous, double angle);

    // Detection, the largest face, its pose and (when asked for and the face
    // qualifies) its recognition. Never fails; any thread.
    static EnrollmentFrameAnalysis analyzeFrame(const CameraFrame& frame, const FaceRecognitionPipeline& pipeline,
                                                bool wantsEmbedding);

    // The camera owner token of the loop with generation `generation`.
    static std::int64_t ownerToken(std::int64_t generation);

private:
    explicit EnrollmentController(Haptics& haptics) : haptics_(haptics) {}

    static Task<void> captureLoop(std::weak_ptr<EnrollmentController> weakSelf, std::shared_ptr<CameraManager> camera,
                                  std::shared_ptr<const FaceRecognitionPipeline> pipeline);
    void finishCaptureLoop(CameraManager& camera, std::int64_t token, std::int64_t generation);
    // The scanning step's sample step, once the ring is updated; T = filled ticks.
    void takeSampleIfDue(const EnrollmentFrameAnalysis& analysis, double directionLength, ContinuousInstant now);
    void logProgressIfDue(ContinuousInstant now);
    void bumpCaptureRevision();
    void appendSample(FaceSample sample);
    static void increment(Observable<Counts>& counts, const std::string& key);

    Haptics& haptics_;

    Observable<Phase> phase_{Phase::intro};
    Observable<int> pass_{1};
    Observable<std::vector<FaceSample>> samples_;
    Observable<std::set<int>> filledTicks_;
    Observable<std::string> prompt_{introPrompt};
    Observable<std::string> hint_{introHint};
    Observable<std::optional<std::string>> errorMessage_;
    Observable<bool> running_{false};
    Observable<std::int64_t> runGeneration_{0};
    Observable<std::int64_t> captureRevision_{0};
    Observable<std::optional<std::int64_t>> cameraOwner_;
    Observable<std::optional<ContinuousInstant>> passStartedAt_;
    Observable<std::optional<ContinuousInstant>> lastCaptureAt_;
    Observable<std::optional<double>> lastRingAngle_;
    Observable<HeadDirection> headDirection_;
    Observable<bool> isTrackingFace_{false};
    Observable<std::vector<FaceMeasure>> frontMeasures_;
    Observable<int> positionedFrames_{0};
    Observable<int> passSampleCount_{0};
    Observable<Counts> bucketCounts_;
    Observable<Counts> rejectionCounts_;
    Observable<std::optional<ContinuousInstant>> lastProgressLogAt_;
    Observable<std::optional<ContinuousInstant>> faceLostSince_;
};

}  // namespace orvanta
