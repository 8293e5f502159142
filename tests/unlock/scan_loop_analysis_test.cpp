// The scan loop with the product's frame analysis (no scripted analyses): the
// faces of the face analyzer the scan session gives it, recognized by the
// pipeline, cut from the frame's full-resolution buffer and timed by the
// executor's wall clock; and a step after recognition that fails on one frame
// (the full-size crop, the brightness sample, the device rectangles, an eye's
// patch), which leaves only that frame's field absent.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/capture/pixel_buffer.h"
#include "support/face_landmark_fixtures.h"
#include "support/fakes/failing_mat_allocator.h"
#include "support/fakes/failing_pixel_buffer.h"
#include "support/fakes/fake_rectangle_face_analyzer.h"
#include "support/fakes/unit_embedder.h"
#include "support/param_test_names.h"
#include "unlock/scan_loop.h"
#include "unlock/scan_loop_fixture.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::FakeFaceAnalyzer;

class ScanLoopAnalysisTest : public testing::ScanLoopFixture {
protected:
    // A 320 × 240 grey frame with a buffer twice that size, captured now.
    void publishCameraFrame() {
        ++frameCounter;
        const cv::Mat native(480, 640, CV_8UC4, cv::Scalar(60, 60, 60, 255));
        host->frame = CameraFrame(frameCounter, Image::filled(320, 240, cv::Scalar(120, 120, 120, 255)),
                                  std::make_shared<MatPixelBuffer>(native, PixelFormat::bgra32), now());
    }
    // Lets the loop take the current frame and decide on its analysis.
    void analyseCurrentFrame() {
        for (int i = 0; i < 3 && env.runtime.background.pending() == 0; ++i) wait(10ms);
        ASSERT_EQ(env.runtime.background.pending(), 1u);
        runAnalysis();
    }

    testing::FakeRectangleFaceAnalyzer faces;  // the setup's; the installed one finds nothing
};

TEST_F(ScanLoopAnalysisTest, TheLoopAnalysesFramesWithTheSetupsFaceAnalyzerAndPipeline) {
    enrollMe();
    // A face without landmarks: recognized on a padded crop.
    faces.setFaces({FakeFaceAnalyzer::face({0.3, 0.25, 0.4, 0.5})});
    auto unitPipeline = std::make_shared<const FaceRecognitionPipeline>(std::make_shared<testing::UnitEmbedder>(),
                                                                        RecognitionModel::sface);
    start(ScanLoopSetup{unitPipeline, false, frameAnalysisOn(unitPipeline, faces)});
    for (int i = 0; i < 3; ++i) {
        publishCameraFrame();
        analyseCurrentFrame();
    }
    EXPECT_EQ(outcome(), ScanOutcome::matched);
    EXPECT_EQ(countLines("sim sface-2021dec centroid=1.000 max=1.000 tier=padded crop (no alignment) q=0.80"), 3u);
    // The glare crop is the face box grown by 15 % a side, cut from the 640-pixel buffer
    // (1.3 × 0.4 × 640 = 332.8) and grown to whole pixels.
    EXPECT_EQ(countLines("live n=3 gloss=0.00/1.00 dev=0.00 crop=334"), 1u) << ::testing::PrintToString(logLines());
    // The brightness of the first two frames was measured: the test scan fired the flash.
    EXPECT_EQ(countLines("flash: fired"), 1u);
    EXPECT_EQ(host->outcomes.back(), std::optional<std::string>("Matched 나 at 1.000, live via - (3 frames)"));
    EXPECT_EQ(env.faceAnalyzer.analyzeCalls(), 0);
}

// The steps of the analysis after recognition that may fail on a frame.
enum class LaterStep { fullSizeCrop, brightness, deviceRectangles, eyePatch };

struct LaterStepFailure {
    std::string name;
    LaterStep step;
    std::size_t framesToMatch;  // a frame without glare is not ingested
};

inline void PrintTo(const LaterStepFailure& failure, std::ostream* out) { *out << failure.name; }

// A face with five-point landmarks in the frame's face box (96, 60, 128, 120).
std::shared_ptr<const FaceLandmarks> fivePointLandmarks() {
    return testing::LandmarksBuilder({320, 240})
        .region(FaceLandmarkFeature::leftEye, {{170, 95}, {175, 93}, {180, 95}, {175, 97}})
        .region(FaceLandmarkFeature::rightEye, {{140, 95}, {145, 93}, {150, 95}, {145, 97}})
        .region(FaceLandmarkFeature::leftPupil, {{176, 95}})
        .region(FaceLandmarkFeature::rightPupil, {{146, 95}})
        .region(FaceLandmarkFeature::nose, {{158, 115}, {160, 125}})
        .region(FaceLandmarkFeature::outerLips, {{145, 150}, {160, 155}, {175, 150}})
        .share();
}

