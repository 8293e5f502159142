// The analysis of one scan frame on the scripted face analyzer and a scripted
// embedder: each of its three results, the face it follows among several, the
// glare crop cut at full resolution from the grown face box, the device
// rectangle's overlap and the landmark features.
#include "unlock/frame_analysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "liveness/glare_sample.h"
#include "support/face_landmark_fixtures.h"
#include "support/fakes/fake_rectangle_face_analyzer.h"
#include "unlock/frame_luma_printing.h"

namespace orvanta {
namespace {

using testing::FakeFaceAnalyzer;
using testing::FakeRectangleFaceAnalyzer;
using testing::LandmarksBuilder;

// An embedder that answers one fixed embedding, or fails while told to.
class ScriptedEmbedder final : public FaceEmbedder {
public:
    std::string name() const override { return "scripted"; }
    std::string modelIdentifier() const override { return "sface-2021dec"; }
    int embeddingDimension() const override { return 3; }
    bool requiresAlignment() const override { return true; }
    Embedding embed(const Image& image) const override {
        ++calls;
        lastSize = image.size();
        if (fails) throw FaceEmbedderError::unexpectedOutput("scripted failure");
        return {0.6f, 0.8f, 0.0f};
    }

    bool fails = false;
    mutable std::atomic<int> calls = 0;
    mutable cv::Size lastSize;
};

// The analysed image is 320 × 240; the camera's own buffer is twice that.
const cv::Size2d imageSize(320, 240);
constexpr int nativeScale = 2;

NormalizedRect normalized(const PixelRect& box) { return toNormalized(box, imageSize); }

// The face most tests use, in pixels of the analysed image (exact in
// normalised coordinates too), and five-point landmarks inside it.
const PixelRect faceBox{100, 60, 80, 120};

LandmarksBuilder eyesOnly() {
    LandmarksBuilder b(imageSize);
    // The person's left eye is on the image's right.
    b.region(FaceLandmarkFeature::leftEye, {{150, 95}, {155, 93}, {160, 95}, {155, 97}});
    b.region(FaceLandmarkFeature::rightEye, {{120, 95}, {125, 93}, {130, 95}, {125, 97}});
    return b;
}
LandmarksBuilder withoutPupils() {
    LandmarksBuilder b = eyesOnly();
    b.region(FaceLandmarkFeature::nose, {{143, 110}, {145, 120}});
    b.region(FaceLandmarkFeature::outerLips, {{125, 140}, {140, 145}, {155, 140}});
    return b;
}
LandmarksBuilder fivePoint() {
    LandmarksBuilder b = withoutPupils();
    b.region(FaceLandmarkFeature::leftPupil, {{156, 95}});
    b.region(FaceLandmarkFeature::rightPupil, {{126, 95}});
    return b;
}

class FrameAnalysisTest : public ::testing::Test {
protected:
    FrameAnalysisTest()
        : embedder(std::make_shared<ScriptedEmbedder>()), pipeline(embedder, RecognitionModel::sface) {}

    // A frame whose analysed image is a uniform grey and whose buffer is dark
    // grey except for white pixels under `whiteInImage` (pixels of the image).
    static CameraFrame frame(std::optional<PixelRect> whiteInImage = std::nullopt) {
        cv::Mat native(240 * nativeScale, 320 * nativeScale, CV_8UC4, cv::Scalar(60, 60, 60, 255));
        if (whiteInImage) {
            const cv::Rect white(static_cast<int>(whiteInImage->x * nativeScale),
                                 static_cast<int>(whiteInImage->y * nativeScale),
                                 static_cast<int>(whiteInImage->width * nativeScale),
                                 static_cast<int>(whiteInImage->height * nativeScale));
            native(white).setTo(cv::Scalar(255, 255, 255, 255));
        }
        return CameraFrame(7, Image::filled(320, 240, cv::Scalar(120, 120, 120, 255)),
                           std::make_shared<MatPixelBuffer>(native, PixelFormat::bgra32),
                           ContinuousInstant{std::chrono::seconds(3)});
    }

    FrameAnalysis analyze(const CameraFrame& f, std::optional<NormalizedRect> tracked = std::nullopt) {
        return analyzeFrame(f, tracked, pipeline, analyzer, [this] { return now; });
    }

    static FakeFaceAnalyzer::ScriptedFace face(const PixelRect& box) { return FakeFaceAnalyzer::face(normalized(box)); }

