// DeveloperMode: the device code, its allow-list and the process-wide value.
#include <gtest/gtest.h>

#include <regex>

#include "core/app_settings.h"
#include "core/developer_mode.h"
#include "platform/linux/core/machine_id_identity.h"
#include "platform/linux/core/openssl_crypto.h"
#include "support/fakes/fake_device_identity.h"
#include "support/temporary_directory.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using namespace testing;

// The identity of test rig A, whose code is on the list.
constexpr const char* listedIdentity = "4f6c1a2b9d8e4c7f8a3b2e1d0c9f8e7a";
// Tests the device code: computeDeviceCode hashes the identity followed by the 16-character salt
// with SHA-256 through the given crypto and keeps the first 16 lowercase hex digits; a missing
// identity hashes as "unknown". allowedDeviceCodes is the fixed list matched by exact text, and
// deviceCode() computes the process's code once from the installed identity and crypto services
// and then hands out the same string. AppSettings::developerMode() combines that cached code with
// the stored setting. listedCode is the value the allow-list holds for listedIdentity.
constexpr const char* listedCode = "d912d2d0ca8f31df";

TEST(DeveloperModeTest, TheSaltIsSixteenAsciiCharacters) {
    EXPECT_EQ(DeveloperMode::deviceCodeSalt.size(), 16u);
    // Every salt character must be printable ASCII other than space, 0x21 to 0x7e.
    for (char c : DeveloperMode::deviceCodeSalt) EXPECT_TRUE(c > 0x20 && c < 0x7f) << c;
}

TEST(DeveloperModeTest, HexStringIsLowercaseTwoDigitsPerByte) {
    const std::uint8_t bytes[] = {0x00, 0x0f, 0xab, 0xff, 0x10};
    // Each byte becomes two lowercase digits with a leading zero, so 0x0f gives "0f". An empty
    // span gives an empty string.
    EXPECT_EQ(DeveloperMode::hexString(bytes), "000fabff10");
    EXPECT_EQ(DeveloperMode::hexString({}), "");
}

TEST(DeveloperModeTest, TheCodeIsTheFirstSixteenHexDigitsOfTheSaltedDigest) {
    OpenSslCrypto crypto;
    // Digests worked out independently (sha256sum of identity followed by the salt).
    EXPECT_EQ(DeveloperMode::computeDeviceCode(FakeDeviceIdentity(listedIdentity), crypto), listedCode);
    EXPECT_EQ(DeveloperMode::computeDeviceCode(FakeDeviceIdentity("9b2d7e4f1a6c3e8d5b0a7f2c9e4d1b6a"), crypto),
              "9c01d46efe49ef27");
    // No identity: the text "unknown" stands in.
    EXPECT_EQ(DeveloperMode::computeDeviceCode(FakeDeviceIdentity(std::nullopt), crypto), "342cb41e7b598321");
    // A machine whose identity is literally "unknown" gets the same code as one with no identity.
    EXPECT_EQ(DeveloperMode::computeDeviceCode(FakeDeviceIdentity("unknown"), crypto), "342cb41e7b598321");
}

TEST(DeveloperModeTest, CodesAreAlwaysSixteenLowercaseHexDigits) {
    OpenSslCrypto crypto;
    const std::regex form("[0-9a-f]{16}");
    // Empty, one-character, multi-byte UTF-8 and long inputs all give 16 hex digits, because the
    // digest has a fixed length and is cut the same way.
    for (const char* identity : {"", "x", "\xed\x95\x9c\xea\xb8\x80", "C02XK0AAJG5J", "a very long identity text "
                                 "that goes on and on and on and on and on and on and on and on"}) {
        const std::string code = DeveloperMode::computeDeviceCode(FakeDeviceIdentity(identity), crypto);
        EXPECT_TRUE(std::regex_match(code, form)) << code;
    }
    for (const auto& code : DeveloperMode::allowedDeviceCodes()) EXPECT_TRUE(std::regex_match(code, form)) << code;
}

TEST(DeveloperModeTest, ThreeCodesAreListedAndOnlyTheirExactTextCounts) {
    const auto& allowed = DeveloperMode::allowedDeviceCodes();
    EXPECT_EQ(allowed.size(), 3u);
    EXPECT_TRUE(allowed.contains(listedCode));
    // Matching is on exact text: the upper-case form and a 15-digit prefix of the listed code are
    // both refused.
    EXPECT_FALSE(allowed.contains("D912D2D0CA8F31DF"));
    EXPECT_FALSE(allowed.contains("d912d2d0ca8f31d"));
    EXPECT_FALSE(allowed.contains("342cb41e7b598321"));  // a machine without identity is not listed
}

TEST(DeveloperModeTest, TheMachineIdFileFeedsTheCode) {
    TemporaryDirectory temp;
    // The file ends in a newline, yet the code equals the one for the bare identity, so the reader
    // drops it.
    writeText(temp.path() / "machine-id", std::string(listedIdentity) + "\n");
    OpenSslCrypto crypto;
    EXPECT_EQ(DeveloperMode::computeDeviceCode(MachineIdIdentity(temp.path() / "machine-id"), crypto), listedCode);
    // A missing machine-id file counts as no identity.
    EXPECT_EQ(DeveloperMode::computeDeviceCode(MachineIdIdentity(temp.path() / "missing"), crypto),
              "342cb41e7b598321");
}

TEST(DeveloperModeTest, TheProcessCodeIsComputedOnceAndGatesTheSetting) {
    TestEnvironment env;
    env.deviceIdentity.identity = std::string(listedIdentity);
    env.defaults.put(AppSettings::developerModeKey, true);

    const std::string& first = DeveloperMode::deviceCode();
    // Changing the identity after the first call has no effect, because the value is already fixed
    // for the process.
    env.deviceIdentity.identity = "another machine";
    const std::string& second = DeveloperMode::deviceCode();
    EXPECT_EQ(first, listedCode);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second, listedCode);
    EXPECT_EQ(env.deviceIdentity.calls, 1);
    // One identity read and one digest over two calls show the value is computed once.
    EXPECT_EQ(env.crypto.sha256Calls, 1);

    EXPECT_TRUE(AppSettings::developerMode());
    env.defaults.put(AppSettings::developerModeKey, false);
    // The stored setting is still read on every call; only the device code is cached.
    EXPECT_FALSE(AppSettings::developerMode());
    EXPECT_EQ(env.deviceIdentity.calls, 1);
}

}  // namespace
}  // namespace orvanta
