// The JSON form of enrolled identities: exact output, round trips, and the
// reading rules on a hand-written file and on broken documents.
#include "recognition/face_identity_json.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sample_identity.h"

namespace orvanta {
namespace {

using testing::sampleIdentity;

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(ORVANTA_RECOGNITION_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

float fromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The comparison is against the whole string, so several things are fixed at once: the key order,
// the absence of whitespace, the upper-case id, and the lack of "pose" and "quality" keys on the
// second sample, whose optionals are empty. Whole numbers such as 62 and 1 are also written with
// no fractional part.
TEST(FaceIdentityJsonTest, WritesCompactJsonWithUpperCaseIdAndWithoutAbsentOptionals) {
    EXPECT_EQ(encodeFaceIdentities({sampleIdentity()}),
              R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"나","samples":[)"
              R"({"embedding":[0.6,0.8],"pose":"front","capturedAt":61.25,"quality":0.5},)"
              R"({"embedding":[1,0],"capturedAt":62}],)"
              R"("modelIdentifier":"sface-2021dec","embeddingDimension":128,"createdAt":60,"isEnabled":true}])");
}

TEST(FaceIdentityJsonTest, WholeNumbersAreWrittenWithoutAFraction) {
    // One minute after the reference date is 60; an hour before it is -3600.
    FaceIdentity early = sampleIdentity();
    // Negative whole seconds must also be written without a fraction; the date is written as
    // -3600, not as -3600.0.
    early.createdAt = Date{-3600};
    // This sample has no pose, so its written object starts at "embedding" and carries no "pose"
    // key. Its quality of 1.0 is written as 1.
    early.samples = {FaceSample{{-1.0f, 0.0f, 0.25f}, std::nullopt, Date{60}, 1.0f}};
    const std::string written = encodeFaceIdentities({early});
    EXPECT_THAT(written, HasSubstr(R"("createdAt":-3600,)"));
    EXPECT_THAT(written, HasSubstr(R"({"embedding":[-1,0,0.25],"capturedAt":60,"quality":1})"));
    // Reading the written text back gives an equal identity, so the fraction-free numbers and the
    // missing pose key decode to the same values.
    EXPECT_EQ(decodeFaceIdentities(written), std::vector{early});
}

// An empty list writes as "[]". Reading tolerates whitespace inside and around the brackets.
TEST(FaceIdentityJsonTest, EmptyListIsAnEmptyArray) {
    EXPECT_EQ(encodeFaceIdentities({}), "[]");
    EXPECT_TRUE(decodeFaceIdentities("[]").empty());
    EXPECT_TRUE(decodeFaceIdentities(" [ ] \n").empty());
}

// The fixture holds three entries. Each one checks a different reading rule: a fully populated
// entry, a disabled entry with a fractional negative date and no samples, and an entry whose
// isEnabled is null.
TEST(FaceIdentityJsonTest, ReadsAHandWrittenFile) {
    const auto identities = decodeFaceIdentities(fixture("face_identities.json"));
    ASSERT_EQ(identities.size(), 3u);

    const FaceIdentity& mine = identities[0];
    EXPECT_EQ(mine.id.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(mine.name, "나");
    EXPECT_EQ(mine.modelIdentifier, "sface-2021dec");
    EXPECT_EQ(mine.embeddingDimension, 128);
    EXPECT_EQ(mine.createdAt.secondsSinceReference, 60.0);
    EXPECT_TRUE(mine.isEnabled) << "a missing isEnabled reads as enabled";
    ASSERT_EQ(mine.samples.size(), 2u);
    EXPECT_THAT(mine.samples[0].embedding, ElementsAre(0.6f, 0.8f));
    EXPECT_EQ(mine.samples[0].pose, "front");
    EXPECT_EQ(mine.samples[0].capturedAt.secondsSinceReference, 61.25);
    EXPECT_EQ(mine.samples[0].quality, 0.5f);
    EXPECT_EQ(mine.samples[1].pose, std::nullopt);
    EXPECT_EQ(mine.samples[1].quality, std::nullopt);
    // The first fixture entry must equal the shared sample identity, which ties the hand-written
    // file to the helper used by the other tests.
    EXPECT_EQ(mine, sampleIdentity());

    const FaceIdentity& night = identities[1];
    EXPECT_EQ(night.name, "나 · 밤");
    EXPECT_FALSE(night.isEnabled);
    EXPECT_EQ(night.embeddingDimension, 128);
    // A negative date with a fractional part, -3600.5, is read exactly as a double.
    EXPECT_EQ(night.createdAt.secondsSinceReference, -3600.5);
    EXPECT_TRUE(night.samples.empty());

    const FaceIdentity& old = identities[2];
    EXPECT_TRUE(old.isEnabled) << "a null isEnabled reads as enabled";
    EXPECT_EQ(old.modelIdentifier, "arcface-r50");
    // A number written in exponent form reads as the plain double 7.5e8.
    EXPECT_EQ(old.createdAt.secondsSinceReference, 7.5e8);
    ASSERT_EQ(old.samples.size(), 1u);
    EXPECT_THAT(old.samples[0].embedding, ElementsAre(0.6f, -0.8f));
    EXPECT_EQ(old.samples[0].pose, std::nullopt);
    EXPECT_EQ(old.samples[0].quality, std::nullopt);
    EXPECT_EQ(old.samples[0].capturedAt.secondsSinceReference, 150.0);
}

// This is a second round trip that starts from the hand-written file, so every reading default
// must survive writing and reading again.
TEST(FaceIdentityJsonTest, DecodeEncodeDecodeGivesEqualIdentities) {
    const auto first = decodeFaceIdentities(fixture("face_identities.json"));
    const std::string written = encodeFaceIdentities(first);
    EXPECT_EQ(decodeFaceIdentities(written), first);
    EXPECT_THAT(written, HasSubstr(R"("id":"1B2C3D4E-5F60-4718-9A2B-3C4D5E6F7A8B")"));
    // The third entry's null isEnabled was read as true, and it is written back as an explicit
    // true.
    EXPECT_THAT(written, HasSubstr(R"("isEnabled":true)"));
    // No "note" text appears in the output, so any such text the fixture carries is not kept
    // through decoding.
    EXPECT_THAT(written, ::testing::Not(HasSubstr("note")));
    // Absent optionals are left out rather than written as null, so no null survives the round
    // trip.
    EXPECT_THAT(written, ::testing::Not(HasSubstr("null")));
}

// Each value stresses a different part of shortest-decimal formatting: negative zero, the extreme
// finite magnitudes, the smallest normal and smallest denormal float, and the float just above 1.
TEST(FaceIdentityJsonTest, FloatsAndDatesReadBackToTheSameBits) {
    const std::vector<float> values = {
        0.1f,
        -0.0f,
        1.0f / 3.0f,
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(),
        std::nextafter(1.0f, 2.0f),
        // Its shortest decimal, read as a double and narrowed, lands on a neighbour.
        fromBits(0x15AE43FDu),
        fromBits(0x95AE43FDu),
    };
    FaceIdentity written = sampleIdentity();
    // The same awkward bit pattern is also placed in the optional quality field. This checks that
    // optional floats take the same exact path as embedding elements.
    written.samples = {FaceSample{values, "front", Date{1.0 / 3.0}, fromBits(0x15AE43FDu)}};
    // This date carries more decimal digits than a double holds, so only the double nearest to the
    // literal has to come back.
    written.createdAt = Date{-978307200.123456789};

    const auto read = decodeFaceIdentities(encodeFaceIdentities({written}));

    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].samples.size(), 1u);
    const auto& embedding = read[0].samples[0].embedding;
    ASSERT_EQ(embedding.size(), values.size());
    // The comparison is by bits, so -0.0 must not come back as +0.0, which float equality would
    // accept. The index is streamed so a failure names the element.
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(bitsOf(embedding[i]), bitsOf(values[i])) << i;
    EXPECT_EQ(bitsOf(*read[0].samples[0].quality), 0x15AE43FDu);
    EXPECT_EQ(read[0].samples[0].capturedAt.secondsSinceReference, 1.0 / 3.0);
    EXPECT_EQ(read[0].createdAt.secondsSinceReference, -978307200.123456789);
}

// JSON has no token for NaN or infinity. Each case makes exactly one value non-finite: an
// embedding element, a quality, a capture date or a creation date.
TEST(FaceIdentityJsonTest, NonFiniteValuesCannotBeWritten) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<FaceIdentity> cases;
    cases.push_back(sampleIdentity());
    cases.back().samples[0].embedding[1] = nan;
    cases.push_back(sampleIdentity());
    cases.back().samples[1].embedding[0] = -inf;
    cases.push_back(sampleIdentity());
    cases.back().samples[0].quality = inf;
    cases.push_back(sampleIdentity());
    cases.back().samples[0].capturedAt = Date{std::numeric_limits<double>::quiet_NaN()};
    cases.push_back(sampleIdentity());
    cases.back().createdAt = Date{std::numeric_limits<double>::infinity()};
    // Each case is encoded on its own, so a throw can only come from that case's single non-finite
    // value.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_THROW(encodeFaceIdentities({cases[i]}), FaceIdentityEncodingError) << "case " << i;
    }
}

