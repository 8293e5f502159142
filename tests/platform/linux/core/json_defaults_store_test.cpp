// JsonDefaultsStore on real files in a temporary config folder, and the
// Boolean reading every store shares.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/linux/core/json_defaults_store.h"
#include "support/temporary_directory.h"

namespace orvanta {
namespace {

using testing::readText;
using testing::TemporaryDirectory;
using testing::writeText;

class JsonDefaultsStoreTest : public ::testing::Test {
protected:
    TemporaryDirectory temp;
    std::filesystem::path file = temp.path() / "config" / "orvanta" / "defaults.json";
    JsonDefaultsStore store{file};
};

TEST_F(JsonDefaultsStoreTest, MissingFileReadsAsEmpty) {
    EXPECT_EQ(store.object("orvanta.isEnabled"), std::nullopt);
    EXPECT_FALSE(store.boolean("orvanta.isEnabled"));
    EXPECT_FALSE(std::filesystem::exists(file));  // reading creates nothing
}

TEST_F(JsonDefaultsStoreTest, WritesCreateTheFolderAndKeepJsonTypes) {
    store.setBool("orvanta.isEnabled", true);
    store.setFloat("orvanta.matchThreshold", 0.66f);

    const auto json = nlohmann::json::parse(readText(file));
    EXPECT_TRUE(json.at("orvanta.isEnabled").is_boolean());
    EXPECT_TRUE(json.at("orvanta.matchThreshold").is_number_float());
    EXPECT_EQ(static_cast<float>(json.at("orvanta.matchThreshold").get<double>()), 0.66f);

    EXPECT_EQ(store.object("orvanta.isEnabled"), DefaultsValue(true));
    EXPECT_EQ(store.object("orvanta.matchThreshold"), DefaultsValue(static_cast<double>(0.66f)));
    EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(JsonDefaultsStoreTest, ReadsEveryValueTypeOfAHandWrittenFile) {
    std::filesystem::create_directories(file.parent_path());
    writeText(file, R"({"b": false, "i": 6, "big": -12345678901, "d": 0.5, "s": "yes",
                        "n": null, "list": [1], "map": {"x": 1}})");
    EXPECT_EQ(store.object("b"), DefaultsValue(false));
    EXPECT_EQ(store.object("i"), DefaultsValue(std::int64_t{6}));
    EXPECT_EQ(store.object("big"), DefaultsValue(std::int64_t{-12345678901}));
    EXPECT_EQ(store.object("d"), DefaultsValue(0.5));
    EXPECT_EQ(store.object("s"), DefaultsValue(std::string("yes")));
    EXPECT_EQ(store.object("n"), std::nullopt);
    EXPECT_EQ(store.object("list"), std::nullopt);
    EXPECT_EQ(store.object("map"), std::nullopt);
    EXPECT_EQ(store.object("absent"), std::nullopt);
}

TEST_F(JsonDefaultsStoreTest, EveryReadSeesTheFileAsItIsNow) {
    store.setBool("orvanta.scanOnLock", false);
    writeText(file, R"({"orvanta.scanOnLock": true})");
    EXPECT_TRUE(store.boolean("orvanta.scanOnLock"));
}

TEST_F(JsonDefaultsStoreTest, AWriteKeepsTheOtherKeysAndLeavesNoTemporaryFile) {
    std::filesystem::create_directories(file.parent_path());
    writeText(file, R"({"orvanta.scanWindowSeconds": 8, "orvanta.other": "kept"})");
    store.setBool("orvanta.didOfferLoginItem", true);

    EXPECT_EQ(store.object("orvanta.scanWindowSeconds"), DefaultsValue(std::int64_t{8}));
    EXPECT_EQ(store.object("orvanta.other"), DefaultsValue(std::string("kept")));
    EXPECT_TRUE(store.boolean("orvanta.didOfferLoginItem"));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(JsonDefaultsStoreTest, ABrokenFileReadsAsEmptyAndTheNextWriteReplacesIt) {
    std::filesystem::create_directories(file.parent_path());
    for (const char* broken : {"{not json", "[1, 2]", "\"text\"", ""}) {
        writeText(file, broken);
        EXPECT_EQ(store.object("orvanta.isEnabled"), std::nullopt) << broken;
    }
    store.setBool("orvanta.isEnabled", true);
    EXPECT_EQ(nlohmann::json::parse(readText(file)), nlohmann::json({{"orvanta.isEnabled", true}}));
}

TEST_F(JsonDefaultsStoreTest, AValueThatCannotBeWrittenStaysVisibleAndIsSavedLater) {
    // A file where the folder should be: nothing can be written below it (also as root).
    std::filesystem::create_directories(file.parent_path().parent_path());
    writeText(file.parent_path(), "in the way");

    store.setBool("orvanta.isEnabled", true);
    EXPECT_TRUE(store.boolean("orvanta.isEnabled"));

    std::filesystem::remove(file.parent_path());
    store.setFloat("orvanta.matchThreshold", 0.5f);
    const auto json = nlohmann::json::parse(readText(file));
    EXPECT_EQ(json.at("orvanta.isEnabled"), true);
    EXPECT_EQ(json.at("orvanta.matchThreshold"), 0.5);
}

TEST(JsonDefaultsStoreWithoutFileTest, KeepsValuesInMemory) {
    JsonDefaultsStore store{std::filesystem::path()};
    EXPECT_EQ(store.object("orvanta.isEnabled"), std::nullopt);
    store.setBool("orvanta.isEnabled", true);
    EXPECT_TRUE(store.boolean("orvanta.isEnabled"));
}

struct BooleanCase {
    std::optional<DefaultsValue> value;
    bool expected;
};

TEST(BooleanReadingTest, ConvertsNumbersAndTexts) {
    const BooleanCase cases[] = {
        {std::nullopt, false},
        {DefaultsValue(true), true},
        {DefaultsValue(false), false},
        {DefaultsValue(std::int64_t{0}), false},
        {DefaultsValue(std::int64_t{1}), true},
        {DefaultsValue(std::int64_t{-3}), true},
        {DefaultsValue(0.0), false},
        {DefaultsValue(0.25), true},
        {DefaultsValue(std::string("true")), true},
        {DefaultsValue(std::string("TRUE")), true},
        {DefaultsValue(std::string("Yes")), true},
        {DefaultsValue(std::string("1")), true},
        {DefaultsValue(std::string("no")), false},
        {DefaultsValue(std::string("false")), false},
        {DefaultsValue(std::string("2")), false},
        {DefaultsValue(std::string(" true")), false},
        {DefaultsValue(std::string("")), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(booleanReading(c.value), c.expected)
            << (c.value ? std::visit([](const auto& v) { return ::testing::PrintToString(v); }, *c.value) : "absent");
    }
}

TEST_F(JsonDefaultsStoreTest, BooleanReadingAppliesToStoredValues) {
    std::filesystem::create_directories(file.parent_path());
    writeText(file, R"({"a": 1, "b": 0, "c": "YES", "d": "nope", "e": 2.5, "f": [true]})");
    EXPECT_TRUE(store.boolean("a"));
    EXPECT_FALSE(store.boolean("b"));
    EXPECT_TRUE(store.boolean("c"));
    EXPECT_FALSE(store.boolean("d"));
    EXPECT_TRUE(store.boolean("e"));
    EXPECT_FALSE(store.boolean("f"));
}

}  // namespace
}  // namespace orvanta