    std::shared_ptr<ScriptedEmbedder> embedder;
    FaceRecognitionPipeline pipeline;
    FakeRectangleFaceAnalyzer analyzer;
    Date now{800'000'000.5};
};

TEST_F(FrameAnalysisTest, NoFaceWhenDetectionFailsOrNoFaceQualifies) {
    const NormalizedRect narrowBox = normalized({100, 60, 60, 100});  // 0.1875 of the image wide
    const struct {
        std::string what;
        std::vector<FakeFaceAnalyzer::ScriptedFace> faces;
        bool failRectangles, failDetails;
        std::optional<NormalizedRect> tracked;
    } cases[] = {
        {"no face in the frame", {}, false, false, std::nullopt},
        {"the face request fails", {face(faceBox)}, true, false, std::nullopt},
        {"the landmark request fails", {face(faceBox)}, false, true, std::nullopt},
        {"only faces narrower than 0.21, one of them tracked", {FakeFaceAnalyzer::face(narrowBox)}, false, false,
         narrowBox},
    };
    for (const auto& c : cases) {
        analyzer.setFaces(c.faces);
        if (c.failRectangles) analyzer.queueDetectionFailure("no memory");
        if (c.failDetails) analyzer.queueAnalysisFailure("no memory");
        EXPECT_TRUE(analyze(frame(), c.tracked).isNoFace()) << c.what;
    }
    EXPECT_EQ(embedder->calls, 0);
    EXPECT_EQ(analyzer.rectangleCalls(), 0);
}

TEST_F(FrameAnalysisTest, FaceThatCannotBeRecognizedIsUnusableWithItsNormalizedBox) {
    // A face without landmarks lying wholly right of the image cannot be aligned.
    const NormalizedRect outside{1.2, 0.3, 0.25, 0.4};
    analyzer.setFaces({FakeFaceAnalyzer::face(outside)});
    const FrameAnalysis notAligned = analyze(frame());
    ASSERT_NE(notAligned.faceUnusable(), nullptr);
    EXPECT_EQ(notAligned.faceUnusable()->normalizedBoundingBox, outside);
    EXPECT_EQ(embedder->calls, 0);

    // A face that aligns but whose embedding fails.
    analyzer.setFaces({face(faceBox).withLandmarks(fivePoint().share())});
    embedder->fails = true;
    const FrameAnalysis notEmbedded = analyze(frame());
    ASSERT_NE(notEmbedded.faceUnusable(), nullptr);
    EXPECT_EQ(notEmbedded.faceUnusable()->normalizedBoundingBox, normalized(faceBox));
    EXPECT_EQ(embedder->calls, 1);

    // Neither goes on to the liveness probes.
    EXPECT_EQ(analyzer.rectangleCalls(), 0);
}

TEST_F(FrameAnalysisTest, RecognizedFaceCarriesItsResultLivenessFrameAndBrightness) {
    analyzer.setFaces({face(faceBox).withLandmarks(fivePoint().share()).withYaw(0.2f).withQuality(0.7f)});
    // A device rectangle over the left quarter of the face box (and 32 / 104 of the grown box).
    analyzer.setRectangles({{normalized({60, 20, 60, 200}), 0.9f}});

    const CameraFrame f = frame(glareCropRect(faceBox));
    const FrameAnalysis analysis = analyze(f);
    const FrameAnalysis::Recognized* recognized = analysis.recognized();
    ASSERT_NE(recognized, nullptr);

    EXPECT_EQ(recognized->result.embedding, (Embedding{0.6f, 0.8f, 0.0f}));
    EXPECT_EQ(recognized->result.alignmentTier, AlignmentTier::fivePoint);
    EXPECT_EQ(recognized->result.quality, 0.7f);
    EXPECT_EQ(recognized->result.face.normalizedBoundingBox, normalized(faceBox));
    EXPECT_EQ(embedder->lastSize, cv::Size(112, 112));

    const LivenessFrame& live = recognized->livenessFrame;
    EXPECT_EQ(live.timestamp, now);
    EXPECT_EQ(live.yaw, 0.2f);
    EXPECT_EQ(live.landmarks.size(), 13u);  // eyes 4 + 4, nose 2, lips 3; pupils are not among the ten regions
    ASSERT_TRUE(live.interocularDistance.has_value());
    EXPECT_NEAR(*live.interocularDistance, 30, 1e-9);
    ASSERT_TRUE(live.noseOffsetRatio.has_value());
    EXPECT_NEAR(*live.noseOffsetRatio, (144.0 - 141.0) / 30.0, 1e-9);  // from the pupils
    ASSERT_TRUE(live.leftEyeAspectRatio.has_value());
    EXPECT_NEAR(*live.leftEyeAspectRatio, 0.4, 1e-9);
    ASSERT_TRUE(live.rightEyeAspectRatio.has_value());
    EXPECT_NEAR(*live.rightEyeAspectRatio, 0.4, 1e-9);
    EXPECT_TRUE(live.hasReliableLandmarks);
    ASSERT_TRUE(live.deviceOverlapFraction.has_value());
    EXPECT_DOUBLE_EQ(*live.deviceOverlapFraction, 0.25);

    // The glare crop is the face box grown by 15 % a side, (88, 42, 104, 156),
    // cut from the camera's buffer at twice the size: all of it white and
    // nothing of the dark grey around it.
    ASSERT_TRUE(live.glare.has_value());
    EXPECT_EQ(live.glare->cropPixelWidth, 208);
    EXPECT_EQ(live.glare->specularFraction, 1.0f);

    // The brightness is measured on the analysed image with the ungrown box.
    ASSERT_TRUE(recognized->luma.has_value());
    EXPECT_EQ(recognized->luma, FrameLuma::sample(f.image(), recognized->result.face.boundingBox));
    EXPECT_FLOAT_EQ(recognized->luma->faceFraction, 40.0f * 60.0f / (160.0f * 120.0f));
    EXPECT_NEAR(recognized->luma->face, 120.0f, 1e-3);
}

TEST_F(FrameAnalysisTest, GlareCropIsTheFaceBoxGrownBy15PercentOnEverySide) {
    EXPECT_EQ(glareCropRect({100, 60, 80, 100}), (PixelRect{88, 45, 104, 130}));
    EXPECT_EQ(glareCropRect({180, 160, -80, -100}), (PixelRect{88, 45, 104, 130}));
}

TEST_F(FrameAnalysisTest, DeviceOverlapIsAbsentWithoutARectangle) {
    analyzer.setFaces({face(faceBox).withLandmarks(fivePoint().share())});
    const FrameAnalysis none = analyze(frame());
    ASSERT_NE(none.recognized(), nullptr);
    EXPECT_EQ(none.recognized()->livenessFrame.deviceOverlapFraction, std::nullopt);

    analyzer.setRectangles({{normalized({60, 20, 80, 200}), 0.9f}});
    analyzer.queueRectangleFailure("no memory");
    const FrameAnalysis failed = analyze(frame());
    ASSERT_NE(failed.recognized(), nullptr);
    EXPECT_EQ(failed.recognized()->livenessFrame.deviceOverlapFraction, std::nullopt);
    EXPECT_TRUE(failed.recognized()->livenessFrame.glare.has_value());
}

TEST_F(FrameAnalysisTest, GlareCropIsClippedAtTheImageBorderAndAbsentUnder8Pixels) {
    const struct {
        std::string what;
        double faceX;
        std::optional<double> cropWidth;  // pixels of the camera's buffer
    } cases[] = {
        {"inside", 100, 208},
        {"over the left edge", -80, (-80 + 80 + 12) * nativeScale},
        {"over the right edge", 250, (320 - (250 - 12)) * nativeScale},
        {"leaving 6 pixels of the buffer", -89, std::nullopt},
    };
    for (const auto& c : cases) {
        const PixelRect box{c.faceX, 60, 80, 120};
        // Five-point landmarks inside the image, so the face aligns wherever its box is.
        analyzer.setFaces({face(box).withLandmarks(fivePoint().share())});
        analyzer.setRectangles({{normalized({0, 0, 320, 240}), 0.9f}});
        const FrameAnalysis analysis = analyze(frame());
        ASSERT_NE(analysis.recognized(), nullptr) << c.what;
        const LivenessFrame& live = analysis.recognized()->livenessFrame;
        EXPECT_EQ(live.glare ? std::optional(live.glare->cropPixelWidth) : std::nullopt, c.cropWidth) << c.what;
        // The rest of the frame is analysed all the same.
        EXPECT_TRUE(live.hasReliableLandmarks) << c.what;
        EXPECT_EQ(live.landmarks.size(), 13u) << c.what;
        EXPECT_TRUE(live.deviceOverlapFraction.has_value()) << c.what;
    }
}

TEST_F(FrameAnalysisTest, LandmarkFeaturesFollowTheRegionsTheFaceHas) {
    const struct {
        std::string what;
        std::shared_ptr<const FaceLandmarks> landmarks;
        AlignmentTier tier;
        std::size_t points;
        std::optional<double> noseOffset;
        bool interocular, reliable;
    } cases[] = {
        {"pupils and eyes", fivePoint().share(), AlignmentTier::fivePoint, 13, (144.0 - 141.0) / 30.0, true, true},
        {"eyes without pupils", withoutPupils().share(), AlignmentTier::fivePoint, 13, (144.0 - 140.0) / 30.0, true,
         true},
        {"eyes only, aligned on two points", eyesOnly().share(), AlignmentTier::twoPoint, 8, std::nullopt, true,
         false},
        {"no landmarks", nullptr, AlignmentTier::paddedCrop, 0, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        analyzer.setFaces({face(faceBox).withLandmarks(c.landmarks).withYaw(-0.1f)});
        const FrameAnalysis analysis = analyze(frame());
        ASSERT_NE(analysis.recognized(), nullptr) << c.what;
        EXPECT_EQ(analysis.recognized()->result.alignmentTier, c.tier) << c.what;
        const LivenessFrame& live = analysis.recognized()->livenessFrame;
        EXPECT_EQ(live.landmarks.size(), c.points) << c.what;
        EXPECT_EQ(live.interocularDistance.has_value(), c.interocular) << c.what;
        EXPECT_EQ(live.leftEyeAspectRatio.has_value(), c.interocular) << c.what;
        EXPECT_EQ(live.rightEyeAspectRatio.has_value(), c.interocular) << c.what;
        EXPECT_EQ(live.noseOffsetRatio.has_value(), c.noseOffset.has_value()) << c.what;
        if (c.noseOffset && live.noseOffsetRatio) {
            EXPECT_NEAR(*live.noseOffsetRatio, *c.noseOffset, 1e-9) << c.what;
        }
        EXPECT_EQ(live.hasReliableLandmarks, c.reliable) << c.what;
        EXPECT_EQ(live.yaw, -0.1f) << c.what;
    }
}

TEST_F(FrameAnalysisTest, NoseOffsetNeedsAnEyeOnEachSide) {
    LandmarksBuilder oneEye(imageSize);
    oneEye.region(FaceLandmarkFeature::leftEye, {{150, 95}, {155, 93}, {160, 95}, {155, 97}});
    oneEye.region(FaceLandmarkFeature::nose, {{143, 110}, {145, 120}});
    analyzer.setFaces({face(faceBox).withLandmarks(oneEye.share())});
    const FrameAnalysis analysis = analyze(frame());
    ASSERT_NE(analysis.recognized(), nullptr);
    const LivenessFrame& live = analysis.recognized()->livenessFrame;
    EXPECT_EQ(live.interocularDistance, std::nullopt);
    EXPECT_EQ(live.noseOffsetRatio, std::nullopt);
    EXPECT_TRUE(live.leftEyeAspectRatio.has_value());
    EXPECT_EQ(live.rightEyeAspectRatio, std::nullopt);
    EXPECT_FALSE(live.hasReliableLandmarks);  // padded crop: not even two eyes to align on
}

TEST_F(FrameAnalysisTest, FollowsTheTrackedFaceAmongSeveralElseTheLargest) {
    const PixelRect large{20, 40, 120, 150};
    const PixelRect medium{200, 60, 80, 100};
    const PixelRect narrow{150, 100, 60, 60};  // 0.1875 of the image wide: never a candidate
    analyzer.setFaces({face(narrow), face(medium), face(large)});
    const struct {
        std::string what;
        std::optional<NormalizedRect> tracked;
        PixelRect chosen;
    } cases[] = {
        {"nothing tracked: the largest", std::nullopt, large},
        {"the medium face tracked", normalized({205, 65, 80, 100}), medium},
        {"the narrow face tracked: the nearest candidate", normalized(narrow), medium},
        {"tracked far from every candidate: the largest", NormalizedRect{0.4, 0.9, 0.2, 0.1}, large},
    };
    for (const auto& c : cases) {
        const FrameAnalysis analysis = analyze(frame(), c.tracked);
        ASSERT_NE(analysis.recognized(), nullptr) << c.what;
        EXPECT_EQ(analysis.recognized()->result.face.normalizedBoundingBox, normalized(c.chosen)) << c.what;
    }
}

}  // namespace
}  // namespace orvanta