// The name is set to bytes that are not valid UTF-8, and writing it must throw an encoding error
// rather than produce a document.
TEST(FaceIdentityJsonTest, TextThatIsNotUtf8CannotBeWritten) {
    FaceIdentity broken = sampleIdentity();
    broken.name = "\xFF\xFE";
    EXPECT_THROW(encodeFaceIdentities({broken}), FaceIdentityEncodingError);
}

// This struct describes one malformed document. The name becomes the test-name suffix and the
// printed label, and the problem is matched as a substring of the error text.
struct BrokenDocument {
    const char* name;
    std::string json;
    const char* problem;  // part of the error's description
};

// gtest calls this overload when printing a parameter, so failure messages show the short case
// name instead of the raw JSON.
void PrintTo(const BrokenDocument& c, std::ostream* os) { *os << c.name; }

// One valid identity, with `replace` put in place of the text `find`.
std::string validWith(const std::string& find, const std::string& replace) {
    // This is the one valid document the broken cases derive from. It has a single sample, whose
    // "pose" and "quality" keys give the edits something to target.
    std::string json =
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"나","samples":[)"
        R"({"embedding":[0.6,0.8],"pose":"front","capturedAt":61.25,"quality":0.5}],)"
        R"("modelIdentifier":"sface-2021dec","embeddingDimension":128,"createdAt":60,"isEnabled":true}])";
    // Only the first occurrence of the search text is replaced. An empty search text is found at
    // position 0, so validWith("", "") returns the document unchanged.
    const auto at = json.find(find);
    // If the search text is not in the document, this throws, so a mistyped case fails when the
    // suite is set up instead of quietly testing the valid document.
    if (at == std::string::npos) throw std::logic_error("no " + find + " in the valid document");
    return json.replace(at, find.size(), replace);
}