class LaterStepFailureTest : public ScanLoopAnalysisTest, public ::testing::WithParamInterface<LaterStepFailure> {
protected:
    // Makes the step fail on the next frame only.
    void breakForNextFrame(LaterStep step) {
        switch (step) {
            case LaterStep::fullSizeCrop: failingBuffer = true; break;
            // The brightness pass copies the 320 × 240 image at 160 × 120; the
            // eye patch samples a grey copy of the whole image, the left eye first.
            case LaterStep::brightness: allocator.failNext({160, 120}, CV_8UC4); break;
            case LaterStep::eyePatch: allocator.failNext({320, 240}, CV_8UC1); break;
            case LaterStep::deviceRectangles: faces.queueRectangleFailure("no memory"); break;
        }
    }
    // Whether the analysis holds the field of `step` (of the left eye, for the eye patch).
    static bool hasField(const FrameAnalysis::Recognized& r, LaterStep step) {
        switch (step) {
            case LaterStep::fullSizeCrop: return r.livenessFrame.glare.has_value();
            case LaterStep::brightness: return r.luma.has_value();
            case LaterStep::deviceRectangles: return r.livenessFrame.deviceOverlapFraction.has_value();
            case LaterStep::eyePatch: return r.livenessFrame.leftEyePatch.has_value();
        }
        return false;
    }

    // A 320 × 240 frame of noise (so that an eye patch has contrast) with a
    // grey buffer twice that size, captured now; its buffer cannot be read
    // when failingBuffer is set.
    void publishNoisyFrame() {
        ++frameCounter;
        cv::Mat image(240, 320, CV_8UC4);
        cv::RNG rng(frameCounter);
        rng.fill(image, cv::RNG::UNIFORM, 40, 200);
        image.reshape(1, image.total()).col(3).setTo(255);
        cv::Mat native(480, 640, CV_8UC4, cv::Scalar(60, 60, 60, 255));
        std::shared_ptr<PixelBuffer> buffer;
        if (failingBuffer) {
            buffer = std::make_shared<testing::FailingPixelBuffer>(native, 1);
        } else {
            buffer = std::make_shared<MatPixelBuffer>(native, PixelFormat::bgra32);
        }
        failingBuffer = false;
        host->frame = CameraFrame(frameCounter, Image::fromMat(image), std::move(buffer), now());
    }

    testing::FailingMatAllocator allocator;
    bool failingBuffer = false;
};

TEST_P(LaterStepFailureTest, AFailedStepLeavesItsFieldAbsentAndTheScanGoesOnToAMatch) {
    const LaterStepFailure& c = GetParam();
    enrollMe();
    faces.setFaces({FakeFaceAnalyzer::face({0.3, 0.25, 0.4, 0.5}).withLandmarks(fivePointLandmarks())});
    // A rectangle beside the face: an overlap of 0 where detection works.
    faces.setRectangles({{NormalizedRect{0.0, 0.0, 0.2, 0.9}, 0.9f}});
    auto unitPipeline = std::make_shared<const FaceRecognitionPipeline>(std::make_shared<testing::UnitEmbedder>(),
                                                                        RecognitionModel::sface);
    auto analyses = std::make_shared<std::vector<FrameAnalysis>>();
    start(ScanLoopSetup{unitPipeline, false,
                        [analyse = frameAnalysisOn(unitPipeline, faces), analyses](
                            const CameraFrame& frame, const std::optional<NormalizedRect>& box) {
                            FrameAnalysis analysis = analyse(frame, box);
                            analyses->push_back(analysis);  // the background runner is the test's own thread
                            return analysis;
                        }});

    for (int frame = 1; frame <= 5 && !finished(); ++frame) {
        if (frame == 2) breakForNextFrame(c.step);
        publishNoisyFrame();
        analyseCurrentFrame();
    }
    ASSERT_EQ(outcome(), ScanOutcome::matched);
    ASSERT_EQ(analyses->size(), c.framesToMatch);
    EXPECT_EQ(allocator.failures(), c.step == LaterStep::brightness || c.step == LaterStep::eyePatch ? 1 : 0);
    for (std::size_t i = 0; i < analyses->size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const FrameAnalysis::Recognized* r = (*analyses)[i].recognized();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(hasField(*r, c.step), i != 1);
        // The other steps' fields are there all the same.
        for (const LaterStep other : {LaterStep::fullSizeCrop, LaterStep::brightness, LaterStep::deviceRectangles,
                                      LaterStep::eyePatch}) {
            if (other != c.step) {
                EXPECT_TRUE(hasField(*r, other)) << static_cast<int>(other);
            }
        }
        EXPECT_TRUE(r->livenessFrame.rightEyePatch.has_value());
        EXPECT_TRUE(r->livenessFrame.hasReliableLandmarks);
    }
    EXPECT_EQ(countLines("live: crop failed, frame skipped"), c.step == LaterStep::fullSizeCrop ? 1u : 0u);
    EXPECT_EQ(host->outcomes.back(), std::optional<std::string>("Matched 나 at 1.000, live via - (3 frames)"));
}

INSTANTIATE_TEST_SUITE_P(Steps, LaterStepFailureTest,
                         ::testing::Values(LaterStepFailure{"full-size crop", LaterStep::fullSizeCrop, 4},
                                           LaterStepFailure{"brightness sample", LaterStep::brightness, 3},
                                           LaterStepFailure{"device rectangles", LaterStep::deviceRectangles, 3},
                                           LaterStepFailure{"left eye patch", LaterStep::eyePatch, 3}),
                         testing::paramName<LaterStepFailure>);

}  // namespace
}  // namespace orvanta
