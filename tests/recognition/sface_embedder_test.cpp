// SFaceEmbedder through the real OpenCV runtime on small generated models, and
// through the fake runtime for the failures the real one cannot show.
#include "recognition/sface_embedder.h"

#include <cmath>
#include <optional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "embedder_test_models.h"
#include "platform/linux/model/opencv_model_runtime.h"
#include "support/fakes/fake_app_paths.h"
#include "support/fakes/fake_model_runtime.h"

namespace orvanta {
namespace {

using ::testing::ElementsAreArray;
using ::testing::Each;
using ::testing::FloatEq;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::embedderTestModel;
using testing::FakeAppPaths;
using testing::FakeModelRuntime;

// A 112 × 112 opaque image whose three colour channels differ everywhere.
Image patterned(int seed = 0) {
    // Four channels with full alpha; each colour channel follows a different formula of x and y,
    // so a swapped or dropped channel changes the embedding.
    cv::Mat pixels(112, 112, CV_8UC4);
    for (int y = 0; y < pixels.rows; ++y) {
        for (int x = 0; x < pixels.cols; ++x) {
            // The seed shifts all three channels, so different seeds give different faces of the
            // same pattern.
            pixels.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uchar>((x * 2 + y + seed) % 256),
                                                   static_cast<uchar>((x + y * 3 + 40 + seed) % 256),
                                                   static_cast<uchar>((x * 5 + y * 7 + 90 + seed) % 256), 255);
        }
    }
    return Image::fromMat(pixels);
}

// The real OpenCV runtime, finding one of the generated models as the recognition model.
struct RealRuntime {
    // Points the recognition model resource at the generated model named by modelCase.
    explicit RealRuntime(const std::string& modelCase) {
        paths.resources["models/SFace.onnx"] = embedderTestModel(modelCase);
    }
    // Lets a RealRuntime be passed wherever the embedder takes a ModelRuntime reference.
    operator ModelRuntime&() { return runtime; }