class BrokenDocumentTest : public ::testing::TestWithParam<BrokenDocument> {};

TEST_P(BrokenDocumentTest, FailsTheWholeArray) {
    const auto& c = GetParam();
    // Sanity: the document is valid before the change.
    ASSERT_EQ(decodeFaceIdentities(validWith("", "")).size(), 1u);
    // If decoding returns at all, the case fails. Only FaceIdentityDecodingError is caught, so any
    // other exception type escapes and also fails the test.
    try {
        decodeFaceIdentities(c.json);
        ADD_FAILURE() << "decoded " << c.json;
    } catch (const FaceIdentityDecodingError& error) {
        // The expected problem is matched as a substring, so the message may carry extra context.
        // Paths such as "[0].samples[0].embedding[1]" locate the faulty value by index.
        EXPECT_THAT(error.what(), HasSubstr(c.problem));
    }
}

// The cases show that a string "128" is not coerced to an integer, and that 1e39 is rejected
// because it exceeds the float range rather than being read as infinity. In the last case,
// substr(1, size - 2) strips the outer brackets from the valid document and appends "{}" as entry
// 1; the whole array still fails even though entry 0 is valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenDocumentTest,
    ::testing::Values(
        BrokenDocument{"missing_dimension", validWith(R"("embeddingDimension":128,)", ""),
                       "[0].embeddingDimension: required key is missing"},
        BrokenDocument{"null_name", validWith(R"("name":"나")", R"("name":null)"), "[0].name: required value is null"},
        BrokenDocument{"fractional_dimension",
                       validWith(R"("embeddingDimension":128)", R"("embeddingDimension":128.5)"),
                       "[0].embeddingDimension: expected an integer"},
        BrokenDocument{"dimension_as_text", validWith(R"("embeddingDimension":128)", R"("embeddingDimension":"128")"),
                       "expected an integer"},
        BrokenDocument{"invalid_uuid", validWith("E621E1F8-C36C", "E621E1F8_C36C"), "[0].id: not a UUID"},
        BrokenDocument{"id_as_number", validWith(R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")", "7"),
                       "[0].id: expected a string"},
        BrokenDocument{"enabled_as_text", validWith(R"("isEnabled":true)", R"("isEnabled":"yes")"),
                       "[0].isEnabled: expected true or false"},
        BrokenDocument{"pose_as_number", validWith(R"("pose":"front")", R"("pose":1)"),
                       "[0].samples[0].pose: expected a string"},
        BrokenDocument{"embedding_with_text", validWith("[0.6,0.8]", R"([0.6,"0.8"])"),
                       "[0].samples[0].embedding[1]: expected a number"},
        BrokenDocument{"embedding_with_null", validWith("[0.6,0.8]", "[0.6,null]"),
                       "[0].samples[0].embedding[1]: expected a number"},
        BrokenDocument{"float_overflow", validWith("[0.6,0.8]", "[0.6,1e39]"), "does not fit in a 32-bit float"},
        BrokenDocument{"missing_captured_at", validWith(R"("capturedAt":61.25,)", ""),
                       "[0].samples[0].capturedAt: required key is missing"},
        BrokenDocument{"samples_as_text", validWith(R"("samples":[)", R"("samples":"none","other":[)"),
                       "[0].samples: expected an array"},
        BrokenDocument{"top_level_object", R"({"identities":[]})", "expected an array of identities"},
        BrokenDocument{"not_json", "[{", "parse error"},
        BrokenDocument{"second_entry_broken", "[" + validWith("", "").substr(1, validWith("", "").size() - 2) + ",{}]",
                       "[1].id: required key is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both spellings round to the largest float magnitude, so they are accepted, whereas 1e39 in the
// broken-document cases lies beyond that range and is refused.
TEST(FaceIdentityJsonTest, LargestFloatSpelledLongerStillReads) {
    const auto identities = decodeFaceIdentities(validWith("[0.6,0.8]", "[3.40282356e38,-3.4028235e38]"));
    EXPECT_THAT(identities[0].samples[0].embedding,
                ElementsAre(std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()));
}

}  // namespace
}  // namespace orvanta
