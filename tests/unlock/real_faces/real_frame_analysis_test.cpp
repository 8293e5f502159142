// The analysis of scan frames on the real Linux face analysis (dlib faces and
// landmarks, OpenCV rectangles) and the stand-in recognition model through the
// real OpenCV runtime, on frames of kphotoalbum's webcam clip delivered the way
// the camera delivers them: a 1280 × 960 buffer and its 640 × 480 downscale.
// Loads the 100 MB shape predictor: kept out of the sanitizer build.
#include <cmath>
#include <filesystem>
#include <iostream>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/linux/model/opencv_model_runtime.h"
#include "platform/linux/vision/dlib_face_analyzer.h"
#include "recognition/sface_embedder.h"
#include "support/fakes/fake_app_paths.h"
#include "support/photo_fixtures.h"
#include "unlock/frame_analysis.h"

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Clip frame `index` as a camera frame: the buffer at 1280 × 960, the analysed image at 640 × 480.
CameraFrame cameraFrame(const std::vector<Image>& clip, std::size_t index) {
    cv::Mat native, image;
    cv::resize(clip.at(index).mat(), native, {1280, 960}, 0, 0, cv::INTER_CUBIC);
    cv::resize(native, image, {640, 480}, 0, 0, cv::INTER_AREA);
    return CameraFrame(index + 1, Image::fromMat(image), std::make_shared<MatPixelBuffer>(native, PixelFormat::bgra32),
                       ContinuousInstant{});
}

float length(const Embedding& e) {
    float sum = 0;
    for (float v : e) sum += v * v;
    return std::sqrt(sum);
}

TEST(RealFrameAnalysisTest, WebcamFramesAreRecognizedWithTheirLivenessFeatures) {
    ASSERT_TRUE(std::filesystem::exists(ORVANTA_STANDIN_RECOGNITION_MODEL))
        << "the stand-in recognition model " << ORVANTA_STANDIN_RECOGNITION_MODEL
        << " is missing: run scripts/setup (it fetches the network) and build again";
    FakeAppPaths paths;
    paths.resources["models/SFace.onnx"] = ORVANTA_STANDIN_RECOGNITION_MODEL;
    OpenCvModelRuntime runtime(paths);
    DlibFaceAnalyzer analyzer;
    const FaceRecognitionPipeline pipeline(std::make_shared<SFaceEmbedder>(runtime), RecognitionModel::sface);
    const Date stamp{800'000'000};

    const std::vector<Image> clip = webcamClipFrames();
    ASSERT_GT(clip.size(), 30u);
    std::optional<NormalizedRect> tracked;
    std::optional<Embedding> first;
    for (std::size_t index : {10u, 20u, 30u}) {
        SCOPED_TRACE("clip frame " + std::to_string(index));
        const CameraFrame frame = cameraFrame(clip, index);
        const FrameAnalysis analysis = analyzeFrame(frame, tracked, pipeline, analyzer, [&] { return stamp; });
        const FrameAnalysis::Recognized* recognized = analysis.recognized();
        ASSERT_NE(recognized, nullptr);

        const FaceRecognitionResult& result = recognized->result;
        EXPECT_EQ(result.alignmentTier, AlignmentTier::fivePoint);
        ASSERT_EQ(result.embedding.size(), 128u);
        EXPECT_NEAR(length(result.embedding), 1.0f, 1e-4f);
        const PixelRect box = result.face.boundingBox;
        EXPECT_GE(result.face.normalizedBoundingBox.width, 0.21);
        if (tracked) {
            // The same face, followed from the frame before.
            EXPECT_LT(std::hypot(result.face.normalizedBoundingBox.centre().x - tracked->centre().x,
                                 result.face.normalizedBoundingBox.centre().y - tracked->centre().y),
                      0.3);
        }

        const LivenessFrame& live = recognized->livenessFrame;
        EXPECT_EQ(live.timestamp, stamp);
        EXPECT_TRUE(live.hasReliableLandmarks);
        EXPECT_FALSE(live.landmarks.empty());
        ASSERT_TRUE(live.interocularDistance.has_value());
        // The eyes of a frontal face are some 0.3 to 0.6 of its box apart.
        EXPECT_GT(*live.interocularDistance, 0.3 * box.width);
        EXPECT_LT(*live.interocularDistance, 0.6 * box.width);
        ASSERT_TRUE(live.noseOffsetRatio.has_value());
        EXPECT_LT(std::abs(*live.noseOffsetRatio), 0.3);
        ASSERT_TRUE(live.leftEyeAspectRatio.has_value());
        ASSERT_TRUE(live.rightEyeAspectRatio.has_value());
        EXPECT_GT(*live.leftEyeAspectRatio, 0.0);
        EXPECT_LT(*live.leftEyeAspectRatio, 1.0);
        EXPECT_GT(*live.rightEyeAspectRatio, 0.0);
        EXPECT_LT(*live.rightEyeAspectRatio, 1.0);
        EXPECT_TRUE(live.yaw.has_value());

        // The glare crop: the face box grown to 1.3 times, at the buffer's double resolution,
        // clipped where the grown box leaves the picture.
        ASSERT_TRUE(live.glare.has_value());
        const PixelRect grown = glareCropRect(box);
        const double visibleWidth = std::min(grown.x + grown.width, 640.0) - std::max(grown.x, 0.0);
        EXPECT_NEAR(live.glare->cropPixelWidth, 2 * visibleWidth, 2.0);
        EXPECT_GT(live.glare->cropPixelWidth, 2 * box.width);

        ASSERT_TRUE(recognized->luma.has_value());
        EXPECT_GT(recognized->luma->face, 20.0f);
        EXPECT_LT(recognized->luma->face, 235.0f);
        EXPECT_NEAR(recognized->luma->faceFraction, box.area() / (640.0 * 480.0), 0.03);

        std::cout << "frame " << index << ": face " << box << " crop width " << live.glare->cropPixelWidth
                  << " device overlap "
                  << (live.deviceOverlapFraction ? std::to_string(*live.deviceOverlapFraction) : "-")
                  << " luma face " << recognized->luma->face << " background " << recognized->luma->background
                  << (first ? " similarity to the first frame " + std::to_string(cosineSimilarity(*first, result.embedding))
                            : "")
                  << "\n";
        if (!first) first = result.embedding;
        tracked = result.face.normalizedBoundingBox;
    }
}

}  // namespace
}  // namespace orvanta
