// Enrolled faces are secrets: a name or an embedding must not stay behind in
// memory that was handed back. This program replaces the global allocation
// functions so that every block freed while a test watches is searched for
// the bytes of a name or an embedding before it goes back to the C library.
// (It is not built for the sanitizer run, whose allocator it would replace.)
#include <gtest/gtest.h>
#include <malloc.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "recognition/face_identity.h"
#include "recognition/face_identity_json.h"

namespace {

// What freed blocks are searched for while `watching` is set.
struct Watch {
    std::array<std::string, 4> patterns;
    std::array<std::atomic<int>, 4> found{};
    std::atomic<bool> watching{false};
};
Watch watch;

void inspect(const void* block, std::size_t size) noexcept {
    if (!watch.watching || block == nullptr) return;
    for (std::size_t i = 0; i < watch.patterns.size(); ++i) {
        const std::string& pattern = watch.patterns[i];
        if (!pattern.empty() && memmem(block, size, pattern.data(), pattern.size()) != nullptr) ++watch.found[i];
    }
}

}  // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void operator delete(void* block) noexcept {
    if (block != nullptr) inspect(block, malloc_usable_size(block));
    std::free(block);
}
void operator delete(void* block, std::size_t size) noexcept {
    inspect(block, size);
    std::free(block);
}

namespace orvanta {
namespace {

template <class T>
std::string bytesOfValues(const std::vector<T>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// An embedding of values no other data in the test holds.
Embedding markedEmbedding(float base) {
    Embedding embedding(128);
    for (std::size_t i = 0; i < embedding.size(); ++i) embedding[i] = base + static_cast<float>(i) * 1e-4f;
    return embedding;
}

// Four neighbouring values of markedEmbedding(base), as bytes.
std::string embeddingSlice(float base) {
    const Embedding marked = markedEmbedding(base);
    return bytesOfValues(Embedding(marked.begin() + 60, marked.begin() + 64));
}

FaceIdentity identity(std::string name, float base) {
    Uuid::Bytes bytes{};
    bytes.fill(7);
    return FaceIdentity{Uuid::v4(bytes), std::move(name),
                        {FaceSample{markedEmbedding(base), "front", Date{1.5}, 0.75f}},
                        "sface-2021dec", 128, Date{2.5}, true};
}

class FaceDataWipeTest : public ::testing::Test {
protected:
    void TearDown() override { stop(); }
    void watchFor(std::size_t slot, std::string pattern) { watch.patterns[slot] = std::move(pattern); }
    void start() {
        for (auto& f : watch.found) f = 0;
        watch.watching = true;
    }
    void stop() { watch.watching = false; }
    int found(std::size_t slot) const { return watch.found[slot]; }
};

TEST_F(FaceDataWipeTest, DroppedIdentitiesLeaveNoNameOrEmbeddingBehind) {
    const std::string longName = "오르반 사용자 · 낮에 등록한 얼굴 (안경 없음)";  // on the heap
    const std::string shortName = "나비";                                       // inside the string
    auto identities = std::make_unique<std::vector<FaceIdentity>>();
    identities->push_back(identity(longName, 0.3125f));
    identities->push_back(identity(shortName, 0.6875f));
    // Copies and moves, as the store and recognition make them.
    std::vector<FaceIdentity> copies = *identities;
    FaceIdentity moved = std::move(copies[0]);
    copies[1] = moved;
    moved = std::move(copies[1]);
    FaceSample sample = (*identities)[1].samples[0];

    watchFor(0, longName);
    watchFor(1, shortName);
    watchFor(2, embeddingSlice(0.3125f));
    watchFor(3, embeddingSlice(0.6875f));
    start();
    identities.reset();
    copies.clear();
    copies.shrink_to_fit();
    moved = FaceIdentity{};
    sample = FaceSample{};
    stop();
    EXPECT_EQ(found(0), 0) << "a long name was left in freed memory";
    EXPECT_EQ(found(1), 0) << "a short name was left in freed memory";
    EXPECT_EQ(found(2), 0) << "an embedding was left in freed memory";
    EXPECT_EQ(found(3), 0) << "an embedding was left in freed memory";
}

// Decoding goes through a parsed JSON document; the embeddings it held (as
// doubles) and the decoded samples it made (as floats) are wiped too. (The
// parser's own copy of the text of the token it read last is out of reach.)
TEST_F(FaceDataWipeTest, DecodingLeavesNoEmbeddingBehind) {
    const std::string json = encodeFaceIdentities({identity("나", 0.3125f)});
    // The document holds each value as the double read from its text.
    const float value = markedEmbedding(0.3125f)[60];
    char text[32];
    const auto end = std::to_chars(std::begin(text), std::end(text), value).ptr;
    double asParsed = 0;
    std::from_chars(text, end, asParsed);
    ASSERT_NE(asParsed, static_cast<double>(value));  // a pattern of its own, not the float widened
    watchFor(0, std::string(reinterpret_cast<const char*>(&asParsed), sizeof asParsed));
    watchFor(1, embeddingSlice(0.3125f));
    watchFor(2, {});
    watchFor(3, {});

    start();
    std::vector<FaceIdentity> decoded = decodeFaceIdentities(json);
    decoded.clear();
    stop();
    EXPECT_EQ(found(0), 0) << "the parsed document left an embedding in freed memory";
    EXPECT_EQ(found(1), 0) << "a decoded embedding was left in freed memory";

    // Writing builds the same kind of document, holding the same doubles.
    const std::vector<FaceIdentity> identities{identity("나", 0.3125f)};
    start();
    std::string written = encodeFaceIdentities(identities);
    stop();
    EXPECT_EQ(written, json);
    EXPECT_EQ(found(0), 0) << "the written document left an embedding in freed memory";
}

}  // namespace
}  // namespace orvanta
