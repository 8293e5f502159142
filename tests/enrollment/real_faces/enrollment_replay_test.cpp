// A replayed enrollment on real frames: the enrollment controller runs its own
// capture loop on the camera manager over the Linux replay camera, and its
// frames are analysed by the real dlib face analysis and embedded by the
// stand-in recognition model through the real OpenCV runtime.
//
// The frames show a head turning. KPhotoAlbum's webcam clip does not do that:
// its measured yaw jumps between about −0.55 and +0.5 from one frame to the
// next around a still frontal pose, which is no turn the ring could follow.
// So the turn is rendered from one frontal frame of that clip: the middle of
// the face (nose, mouth, inner eyes) is pushed sideways while its outline
// stays, as when a head turns, by a known fraction of the face's width. The
// first test measures with the analyzer that this reads as a head turn and
// which way; the replay test then plays thirty still frontal frames followed
// by a growing turn and checks that the baseline is taken and that the ring
// fills on the side the head turned to.
//
// Real threads: the replay camera reads the PNG frames at clip time (5 a
// second) on its own thread and delivers them through the camera's session
// queue. The user-interface executor runs on virtual time and the frame
// analysis runs on the test's thread (manual background runner); the test
// waits for the camera's frames with ManualExecutor::runUntil and a bounded
// deadline, until the capture session tells that the clip has ended. Loads the 100 MB shape predictor: kept out of the sanitizer build.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/camera_manager.h"
#include "enrollment/enrollment_controller.h"
#include "enrollment/enrollment_ring.h"
#include "platform/linux/capture/linux_capture_session.h"
#include "platform/linux/capture/linux_capture_system.h"
#include "platform/linux/model/opencv_model_runtime.h"
#include "platform/linux/vision/dlib_face_analyzer.h"
#include "recognition/sface_embedder.h"
#include "support/fakes/fake_app_paths.h"
#include "support/fakes/fake_haptics.h"
#include "support/photo_fixtures.h"
#include "support/scoped_platform_services.h"
#include "support/temporary_directory.h"
#include "support/test_environment.h"

namespace orvanta::testing {
namespace {

using Phase = EnrollmentController::Phase;
using namespace std::chrono_literals;

// The camera plays the frames in real time, and the controller positions on the
// frames it gets to analyse (about ten): 12 s of still frames leave each of
// those more than a second, however busy the machine.
constexpr int frontalFrames = 60;
// The turn, as fractions of the face's half-width the middle of the face moves by; each held for two frames.
constexpr double turnSteps[] = {0.05, 0.1, 0.15, 0.2, 0.25, 0.3};
constexpr int framesPerTurnStep = 2;
constexpr double replayFrameRate = 5;

// The real analysis, loaded once for the program.
struct RealAnalysis {
    RealAnalysis() {
        paths.resources["models/SFace.onnx"] = ORVANTA_STANDIN_RECOGNITION_MODEL;
        runtime = std::make_unique<OpenCvModelRuntime>(paths);
        pipeline = std::make_shared<FaceRecognitionPipeline>(std::make_shared<SFaceEmbedder>(*runtime),
                                                             RecognitionModel::sface);
    }
    FakeAppPaths paths;
    std::unique_ptr<OpenCvModelRuntime> runtime;
    DlibFaceAnalyzer analyzer;
    std::shared_ptr<const FaceRecognitionPipeline> pipeline;
};

RealAnalysis* realAnalysis = nullptr;

// A still frontal frame of the webcam clip at the camera's 640 × 480.
cv::Mat frontalFrame() {
    const std::vector<Image> clip = webcamClipFrames();
    cv::Mat frame;
    cv::resize(clip.at(6).mat(), frame, {640, 480}, 0, 0, cv::INTER_CUBIC);
    return frame;
}

// `frontal` with the head turned: the middle of the face in `face` moved by
// `shift` × 0.75 of the face's width to the image's right (left when
// negative), fading to nothing at the face's sides.
cv::Mat turnedHead(const cv::Mat& frontal, const PixelRect& face, double shift) {
    const double centre = face.x + face.width / 2;
    const double halfWidth = face.width * 0.75;
    cv::Mat mapX(frontal.rows, frontal.cols, CV_32F), mapY(frontal.rows, frontal.cols, CV_32F);
    for (int y = 0; y < frontal.rows; ++y) {
        for (int x = 0; x < frontal.cols; ++x) {
            const double u = (x - centre) / halfWidth;
            const double weight = std::abs(u) < 1 ? std::pow(std::cos(u * std::numbers::pi / 2), 2) : 0.0;
            mapX.at<float>(y, x) = static_cast<float>(x - shift * halfWidth * weight);
            mapY.at<float>(y, x) = static_cast<float>(y);
        }
    }
    cv::Mat turned;
    cv::remap(frontal, turned, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return turned;
}

EnrollmentFrameAnalysis analyse(const cv::Mat& pixels) {
    return EnrollmentController::analyzeFrame(CameraFrame(1, Image::fromMat(pixels), nullptr, {}),
                                              *realAnalysis->pipeline, true);
}

class RealEnrollmentTest : protected TestEnvironment, public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::filesystem::exists(ORVANTA_STANDIN_RECOGNITION_MODEL)) realAnalysis = new RealAnalysis;
    }
    static void TearDownTestSuite() {
        delete realAnalysis;
        realAnalysis = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(realAnalysis, nullptr) << "the stand-in recognition model " << ORVANTA_STANDIN_RECOGNITION_MODEL
                                         << " is missing: run scripts/setup (it fetches the network) and build again";
        realAnalyzer.emplace(services().setFaceAnalyzer(realAnalysis->analyzer));
        frontal = frontalFrame();
        const EnrollmentFrameAnalysis analysis = analyse(frontal);
        ASSERT_TRUE(analysis.face && analysis.pose);
        face = analysis.face->boundingBox;
        frontalPose = *analysis.pose;
    }

