// Uuid: its text form in both directions and version 4 construction.
#include "recognition/uuid.h"

#include <gtest/gtest.h>

#include "support/test_environment.h"

namespace orvanta {
namespace {

// Parsing ignores case and writing gives upper case; bytes follow the text order, so "e6" becomes
// byte 0 and "5f" byte 15.
TEST(UuidTest, ReadsEitherCaseAndWritesUpperCase) {
    const auto lower = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const auto upper = Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(lower->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(lower->bytes()[0], 0xE6);
    EXPECT_EQ(lower->bytes()[15], 0x5F);
}

TEST(UuidTest, RefusesTextThatIsNotAUuid) {
    // Rejected in turn: empty text, one digit short, one digit extra, a missing hyphen, an
    // underscore separator, a non-hex digit, braces and a leading space.
    for (const char* text : {"", "e621e1f8-c36c-495a-93fc-0c247a3e6e5", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f0",
                             "e621e1f8c36c-495a-93fc-0c247a3e6e5f0", "e621e1f8-c36c-495a-93fc_0c247a3e6e5f",
                             "g621e1f8-c36c-495a-93fc-0c247a3e6e5f", "{621e1f8-c36c-495a-93fc-0c247a3e6e5}",
                             " e621e1f8-c36c-495a-93fc-0c247a3e6e5"}) {
        EXPECT_EQ(Uuid::parse(text), std::nullopt) << text;
    }
}

TEST(UuidTest, VersionFourSetsVersionAndVariantBits) {
    Uuid::Bytes bytes;
    bytes.fill(0xFF);
    // v4 puts 4 in the high nibble of byte 6 and the bits 10 at the top of byte 8: 0xFF becomes
    // 0xBF and 0x00 becomes 0x80.
    EXPECT_EQ(Uuid::v4(bytes).string(), "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF");
    bytes.fill(0x00);
    EXPECT_EQ(Uuid::v4(bytes).string(), "00000000-0000-4000-8000-000000000000");
}

TEST(UuidTest, RandomTakesSixteenBytesFromTheSecureGenerator) {
    testing::TestEnvironment env;
    testing::FakeCrypto& crypto = env.crypto;

    crypto.queueRandomBytes(Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD,
                                  0xEE, 0xFF});
    // The queued byte 6, 0x66, becomes 0x46, while byte 8, 0x88, already carries the variant bits
    // 10 and stays.
    EXPECT_EQ(Uuid::random().string(), "00112233-4455-4677-8899-AABBCCDDEEFF");
    EXPECT_NE(Uuid::random(), Uuid::random());

    crypto.failRandomBytes = true;
    // A failing generator raises CryptoError from Uuid::random.
    EXPECT_THROW(Uuid::random(), CryptoError);
}

TEST(UuidTest, NilByDefaultAndHashesByValue) {
    // A default Uuid has every byte zero and no version bits.
    EXPECT_EQ(Uuid().string(), "00000000-0000-0000-0000-000000000000");
    const auto a = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const auto b = Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // Texts that differ only in case parse to equal values, so their hashes must also be equal.
    EXPECT_EQ(std::hash<Uuid>{}(*a), std::hash<Uuid>{}(*b));
}

}  // namespace
}  // namespace orvanta
