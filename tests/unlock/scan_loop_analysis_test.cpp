// The scan loop with the product's frame analysis (no scripted analyses): the
// faces of the face analyzer the scan session gives it, recognized by the
// pipeline, cut from the frame's full-resolution buffer and timed by the
// executor's wall clock.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "platform/capture/pixel_buffer.h"
#include "support/fakes/fake_rectangle_face_analyzer.h"
#include "support/fakes/unit_embedder.h"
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

}  // namespace
}  // namespace orvanta