    std::optional<ScopedPlatformServices> realAnalyzer;
    cv::Mat frontal;
    PixelRect face;
    FaceMeasure frontalPose;
};

TEST_F(RealEnrollmentTest, ARenderedTurnIsMeasuredAsAHeadTurnThatGrowsWithIt) {
    // Frontal enough to position on.
    EXPECT_LT(std::abs(frontalPose.yaw), 0.15);
    std::optional<double> previousYaw;
    for (double shift : {-0.3, -0.2, -0.1, 0.0, 0.1, 0.2, 0.3}) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        const EnrollmentFrameAnalysis analysis = analyse(turnedHead(frontal, face, shift));
        ASSERT_TRUE(analysis.face && analysis.pose);
        EXPECT_TRUE(analysis.recognition.has_value()) << "a turned face is still embedded";
        std::printf("shift %+.1f: yaw %+.3f pitch %+.3f\n", shift, analysis.pose->yaw, analysis.pose->pitch);
        // Pushing the middle of the face to the image's right raises the yaw, step by step.
        if (previousYaw) {
            EXPECT_GT(analysis.pose->yaw, *previousYaw + 0.05);
        }
        previousYaw = analysis.pose->yaw;
        // Well past the ring's reach (0.06 from the baseline) at the turn's end, hardly tilted.
        if (std::abs(shift) == 0.3) {
            EXPECT_GT(std::abs(analysis.pose->yaw - frontalPose.yaw), 0.3);
        }
        EXPECT_LT(std::abs(analysis.pose->pitch - frontalPose.pitch), 0.12);
    }
}

// +1: the middle of the face moves to the image's right; −1: to its left.
class ReplayedEnrollmentTest : public RealEnrollmentTest, public ::testing::WithParamInterface<int> {
protected:
    // Writes the replay: the still frontal frames, then the growing turn.
    std::filesystem::path writeFrames(int side) {
        int index = 0;
        auto write = [&](const cv::Mat& pixels) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%03d.png", index++);
            ASSERT_TRUE(cv::imwrite((directory.path() / name).string(), pixels));
        };
        for (int i = 0; i < frontalFrames; ++i) write(frontal);
        for (double step : turnSteps) {
            const cv::Mat turned = turnedHead(frontal, face, side * step);
            for (int i = 0; i < framesPerTurnStep; ++i) write(turned);
        }
        frameCount = index;
        return directory.path() / "frame_%03d.png";
    }
    std::uint64_t currentFrameId() const {
        const auto& frame = camera->currentFrame().get();
        return frame ? frame->id() : 0;
    }
    // Runs the capture loop until the replay has ended and the loop has had its
    // chance at the last frame the camera delivered. The camera drops a frame
    // that comes while it is still handing on the one before, as a busy camera
    // does, so the end is what the session tells, never a count of frames.
    // Each round waits (in real time, bounded) for a newer frame or the end,
    // lets the loop's 30 ms poll fire, runs the analysis it asked for and hands
    // the result back.
    bool playToTheEnd() {
        const auto& session = dynamic_cast<const LinuxCaptureSession&>(camera->session());
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        std::uint64_t seen = 0;
        int roundsAfterTheEnd = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            // Told before the round: every frame is on its way to this thread by then.
            const bool ended = session.sourceHasEnded();
            runtime.ui.runUntil([&] { return currentFrameId() > seen || session.sourceHasEnded(); }, 500ms);
            seen = currentFrameId();
            runtime.ui.advance(30ms);
            runtime.background.runAll();
            runtime.ui.runUntilIdle();
            if (ended && ++roundsAfterTheEnd >= 3) return true;
        }
        return false;
    }

    TemporaryDirectory directory;
    int frameCount = 0;
    std::unique_ptr<LinuxCaptureSystem> capture;
    std::shared_ptr<CameraManager> camera;
    FakeHaptics haptics;
    std::shared_ptr<EnrollmentController> controller = EnrollmentController::create(haptics);
};