    FakeAppPaths paths;
    // Declared after paths so that paths is built first; the runtime is constructed with a
    // reference to it.
    OpenCvModelRuntime runtime{paths};
};

// Runs the action and returns the FaceEmbedderError it throws; any other exception type passes
// through to the test.
template <class F>
FaceEmbedderError embedderErrorFrom(F&& action) {
    try {
        action();
    } catch (const FaceEmbedderError& error) {
        return error;
    }
    // When nothing was thrown the test is marked failed, and an error value is still returned so
    // the caller's checks can run; a failed test is reported even where the returned case would
    // match.
    ADD_FAILURE() << "expected a FaceEmbedderError";
    return FaceEmbedderError::pixelBufferCreationFailed();
}

float lengthOf(const Embedding& v) {
    float sum = 0;
    for (float x : v) sum += x * x;
    return std::sqrt(sum);
}

TEST(SFaceEmbedderTest, DescribesItself) {
    RealRuntime runtime("linear");
    const SFaceEmbedder embedder(runtime);
    EXPECT_EQ(embedder.name(), "SFace (OpenCV)");
    EXPECT_EQ(embedder.modelIdentifier(), "sface-2021dec");
    EXPECT_EQ(embedder.embeddingDimension(), 128);
    EXPECT_TRUE(embedder.requiresAlignment());
}

// The reference output is computed from the same pixels in double and divided by its own length,
// so each component must equal the embedder's within 1e-5.
TEST(SFaceEmbedderTest, FeedsRawRgbPlanesAndReturnsTheOutputAtUnitLength) {
    RealRuntime runtime("linear");
    const SFaceEmbedder embedder(runtime);
    const Image face = patterned();

    const Embedding embedding = embedder.embed(face);

    const std::vector<double> raw = testing::linearModelOutput(face.mat());
    double norm = 0;
    for (double x : raw) norm += x * x;
    norm = std::sqrt(norm);
    ASSERT_EQ(embedding.size(), 128u);
    for (std::size_t i = 0; i < raw.size(); ++i) EXPECT_NEAR(embedding[i], raw[i] / norm, 1e-5) << "index " << i;
    EXPECT_NEAR(lengthOf(embedding), 1.0f, 1e-6);
}

// The embedder is built inside the inner block, and its runtime and paths are destroyed before it
// embeds; its output must still equal that of an embedder whose runtime is alive.
TEST(SFaceEmbedderTest, TheRuntimeNeedsToLiveOnlyThroughConstruction) {
    std::optional<SFaceEmbedder> embedder;
    {
        RealRuntime runtime("linear");
        embedder.emplace(runtime);
    }  // the runtime and the paths it found the model through are gone
    RealRuntime alive("linear");
    const SFaceEmbedder reference(alive);
    const Image face = patterned();
    const Embedding embedding = embedder->embed(face);
    EXPECT_EQ(embedding.size(), 128u);
    EXPECT_EQ(embedding, reference.embed(face));
}

// With no resources the runtime cannot find the model, and the embedder turns this into
// modelLoadFailed with the runtime's reason after its own prefix.
TEST(SFaceEmbedderTest, MissingModelResourceFailsConstruction) {
    FakeAppPaths emptyResources;
    OpenCvModelRuntime runtime(emptyResources);
    const auto error = embedderErrorFrom([&] { SFaceEmbedder embedder(runtime); });
    EXPECT_EQ(error.errorCase(), FaceEmbedderError::Case::modelLoadFailed);
    EXPECT_STREQ(error.what(),
                 "얼굴 인식 모델을 불러오지 못했습니다: models/SFace.onnx not found in the app resources");
}

// The generated file is not ONNX, so OpenCV's parse error appears in the message after the "SFace:
// " prefix.
TEST(SFaceEmbedderTest, UnreadableModelFailsConstructionWithTheRuntimeReason) {
    RealRuntime runtime("not_a_model");
    const auto error = embedderErrorFrom([&] { SFaceEmbedder embedder(runtime); });
    EXPECT_EQ(error.errorCase(), FaceEmbedderError::Case::modelLoadFailed);
    EXPECT_THAT(error.what(), StartsWith("얼굴 인식 모델을 불러오지 못했습니다: SFace: "));
    EXPECT_THAT(error.what(), HasSubstr("Failed to parse ONNX model"));
}

// The fake runtime's load failure text is passed through unchanged after the same prefix.
TEST(SFaceEmbedderTest, LoadFailureDescribesTheRuntimeError) {
    FakeModelRuntime runtime;
    runtime.loadFailure = "unsupported operator";
    const auto error = embedderErrorFrom([&] { SFaceEmbedder embedder(runtime); });
    EXPECT_EQ(error.errorCase(), FaceEmbedderError::Case::modelLoadFailed);
    EXPECT_STREQ(error.what(), "얼굴 인식 모델을 불러오지 못했습니다: SFace: unsupported operator");
}

TEST(SFaceEmbedderTest, WrongInputSizeFailsBeforeTheModelRuns) {
    FakeModelRuntime runtime;
    runtime.outputs = {{"embedding", std::vector<float>(128, 1.0f)}};
    const SFaceEmbedder embedder(runtime);

    // A face one row or column short of 112 × 112 is rejected.
    const auto error = embedderErrorFrom([&] { embedder.embed(Image::filled(112, 111, cv::Scalar(1, 2, 3, 255))); });

    EXPECT_EQ(error.errorCase(), FaceEmbedderError::Case::unexpectedInputSize);
    EXPECT_STREQ(error.what(), "정렬된 얼굴 크기가 112×111 인데 112×112 이어야 합니다.");
    // No prediction was recorded, so the size check runs before the model.
    EXPECT_TRUE(runtime.predictions().empty());
}

// The generated model returns 127 values, and any length other than 128 is refused.
TEST(SFaceEmbedderTest, OutputOfAnotherLengthFails) {
    RealRuntime runtime("short_output");
    const SFaceEmbedder embedder(runtime);
    const auto error = embedderErrorFrom([&] { embedder.embed(patterned()); });
    EXPECT_EQ(error.errorCase(), FaceEmbedderError::Case::unexpectedOutput);
    EXPECT_STREQ(error.what(), "얼굴 인식 모델 출력이 예상과 다릅니다: expected 128 floats, got 127");
}

TEST(SFaceEmbedderTest, ModelWithoutAnEmbeddingOutputFails) {
    RealRuntime runtime("no_embedding");
    const SFaceEmbedder embedder(runtime);
    const auto error = embedderErrorFrom([&] { embedder.embed(patterned()); });
    EXPECT_EQ(error.errorCase(), FaceEmbedderError::Case::unexpectedOutput);
    EXPECT_STREQ(error.what(), "얼굴 인식 모델 출력이 예상과 다릅니다: no 'embedding' output");
}

// An all-zero output cannot be scaled to unit length; the expected result is 128 zeros rather than
// an error.
TEST(SFaceEmbedderTest, AllZeroOutputIsReturnedAsZeros) {
    RealRuntime runtime("zeros");
    const SFaceEmbedder embedder(runtime);
    const Embedding embedding = embedder.embed(patterned());
    ASSERT_EQ(embedding.size(), 128u);
    EXPECT_THAT(embedding, Each(FloatEq(0.0f)));
}

// The model expects a differently named input, so prediction fails inside the runtime, and its
// ModelRuntimeError reaches the caller without being wrapped.
TEST(SFaceEmbedderTest, FailingPredictionIsPassedOnAsTheRuntimeError) {
    RealRuntime runtime("other_input");
    const SFaceEmbedder embedder(runtime);
    EXPECT_THROW(embedder.embed(patterned()), ModelRuntimeError);
}

// Checks that embedding a face after another face on the same embedder gives the same result as a
// new embedder, so no pixels of the earlier face show through where the new one is transparent.
TEST(SFaceEmbedderTest, TransparentPixelsDoNotShowThePreviousFace) {
    RealRuntime runtime("linear");
    const SFaceEmbedder reused(runtime);
    const SFaceEmbedder fresh(runtime);
    // An aligned face near the frame's edge: its left half is transparent black.
    cv::Mat halfPixels = patterned(17).mat().clone();
    // Zeroes all four channels of the left 56 columns, alpha included.
    halfPixels(cv::Rect(0, 0, 56, 112)).setTo(cv::Scalar::all(0));
    const Image half = Image::fromMat(halfPixels);

    // A bright opaque face embedded first, so any of its pixels left behind would change the next
    // embedding.
    reused.embed(Image::filled(112, 112, cv::Scalar(250, 240, 230, 255)));
    const Embedding afterBrightFace = reused.embed(half);

    EXPECT_THAT(afterBrightFace, ElementsAreArray(fresh.embed(half)));
}

// Each expected embedding is computed on one thread before the threads start.
TEST(SFaceEmbedderTest, EmbedsFromManyThreadsAtOnce) {
    RealRuntime runtime("linear");
    const SFaceEmbedder embedder(runtime);
    std::vector<Image> faces;
    std::vector<Embedding> expected;
    for (int i = 0; i < 4; ++i) {
        faces.push_back(patterned(i * 31));
        expected.push_back(embedder.embed(faces.back()));
    }

    // Each thread writes only its own vector in results, so the threads share only the embedder
    // and the read-only faces.
    std::vector<std::vector<Embedding>> results(6);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            // Index (t + round) % 4 staggers the faces, so different threads embed different faces
            // at the same moment.
            for (int round = 0; round < 20; ++round) results[t].push_back(embedder.embed(faces[(t + round) % 4]));
        });
    }
    for (auto& thread : threads) thread.join();

    for (std::size_t t = 0; t < results.size(); ++t) {
        for (std::size_t round = 0; round < results[t].size(); ++round) {
            EXPECT_THAT(results[t][round], ElementsAreArray(expected[(t + round) % 4])) << "thread " << t;
        }
    }
}

