// AppSettings: defaults, clamping and conversions, on the real JSON settings
// file and, where reads are counted, on the fake store.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/app_settings.h"
#include "platform/linux/core/json_defaults_store.h"
#include "support/fakes/fake_defaults_store.h"
#include "support/scoped_platform_services.h"
#include "support/temporary_directory.h"
#include "support/test_environment.h"

namespace orvanta {
namespace {

using namespace testing;
namespace S = AppSettings;

// A settings file in a temporary config folder, written as a user would write it.
class AppSettingsFileTest : public ::testing::Test {
protected:
    // Checks the AppSettings getters and key names against a JsonDefaultsStore that keeps its
    // values in a JSON file inside a temporary folder, plus a few cases on the FakeDefaultsStore
    // where the number of reads matters. writeSettings replaces the whole file before a read, and
    // the table-driven tests depend on the store picking up each rewrite on the next read. Getters
    // either take a store explicitly or, without an argument, use the store installed as a
    // platform service. That is the FakeDefaultsStore of TestEnvironment, or nothing at all, in
    // which case they throw.
    void writeSettings(const std::string& json) {
        std::filesystem::create_directories(file.parent_path());
        writeText(file, json);
    }

    TemporaryDirectory temp;
    // The file sits one folder below the temporary directory, and nothing creates it until a
    // setter or writeSettings writes.
    std::filesystem::path file = temp.path() / "orvanta" / "defaults.json";
    JsonDefaultsStore store{file};
};

TEST_F(AppSettingsFileTest, AFreshAccountReadsTheDefaults) {
    EXPECT_FALSE(store.boolean(S::isEnabledKey));
    EXPECT_FALSE(store.boolean(S::scanOnLockKey));
    EXPECT_FALSE(store.boolean(S::enhancedLivenessKey));
    EXPECT_FALSE(store.boolean(S::didOfferLoginItemKey));
    EXPECT_FALSE(S::developerMode(store, true));
    EXPECT_EQ(S::matchThreshold(store), 0.66f);
    EXPECT_EQ(S::candidateMatchThreshold(store), 0.62f);
    EXPECT_EQ(S::scanWindowSeconds(store), 6);
    // Reading defaults must not create the file; only writes bring it into being.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(AppSettingsFileTest, TheKeysAreTheStoredNames) {
    store.setBool(S::isEnabledKey, true);
    store.setBool(S::scanOnLockKey, true);
    store.setBool(S::enhancedLivenessKey, false);
    store.setBool(S::developerModeKey, true);
    store.setFloat(S::matchThresholdKey, 0.7f);
    store.setBool(S::didOfferLoginItemKey, true);
    // Parsing the file straight after the setters shows that each set is written through at once,
    // as flat dotted keys in one JSON object.
    const auto json = nlohmann::json::parse(readText(file));
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    // nlohmann::json keeps object keys sorted, so this list is alphabetical rather than in the
    // order the setters ran.
    EXPECT_EQ(keys, (std::vector<std::string>{"orvanta.developerMode", "orvanta.didOfferLoginItem",
                                              "orvanta.enhancedLiveness", "orvanta.isEnabled",
                                              "orvanta.matchThreshold", "orvanta.scanOnLock"}));
    // These two keys are never written here, so their stored names are checked as text.
    EXPECT_EQ(S::candidateMatchThresholdKey, "orvanta.candidateMatchThreshold");
    EXPECT_EQ(S::scanWindowSecondsKey, "orvanta.scanWindowSeconds");
    EXPECT_EQ(S::matchThreshold(store), 0.7f);
}

struct WindowCase {
    const char* stored;
    int expected;
};

TEST_F(AppSettingsFileTest, TheScanWindowIsClampedToThreeToTenSeconds) {
    // Integers are clamped into 3..10 (1 to 3, 99 to 10, -5 to 3). A whole-valued float such as
    // 8.0 reads as 8, while 8.5, strings, booleans, null and arrays fall back to the default 6.
    // Extremes clamp instead of falling back: INT64_MIN and ±1e300 land on 3 or 10, and
    // 18446744073709551615 (UINT64_MAX) lands on 10.
    const WindowCase cases[] = {
        {"1", 3},    {"99", 10},  {"0", 3},    {"-5", 3},    {"3", 3},   {"10", 10},  {"7", 7},
        {"2", 3},    {"11", 10},  {"8.0", 8},  {"8.5", 6},   {"\"8\"", 6}, {"\"text\"", 6},
        {"true", 6}, {"null", 6}, {"[5]", 6},  {"-9223372036854775808", 3},
        {"18446744073709551615", 10}, {"1e300", 10}, {"-1e300", 3},
    };
    for (const auto& c : cases) {
        // Each case writes a file holding only this key, so no earlier case can leak into the
        // next.
        writeSettings(std::string(R"({"orvanta.scanWindowSeconds": )") + c.stored + "}");
        EXPECT_EQ(S::scanWindowSeconds(store), c.expected) << c.stored;
    }
}

struct ThresholdCase {
    const char* stored;
    float match;
    float candidate;
};

TEST_F(AppSettingsFileTest, ThresholdsTakeAnyNumberUnclampedAndDefaultOtherwise) {
    // Any JSON number that fits a float is returned as it is, even outside 0..1. Non-numbers, and
    // 1e300 (which overflows a float), give the defaults 0.66 and 0.62.
    const ThresholdCase cases[] = {
        {"1.5", 1.5f, 1.5f},
        {"-0.25", -0.25f, -0.25f},
        {"0.7", 0.7f, 0.7f},
        {"1", 1.0f, 1.0f},
        {"0", 0.0f, 0.0f},
        {"\"0.7\"", 0.66f, 0.62f},
        {"\"text\"", 0.66f, 0.62f},
        {"true", 0.66f, 0.62f},
        {"null", 0.66f, 0.62f},
        {"{}", 0.66f, 0.62f},
        {"1e300", 0.66f, 0.62f},  // beyond a 32-bit float
    };
    for (const auto& c : cases) {
        // Both keys get the same text, so one table checks both getters, each against its own
        // default.
        writeSettings(std::string(R"({"orvanta.matchThreshold": )") + c.stored +
                      R"(, "orvanta.candidateMatchThreshold": )" + c.stored + "}");
        EXPECT_EQ(S::matchThreshold(store), c.match) << c.stored;
        EXPECT_EQ(S::candidateMatchThreshold(store), c.candidate) << c.stored;
    }
}

TEST_F(AppSettingsFileTest, AThresholdWrittenAsFloatReadsBackExactly) {
    for (float value : {0.66f, 0.62f, 0.1f, 0.999f}) {
        store.setFloat(S::matchThresholdKey, value);
        // Exact equality: a float written with setFloat must survive the round trip through the
        // JSON text without changing a bit.
        EXPECT_EQ(S::matchThreshold(store), value);
    }
}

TEST_F(AppSettingsFileTest, DeveloperModeNeedsAListedMachineAndABoolean) {
    // True only when the machine flag passed in is true and the stored value is the JSON literal
    // true.
    writeSettings(R"({"orvanta.developerMode": true})");
    EXPECT_TRUE(S::developerMode(store, true));
    EXPECT_FALSE(S::developerMode(store, false));

    // Unlike the lenient boolean() reading, developerMode accepts no numbers or strings as true.
    for (const char* notBoolean : {"1", "\"true\"", "\"yes\"", "1.0", "null"}) {
        writeSettings(std::string(R"({"orvanta.developerMode": )") + notBoolean + "}");
        EXPECT_FALSE(S::developerMode(store, true)) << notBoolean;
    }
    writeSettings(R"({"orvanta.developerMode": false})");
    EXPECT_FALSE(S::developerMode(store, true));
}

TEST_F(AppSettingsFileTest, BooleanKeysUseTheStoresLenientReading) {
    // The store's boolean() reads 1 and "YES" as true, and "no" and 0 as false.
    writeSettings(R"({"orvanta.isEnabled": 1, "orvanta.scanOnLock": "YES", "orvanta.enhancedLiveness": "no",
                      "orvanta.didOfferLoginItem": 0})");
    EXPECT_TRUE(store.boolean(S::isEnabledKey));
    EXPECT_TRUE(store.boolean(S::scanOnLockKey));
    EXPECT_FALSE(store.boolean(S::enhancedLivenessKey));
    EXPECT_FALSE(store.boolean(S::didOfferLoginItemKey));
}

TEST(AppSettingsTest, AnUnlistedMachineDoesNotReadTheStore) {
    FakeDefaultsStore store;
    store.put(S::developerModeKey, true);
    // The machine flag is checked first; when it is false the store is never read, as the zero
    // read count shows.
    EXPECT_FALSE(S::developerMode(store, false));
    EXPECT_EQ(store.reads(), 0);
    EXPECT_TRUE(S::developerMode(store, true));
    EXPECT_EQ(store.reads(), 1);
}

TEST(AppSettingsTest, GettersReadTheInstalledStoreEveryTime) {
    TestEnvironment env;
    FakeDefaultsStore& store = env.defaults;

    // TestEnvironment installs its FakeDefaultsStore as the process's defaults, and the
    // argument-free getters go through it.
    EXPECT_EQ(&S::defaults(), &store);
    EXPECT_EQ(S::scanWindowSeconds(), 6);
    // An int64 inside 3..10 is returned unchanged.
    store.put(S::scanWindowSecondsKey, std::int64_t{9});
    EXPECT_EQ(S::scanWindowSeconds(), 9);
    // A double stored in the fake is narrowed to float; 0.5 is exact either way.
    store.put(S::candidateMatchThresholdKey, 0.5);
    EXPECT_EQ(S::candidateMatchThreshold(), 0.5f);
    EXPECT_EQ(S::candidateMatchThreshold(), 0.5f);
    EXPECT_EQ(S::matchThreshold(), 0.66f);
    // Five reads: two scan-window calls, two candidate calls and one match call. Nothing is
    // cached, and defaults() itself does not count as a read.
    EXPECT_EQ(store.reads(), 5);
}

TEST(AppSettingsTest, WithoutAStoreInstalledTheGettersSaySo) {
    // An empty PlatformServices is installed for this scope, so no DefaultsStore is available.
    ScopedPlatformServices scope(PlatformServices{});
    EXPECT_THROW(S::scanWindowSeconds(), std::logic_error);
    // try/catch is used because EXPECT_THROW cannot check the message, which must name the missing
    // service.
    try {
        S::matchThreshold();
        ADD_FAILURE() << "expected a std::logic_error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "platform service not installed: DefaultsStore");
    }
}

}  // namespace
}  // namespace orvanta
