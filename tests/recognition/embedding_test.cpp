// l2Normalized, centroidEmbedding and cosineSimilarity on small vectors.
#include "recognition/embedding.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::IsEmpty;

// Each element is divided by the Euclidean length: {3, 4} has length 5, giving 0.6 and 0.8.
TEST(EmbeddingTest, L2NormalizedScalesToUnitLength) {
    EXPECT_THAT(l2Normalized({3, 4}), ElementsAre(0.6f, 0.8f));
    EXPECT_THAT(l2Normalized({0, -2, 0}), ElementsAre(0.0f, -1.0f, 0.0f));
}

// A zero-length vector is returned as it is, not divided by zero. A NaN makes the length NaN, and
// the input comes back unchanged too: the 1 is not scaled.
TEST(EmbeddingTest, L2NormalizedLeavesZeroEmptyAndNonNumberVectorsAlone) {
    EXPECT_THAT(l2Normalized({0, 0}), ElementsAre(0.0f, 0.0f));
    EXPECT_THAT(l2Normalized({}), IsEmpty());
    const Embedding withNan = l2Normalized({1, std::numeric_limits<float>::quiet_NaN()});
    ASSERT_EQ(withNan.size(), 2u);
    EXPECT_EQ(withNan[0], 1.0f);
    EXPECT_TRUE(std::isnan(withNan[1]));
}

// The first embedding sets the expected length, so an empty first one leaves nothing to average,
// even though {1, 0} follows.
TEST(EmbeddingTest, CentroidOfNothingIsNothing) {
    EXPECT_EQ(centroidEmbedding({}), std::nullopt);
    EXPECT_EQ(centroidEmbedding({{}, {1, 0}}), std::nullopt);
}

// Each input is normalised before averaging: {2, 0} becomes {1, 0} and {0, 5} becomes {0, 1}.
// Their mean {0.5, 0.5} normalises to 1/√2 in each element.
TEST(EmbeddingTest, CentroidIsTheNormalisedMeanOfUnitVectors) {
    const float half = 1.0f / std::sqrt(2.0f);
    EXPECT_THAT(*centroidEmbedding({{2, 0}, {0, 5}}), ElementsAre(FloatNear(half, 1e-6f), FloatNear(half, 1e-6f)));
}

TEST(EmbeddingTest, CentroidSkipsEmbeddingsOfAnotherLength) {
    EXPECT_THAT(*centroidEmbedding({{1, 0}, {1, 0, 0}}), ElementsAre(1.0f, 0.0f));
}

// The mean is the zero vector. Normalising leaves it alone, so the result is present but zero, not
// nullopt.
TEST(EmbeddingTest, CentroidOfOppositeVectorsIsTheZeroVector) {
    EXPECT_THAT(*centroidEmbedding({{1, 0}, {-1, 0}}), ElementsAre(0.0f, 0.0f));
}

struct CosineCase {
    const char* name;
    Embedding p;
    Embedding e;
    float expected;
};

// gtest prints each case by its name in failure messages.
void PrintTo(const CosineCase& c, std::ostream* os) { *os << c.name; }

class CosineSimilarityTest : public ::testing::TestWithParam<CosineCase> {};

TEST_P(CosineSimilarityTest, Computes) {
    const auto& c = GetParam();
    EXPECT_NEAR(cosineSimilarity(c.p, c.e), c.expected, 1e-6f);
}

// Cosine normalises its inputs itself: {3, 4} · {4, 3} = 24, and both lengths are 5, giving 24/25.
// Mismatched, empty or zero vectors give 0 instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CosineSimilarityTest,
    ::testing::Values(CosineCase{"same direction", {1, 2, 3}, {2, 4, 6}, 1.0f},
                      CosineCase{"opposite", {1, 0}, {-3, 0}, -1.0f},
                      CosineCase{"orthogonal", {1, 0}, {0, 1}, 0.0f},
                      CosineCase{"not normalised first", {3, 4}, {4, 3}, 24.0f / 25.0f},
                      CosineCase{"unequal lengths", {1, 0}, {1, 0, 0}, 0.0f},
                      CosineCase{"both empty", {}, {}, 0.0f},
                      CosineCase{"zero probe", {0, 0}, {1, 0}, 0.0f},
                      CosineCase{"zero embedding", {1, 0}, {0, 0}, 0.0f}),
    [](const auto& info) {
        // Test names allow no spaces, so "same direction" becomes "same_direction".
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

}  // namespace
}  // namespace orvanta