TEST_P(ReplayedEnrollmentTest, TheBaselineIsTakenAndTheRingFillsOnTheSideTheHeadTurns) {
    const int side = GetParam();
    const std::filesystem::path frames = writeFrames(side);
    ASSERT_FALSE(HasFatalFailure());

    // Which way the turn reads, measured at its end: the head direction's x
    // runs against the yaw, and the ring puts +x at 90° and −x at 270°.
    const EnrollmentFrameAnalysis turnEnd = analyse(turnedHead(frontal, face, side * turnSteps[5]));
    ASSERT_TRUE(turnEnd.pose);
    const double yawChange = turnEnd.pose->yaw - frontalPose.yaw;
    ASSERT_GT(std::abs(yawChange), 0.3);
    const double expectedAngle = yawChange < 0 ? 90 : 270;

    capture = std::make_unique<LinuxCaptureSystem>(
        ReplaySource{frames, ReplayPacing::clipTime, replayFrameRate});
    camera = CameraManager::create(*capture);
    const TaskHandle loop = spawn(controller->runCaptureLoop(camera, realAnalysis->pipeline));
    ASSERT_TRUE(runtime.ui.runUntil([&] { return camera->isRunning().get(); }, 10s));
    ASSERT_FALSE(camera->errorMessage().get().has_value()) << *camera->errorMessage().get();
    controller->startPositioning();

    ASSERT_TRUE(playToTheEnd()) << "the replay did not end within 60 s; frames seen: " << currentFrameId() << " of "
                                << frameCount;
    controller->stop(*camera);
    runtime.ui.advance(100ms);
    EXPECT_TRUE(loop.isFinished());
    EXPECT_FALSE(camera->isRunning().get());

    for (const std::string& line : log.messages()) std::printf("%s\n", line.c_str());

    // The still frontal frames became the baseline: the frontal pose, to the analysis's noise.
    EXPECT_NE(controller->phase().get(), Phase::positioning);
    EXPECT_NE(controller->phase().get(), Phase::intro);
    ASSERT_EQ(controller->frontMeasures().get().size(), 8u);
    EXPECT_NEAR(controller->baselineYaw(), frontalPose.yaw, 0.02);
    EXPECT_NEAR(controller->baselinePitch(), frontalPose.pitch, 0.02);
    char baselineLine[96];
    std::snprintf(baselineLine, sizeof baselineLine, "enroll positioned: baseline yaw=%.3f pitch=%.3f from 8 still frames",
                  controller->baselineYaw(), controller->baselinePitch());
    const auto lines = log.messages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), baselineLine), lines.end()) << baselineLine;

    // The turn filled ticks, all on its side of the ring: within 60° of straight sideways.
    const std::set<int> ticks = controller->filledTicks().get();
    EXPECT_GE(ticks.size(), 3u);
    for (int tick : ticks) {
        const double angle = tick * EnrollmentRing::degreesPerTick;
        EXPECT_LE(std::abs(angle - expectedAngle), 60) << "tick " << tick << " at " << angle << "°";
    }
    ASSERT_TRUE(controller->lastRingAngle().get().has_value());
    EXPECT_NEAR(*controller->lastRingAngle().get(), expectedAngle, 45);
    // Turned frames were kept as samples, embedded by the stand-in model.
    EXPECT_FALSE(controller->samples().get().empty());
    for (const FaceSample& sample : controller->samples().get()) EXPECT_EQ(sample.embedding.size(), 128u);
}

INSTANTIATE_TEST_SUITE_P(BothWays, ReplayedEnrollmentTest, ::testing::Values(1, -1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param > 0 ? "MiddleOfTheFaceToTheRight" : "MiddleOfTheFaceToTheLeft");
                         });

}  // namespace
}  // namespace orvanta::testing
