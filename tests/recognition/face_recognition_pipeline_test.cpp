// Recognizing a detected face (alignment and embedding through a scripted
// runtime), ranking enrolled identities against a probe and the match rule,
// with scripted identities.
#include "recognition/face_recognition_pipeline.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "boxed_face.h"
#include "recognition/sface_embedder.h"
#include "support/fakes/fake_model_runtime.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// This NaN feeds the match-rule table, where every comparison involving it must fail.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// The id's bytes are the name's leading bytes with the rest zero. The same name therefore always
// gives an equal identity, which the centroid test relies on, and names that differ early give
// distinct ids. Every embedding becomes a sample with the same pose, date and quality.
FaceIdentity identityNamed(const std::string& name, std::vector<Embedding> embeddings,
                           const std::string& modelIdentifier = "sface-2021dec") {
    FaceIdentity identity;
    Uuid::Bytes bytes{};
    for (std::size_t i = 0; i < name.size() && i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(name[i]);
    identity.id = Uuid(bytes);
    identity.name = name;
    for (auto& embedding : embeddings) identity.samples.push_back({std::move(embedding), "front", Date{1}, 0.9f});
    identity.modelIdentifier = modelIdentifier;
    identity.embeddingDimension = 128;
    identity.createdAt = Date{0};
    return identity;
}

// This returns names in ranked order for ElementsAre checks.
std::vector<std::string> namesOf(const std::vector<ScoredIdentity>& ranked) {
    std::vector<std::string> names;
    for (const auto& entry : ranked) names.push_back(entry.identity.name);
    return names;
}

// This builds a 2-D unit vector. The cosine between unitAt(a) and unitAt(b) is cos(a - b), so
// unitAt(10) against unitAt(0) scores cos 10°.
Embedding unitAt(float degrees) {
    const float radians = degrees * static_cast<float>(M_PI) / 180.0f;
    return {std::cos(radians), std::sin(radians)};
}

class FaceRecognitionPipelineTest : public ::testing::Test {
protected:
    FaceRecognitionPipelineTest() {
        // The scripted runtime returns 128 ones under "embedding". The recognize test expects each
        // element back as 1/sqrt(128), which is the vector scaled to unit length.
        runtime.outputs = {{"embedding", std::vector<float>(128, 1.0f)}};
        pipeline = std::make_unique<FaceRecognitionPipeline>(std::make_shared<SFaceEmbedder>(runtime),
                                                             RecognitionModel::sface);
    }

    // This builds a ranked entry with chosen similarities directly, bypassing rank, so bestMatch
    // can be tested in isolation.
    static ScoredIdentity scored(const std::string& name, float centroid, float maxSample,
                                 const std::string& modelIdentifier = "sface-2021dec") {
        return {identityNamed(name, {{1, 0}}, modelIdentifier), centroid, maxSample};
    }

    // The runtime is declared before the pipeline, so it is constructed first and destroyed last.
    // Tests also read the predictions it recorded after recognition.
    testing::FakeModelRuntime runtime;
    std::unique_ptr<FaceRecognitionPipeline> pipeline;
};

TEST_F(FaceRecognitionPipelineTest, KeepsItsEmbedderAndModel) {
    EXPECT_EQ(pipeline->embedder().modelIdentifier(), "sface-2021dec");
    EXPECT_EQ(pipeline->primaryModel(), RecognitionModel::sface);
}

// A sharp face: its capture quality clears every gate.
DetectedFace sharpFaceWithBox(PixelRect box, cv::Size2d imageSize) {
    DetectedFace face = testing::faceWithBox(box, imageSize);
    // This quality is expected to come back unchanged as the result's quality.
    face.quality = 0.75f;
    return face;
}

// The box starts at x = 700, past the right edge of the 640-wide image, so alignment cannot
// succeed.
TEST_F(FaceRecognitionPipelineTest, FaceThatCannotBeAlignedFailsBeforeEmbedding) {
    const Image image = Image::filled(640, 480, cv::Scalar(90, 120, 150, 255));
    try {
        pipeline->recognize(sharpFaceWithBox({700, 100, 80, 80}, {640, 480}), image);
        ADD_FAILURE() << "recognized a face outside the image";
    } catch (const FaceRecognitionPipelineError& error) {
        EXPECT_EQ(error, FaceRecognitionPipelineError::alignmentFailed());
        // Equal errors hash equally, so this error value can serve as a key in hashed containers.
        EXPECT_EQ(std::hash<FaceRecognitionPipelineError>{}(error),
                  std::hash<FaceRecognitionPipelineError>{}(FaceRecognitionPipelineError::alignmentFailed()));
        EXPECT_STREQ(error.what(), "Could not align the detected face.");
    }
    // No prediction was recorded, so alignment fails before the model runtime is ever asked to
    // run.
    EXPECT_TRUE(runtime.predictions().empty());
}

TEST_F(FaceRecognitionPipelineTest, RecognizeEmbedsTheAlignedFace) {
    cv::Mat pixels(480, 640, CV_8UC4, cv::Scalar(90, 120, 150, 255));
    // The dark 100-pixel square surrounds the 80-pixel face box, so the aligned crop is not a
    // uniform image.
    pixels(cv::Rect(200, 150, 100, 100)).setTo(cv::Scalar(10, 20, 30, 255));
    const Image image = Image::fromMat(pixels);
    const DetectedFace face = sharpFaceWithBox({210, 160, 80, 80}, {640, 480});

    const FaceRecognitionResult result = pipeline->recognize(face, image);

    EXPECT_EQ(result.alignmentTier, AlignmentTier::paddedCrop) << "a face without landmarks";
    ASSERT_EQ(result.alignedImage.width(), 112);
    ASSERT_EQ(result.alignedImage.height(), 112);
    const auto predictions = runtime.predictions();
    ASSERT_EQ(predictions.size(), 1u);
    // An infinity-norm of 0 means the runtime received exactly the pixels of the returned aligned
    // image.
    EXPECT_EQ(cv::norm(predictions[0].pixels, result.alignedImage.mat(), cv::NORM_INF), 0.0);
    // The 128 ones have norm sqrt(128), so each normalised element is 1/sqrt(128).
    EXPECT_EQ(result.embedding, Embedding(128, 1.0f / std::sqrt(128.0f)));
    EXPECT_EQ(result.quality, 0.75f);
    EXPECT_EQ(result.face.boundingBox, face.boundingBox);
}

TEST_F(FaceRecognitionPipelineTest, EmbedderFailuresPassThroughUnchanged) {
    const Image image = Image::filled(640, 480, cv::Scalar(90, 120, 150, 255));
    const DetectedFace face = sharpFaceWithBox({210, 160, 80, 80}, {640, 480});

    // A runtime failure surfaces as the runtime's own error type, not wrapped by the pipeline.
    runtime.predictFailure = "forward failed";
    EXPECT_THROW(pipeline->recognize(face, image), ModelRuntimeError);

    runtime.predictFailure.reset();
    // The output is renamed from "embedding" to "features", so the embedder finds no output it
    // expects and reports unexpectedOutput.
    runtime.outputs = {{"features", std::vector<float>(128, 1.0f)}};
    try {
        pipeline->recognize(face, image);
        ADD_FAILURE() << "recognized without an embedding output";
    } catch (const FaceEmbedderError& error) {
        EXPECT_EQ(error.errorCase(), FaceEmbedderError::Case::unexpectedOutput);
    }
}

// Identities with no samples are dropped from the ranking, and an empty ranking yields no match.
TEST_F(FaceRecognitionPipelineTest, NothingToRankGivesNoMatch) {
    EXPECT_THAT(pipeline->rank({1, 0}, {}), IsEmpty());
    const auto ranked = pipeline->rank({1, 0}, {identityNamed("empty", {}), identityNamed("also empty", {})});
    EXPECT_THAT(ranked, IsEmpty());
    EXPECT_EQ(pipeline->bestMatch(ranked, 0.62f), std::nullopt);
}

// An identity is left out when its first sample is empty, even though its second sample is usable.
TEST_F(FaceRecognitionPipelineTest, IdentityWhoseFirstSampleIsEmptyIsLeftOut) {
    const auto ranked =
        pipeline->rank({1, 0}, {identityNamed("first empty", {{}, {1, 0}}), identityNamed("a", {{1, 0}})});
    EXPECT_THAT(namesOf(ranked), ElementsAre("a"));
}

// For "near", the unit samples at 10° and -20° average to a direction of -5°, giving cos 5° for
// the centroid; the closer sample at 10° gives cos 10° as the best. "middle" gets cos 45° and cos
// 40°, and "far" gets a best of cos 80°.
TEST_F(FaceRecognitionPipelineTest, RanksByCentroidSimilarityBestFirst) {
    const auto ranked = pipeline->rank(unitAt(0), {identityNamed("far", {unitAt(80), unitAt(90)}),
                                                   identityNamed("near", {unitAt(10), unitAt(-20)}),
                                                   identityNamed("middle", {unitAt(40), unitAt(50)})});

    ASSERT_THAT(namesOf(ranked), ElementsAre("near", "middle", "far"));
    EXPECT_NEAR(ranked[0].centroidSimilarity, std::cos(5.0 * M_PI / 180), 1e-6);
    EXPECT_NEAR(ranked[0].maxSampleSimilarity, std::cos(10.0 * M_PI / 180), 1e-6);
    EXPECT_NEAR(ranked[1].centroidSimilarity, std::cos(45.0 * M_PI / 180), 1e-6);
    EXPECT_NEAR(ranked[1].maxSampleSimilarity, std::cos(40.0 * M_PI / 180), 1e-6);
    EXPECT_NEAR(ranked[2].maxSampleSimilarity, std::cos(80.0 * M_PI / 180), 1e-6);
    EXPECT_EQ(ranked[0].identity, identityNamed("near", {unitAt(10), unitAt(-20)}));
}

// The centroid of "spread" lies at 50° (cos ≈ 0.64), while that of "tight" lies at 30° (cos ≈
// 0.87). So "tight" ranks first even though "spread" holds a perfect sample.
TEST_F(FaceRecognitionPipelineTest, BestSampleDoesNotChangeTheOrder) {
    // "spread" has one sample right on the probe but a centroid further away.
    const auto ranked = pipeline->rank(unitAt(0), {identityNamed("spread", {unitAt(0), unitAt(100)}),
                                                   identityNamed("tight", {unitAt(30), unitAt(30)})});
    ASSERT_THAT(namesOf(ranked), ElementsAre("tight", "spread"));
    EXPECT_FLOAT_EQ(ranked[1].maxSampleSimilarity, 1.0f);
    EXPECT_LT(ranked[1].centroidSimilarity, ranked[0].centroidSimilarity);
}

// The sample {5,0} scores 1 against {1,0}, so length is ignored. The centroid is sqrt(0.5) = cos
// 45°, the mean of the unit-length samples (0.5, 0.5); the raw mean (2.5, 1.5) would give about
// 0.86.
TEST_F(FaceRecognitionPipelineTest, SampleSimilarityIgnoresTheSampleLength) {
    const auto ranked = pipeline->rank({1, 0}, {identityNamed("long", {{5, 0}, {0, 3}})});
    ASSERT_EQ(ranked.size(), 1u);
    EXPECT_FLOAT_EQ(ranked[0].maxSampleSimilarity, 1.0f);
    EXPECT_NEAR(ranked[0].centroidSimilarity, std::sqrt(0.5f), 1e-6f);
}

// A length mismatch scores 0 for both similarities rather than dropping the identity.
TEST_F(FaceRecognitionPipelineTest, EmbeddingsOfAnotherLengthScoreZeroButAreRanked) {
    const auto ranked = pipeline->rank(Embedding(128, 0.5f), {identityNamed("short", {Embedding(64, 0.5f)})});
    ASSERT_EQ(ranked.size(), 1u);
    EXPECT_EQ(ranked[0].centroidSimilarity, 0.0f);
    EXPECT_EQ(ranked[0].maxSampleSimilarity, 0.0f);
}

// A zero probe scores every identity 0, and the given order is kept.
TEST_F(FaceRecognitionPipelineTest, ZeroProbeScoresEveryIdentityZero) {
    const auto ranked = pipeline->rank({0, 0}, {identityNamed("a", {{1, 0}}), identityNamed("b", {{0, 1}, {1, 1}})});
    ASSERT_EQ(ranked.size(), 2u);
    for (const auto& entry : ranked) {
        EXPECT_EQ(entry.centroidSimilarity, 0.0f);
        EXPECT_EQ(entry.maxSampleSimilarity, 0.0f);
    }
    EXPECT_THAT(namesOf(ranked), ElementsAre("a", "b"));
}

// "b", "a" and "c" all sit 20° from the probe and tie, so they keep their input order. "low", at
// 70°, comes last although it was given first.
TEST_F(FaceRecognitionPipelineTest, EqualCentroidSimilaritiesKeepTheGivenOrder) {
    const auto ranked = pipeline->rank(unitAt(0), {identityNamed("low", {unitAt(70)}),
                                                   identityNamed("b", {unitAt(20)}),
                                                   identityNamed("a", {unitAt(-20)}),
                                                   identityNamed("c", {unitAt(20)})});
    EXPECT_THAT(namesOf(ranked), ElementsAre("b", "a", "c", "low"));
}

// The NaN score sorts after the 0 score. Even a zero threshold does not let a NaN entry match.
TEST_F(FaceRecognitionPipelineTest, NonNumberSimilarityRanksLast) {
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite probe has no direction: its cosines are not numbers, except
    // against embeddings of another length, which score 0.
    const auto ranked = pipeline->rank({inf, 0}, {identityNamed("same length", {{1, 0}}),
                                                  identityNamed("other length", {{1, 0, 0}})});
    ASSERT_THAT(namesOf(ranked), ElementsAre("other length", "same length"));
    EXPECT_TRUE(std::isnan(ranked[1].centroidSimilarity));
    EXPECT_EQ(pipeline->bestMatch({ranked[1]}, 0.0f), std::nullopt);
}

struct MatchCase {
    const char* name;
    float centroid;
    float maxSample;
    float threshold;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class MatchRuleTest : public FaceRecognitionPipelineTest, public ::testing::WithParamInterface<MatchCase> {};

// A match needs both similarities to be at least the threshold. Any NaN makes a comparison false,
// and the "zero_threshold" case shows that equality passes.
TEST_P(MatchRuleTest, NeedsBothSimilaritiesAtOrAboveTheThreshold) {
    const auto& c = GetParam();
    const auto match = pipeline->bestMatch({scored("me", c.centroid, c.maxSample)}, c.threshold);
    EXPECT_EQ(match.has_value(), c.matches);
    if (match) {
        EXPECT_EQ(match->identity.name, "me");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchRuleTest,
                         ::testing::Values(MatchCase{"both_above", 0.80f, 0.90f, 0.62f, true},
                                           MatchCase{"both_equal", 0.62f, 0.62f, 0.62f, true},
                                           MatchCase{"best_sample_below", 0.70f, 0.60f, 0.62f, false},
                                           MatchCase{"centroid_below", 0.61f, 0.95f, 0.62f, false},
                                           MatchCase{"both_below", 0.30f, 0.40f, 0.62f, false},
                                           MatchCase{"centroid_not_a_number", notANumber, 0.95f, 0.62f, false},
                                           MatchCase{"sample_not_a_number", 0.95f, notANumber, 0.62f, false},
                                           MatchCase{"threshold_not_a_number", 0.95f, 0.95f, notANumber, false},
                                           MatchCase{"zero_threshold", 0.0f, 0.0f, 0.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the top entry is tried. "second" would pass on its own, but "first" fails on its best
// sample of 0.60 < 0.62, so there is no match.
TEST_F(FaceRecognitionPipelineTest, OnlyTheBestRankedEntryCanMatch) {
    const std::vector<ScoredIdentity> ranked = {scored("first", 0.70f, 0.60f), scored("second", 0.69f, 0.95f)};
    EXPECT_EQ(pipeline->bestMatch(ranked, 0.62f), std::nullopt);
}

// The identity's model must equal the embedder's model string exactly, letter case included. A top
// entry from another model blocks the match instead of falling through to "current".
TEST_F(FaceRecognitionPipelineTest, IdentityOfAnotherModelNeverMatches) {
    const std::vector<ScoredIdentity> ranked = {scored("old model", 0.99f, 0.99f, "sface-2021sep"),
                                                scored("current", 0.95f, 0.95f)};
    EXPECT_EQ(pipeline->bestMatch(ranked, 0.62f), std::nullopt);
    EXPECT_EQ(pipeline->bestMatch({scored("upper", 0.99f, 0.99f, "SFACE-2021DEC")}, 0.62f), std::nullopt);
    EXPECT_EQ(pipeline->bestMatch({scored("current", 0.95f, 0.95f)}, 0.62f)->identity.name, "current");
}

// The centroid of "me" lies near 2.3°, so both of its similarities clear 0.62. Its best sample, at
// 3°, scores cos 3° ≈ 0.9986, which is below 0.9999, so the stricter threshold finds no match.
TEST_F(FaceRecognitionPipelineTest, RankThenMatchPicksTheNearestIdentity) {
    const auto ranked = pipeline->rank(unitAt(0), {identityNamed("other", {unitAt(75), unitAt(85)}),
                                                   identityNamed("me", {unitAt(12), unitAt(-8), unitAt(3)})});
    const auto match = pipeline->bestMatch(ranked, 0.62f);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->identity.name, "me");
    EXPECT_EQ(pipeline->bestMatch(ranked, 0.9999f), std::nullopt);
}

}  // namespace
}  // namespace orvanta
