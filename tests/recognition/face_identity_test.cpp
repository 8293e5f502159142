// Equality of enrolled identities and their samples.
#include "recognition/face_identity.h"

#include <limits>

#include <gtest/gtest.h>

#include "sample_identity.h"

namespace orvanta {
namespace {

using testing::frontSample;
using testing::sampleIdentity;

// Two identities built separately compare equal, so equality goes by field content.
TEST(FaceIdentityTest, EqualWhenEveryFieldIsEqual) {
    EXPECT_EQ(sampleIdentity(), sampleIdentity());
    EXPECT_EQ(frontSample(), frontSample());
}

TEST(FaceIdentityTest, AnyDifferentFieldMakesIdentitiesUnequal) {
    // Each entry changes exactly one field, and its label is streamed so a failing case names that
    // field. The createdAt change is only 0.001 seconds, which shows that dates compare exactly,
    // with no tolerance.
    const std::vector<std::pair<const char*, void (*)(FaceIdentity&)>> changes = {
        {"id", [](FaceIdentity& i) { i.id = Uuid(); }},
        {"name", [](FaceIdentity& i) { i.name = "나 · 낮"; }},
        {"sample count", [](FaceIdentity& i) { i.samples.pop_back(); }},
        {"sample order", [](FaceIdentity& i) { std::swap(i.samples[0], i.samples[1]); }},
        {"modelIdentifier", [](FaceIdentity& i) { i.modelIdentifier = "sface-2023"; }},
        {"embeddingDimension", [](FaceIdentity& i) { i.embeddingDimension = 512; }},
        {"createdAt", [](FaceIdentity& i) { i.createdAt = Date{60.001}; }},
        {"isEnabled", [](FaceIdentity& i) { i.isEnabled = false; }},
    };
    for (const auto& [field, change] : changes) {
        // A fresh copy is made for every change, so the changes never accumulate and each
        // inequality comes from one field alone.
        FaceIdentity changed = sampleIdentity();
        change(changed);
        EXPECT_NE(changed, sampleIdentity()) << field;
    }
}

TEST(FaceIdentityTest, AnyDifferentFieldMakesSamplesUnequal) {
    const std::vector<std::pair<const char*, void (*)(FaceSample&)>> changes = {
        {"embedding value", [](FaceSample& s) { s.embedding[1] = 0.80001f; }},
        {"embedding length", [](FaceSample& s) { s.embedding.push_back(0.0f); }},
        {"pose absent", [](FaceSample& s) { s.pose.reset(); }},
        {"pose text", [](FaceSample& s) { s.pose = "left"; }},
        {"capturedAt", [](FaceSample& s) { s.capturedAt = Date{61.5}; }},
        {"quality absent", [](FaceSample& s) { s.quality.reset(); }},
        {"quality value", [](FaceSample& s) { s.quality = 0.25f; }},
    };
    for (const auto& [field, change] : changes) {
        FaceSample changed = frontSample();
        change(changed);
        EXPECT_NE(changed, frontSample()) << field;
    }
}

// The sample is compared with its own copy and still found unequal, because the embedding elements
// compare as floats and a NaN is unequal to everything, itself included.
TEST(FaceIdentityTest, NonNumberEmbeddingValueMakesSamplesUnequal) {
    FaceSample a = frontSample();
    a.embedding[0] = std::numeric_limits<float>::quiet_NaN();
    const FaceSample b = a;
    EXPECT_NE(a, b);
}

// Names and poses compare by canonical equivalence, so different UTF-8 byte sequences for the same
// text compare equal.
TEST(FaceIdentityTest, NamesCompareByCanonicalEquivalence) {
    FaceIdentity precomposed = sampleIdentity();
    precomposed.name = "\xEB\x82\x98";          // 나 as one syllable
    FaceIdentity decomposed = sampleIdentity();
    decomposed.name = "\xE1\x84\x82\xE1\x85\xA1";  // ᄂ + ᅡ
    EXPECT_EQ(precomposed, decomposed);

    FaceSample accented = frontSample();
    accented.pose = "caf\xC3\xA9";  // é
    FaceSample combining = frontSample();
    combining.pose = "cafe\xCC\x81";  // e + combining acute
    EXPECT_EQ(accented, combining);
}

// Lists compare element by element, so both order and length matter. A default Uuid is enough to
// make the second identity differ from the sample.
TEST(FaceIdentityTest, ListsAreEqualWhenPairwiseEqualInOrder) {
    FaceIdentity other = sampleIdentity();
    other.id = Uuid();
    EXPECT_EQ((std::vector{sampleIdentity(), other}), (std::vector{sampleIdentity(), other}));
    EXPECT_NE((std::vector{sampleIdentity(), other}), (std::vector{other, sampleIdentity()}));
    EXPECT_NE((std::vector{sampleIdentity(), other}), (std::vector{sampleIdentity()}));
}

}  // namespace
}  // namespace orvanta
