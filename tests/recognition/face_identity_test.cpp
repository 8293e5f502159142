// Equality of enrolled identities and their samples.
#include "recognition/face_identity.h"

#include <limits>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

FaceSample sample() { return FaceSample{{0.6f, 0.8f}, "front", Date{61.25}, 0.5f}; }

FaceIdentity identity() {
    return FaceIdentity{*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
                        "나",
                        {sample(), FaceSample{{1.0f, 0.0f}, std::nullopt, Date{62}, std::nullopt}},
                        "sface-2021dec",
                        128,
                        Date{60},
                        true};
}

TEST(FaceIdentityTest, EqualWhenEveryFieldIsEqual) {
    EXPECT_EQ(identity(), identity());
    EXPECT_EQ(sample(), sample());
}

TEST(FaceIdentityTest, AnyDifferentFieldMakesIdentitiesUnequal) {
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
        FaceIdentity changed = identity();
        change(changed);
        EXPECT_NE(changed, identity()) << field;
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
        FaceSample changed = sample();
        change(changed);
        EXPECT_NE(changed, sample()) << field;
    }
}

TEST(FaceIdentityTest, NonNumberEmbeddingValueMakesSamplesUnequal) {
    FaceSample a = sample();
    a.embedding[0] = std::numeric_limits<float>::quiet_NaN();
    const FaceSample b = a;
    EXPECT_NE(a, b);
}

TEST(FaceIdentityTest, NamesCompareByCanonicalEquivalence) {
    FaceIdentity precomposed = identity();
    precomposed.name = "\xEB\x82\x98";          // 나 as one syllable
    FaceIdentity decomposed = identity();
    decomposed.name = "\xE1\x84\x82\xE1\x85\xA1";  // ᄂ + ᅡ
    EXPECT_EQ(precomposed, decomposed);

    FaceSample accented = sample();
    accented.pose = "caf\xC3\xA9";  // é
    FaceSample combining = sample();
    combining.pose = "cafe\xCC\x81";  // e + combining acute
    EXPECT_EQ(accented, combining);
}

TEST(FaceIdentityTest, ListsAreEqualWhenPairwiseEqualInOrder) {
    FaceIdentity other = identity();
    other.id = Uuid();
    EXPECT_EQ((std::vector{identity(), other}), (std::vector{identity(), other}));
    EXPECT_NE((std::vector{identity(), other}), (std::vector{other, identity()}));
    EXPECT_NE((std::vector{identity(), other}), (std::vector{identity()}));
}

}  // namespace
}  // namespace orvanta