// When the runtime has no input pool the embedder fails at construction, not at the first
// embedding.
TEST(SFaceEmbedderTest, MissingInputPoolFailsConstruction) {
    FakeModelRuntime runtime;
    runtime.poolUnavailable = true;
    const auto error = embedderErrorFrom([&] { SFaceEmbedder embedder(runtime); });
    EXPECT_EQ(error.errorCase(), FaceEmbedderError::Case::pixelBufferCreationFailed);
    EXPECT_STREQ(error.what(), "얼굴 인식 입력 버퍼를 만들지 못했습니다.");
}

// A pool that gives no buffer fails the embedding with the same error case, before any prediction
// runs.
TEST(SFaceEmbedderTest, PoolWithoutABufferFailsTheEmbedding) {
    FakeModelRuntime runtime;
    runtime.takeFails = true;
    const SFaceEmbedder embedder(runtime);
    const auto error = embedderErrorFrom([&] { embedder.embed(patterned()); });
    EXPECT_EQ(error.errorCase(), FaceEmbedderError::Case::pixelBufferCreationFailed);
    EXPECT_TRUE(runtime.predictions().empty());
}

TEST(SFaceEmbedderTest, AsksForTheModelResourceAndFeedsTheAlignedFaceAsInputImage) {
    FakeModelRuntime runtime;
    // The model is looked up under the resource folder, as the loaded path below shows.
    runtime.resourceFolder = "/opt/orvanta";
    runtime.outputs = {{"embedding", std::vector<float>(128, 2.0f)}, {"other", {1.0f}}};
    const SFaceEmbedder embedder(runtime);
    const Image face = patterned(5);

    const Embedding embedding = embedder.embed(face);

    EXPECT_THAT(runtime.loadedFiles(), ElementsAreArray({std::filesystem::path("/opt/orvanta/models/SFace.onnx")}));
    const auto predictions = runtime.predictions();
    ASSERT_EQ(predictions.size(), 1u);
    EXPECT_EQ(predictions[0].inputName, "input_image");
    // NORM_INF of zero means every pixel handed to the model equals the aligned face's pixel.
    EXPECT_EQ(cv::norm(predictions[0].pixels, face.mat(), cv::NORM_INF), 0.0);
    // 128 outputs of 2.0 have length 2 × √128, about 22.6, so each component becomes 1/√128, about
    // 0.0884; the extra "other" output is ignored.
    EXPECT_THAT(embedding, Each(FloatEq(1.0f / std::sqrt(128.0f))));
}

}  // namespace
}  // namespace orvanta
