// The keystroke sequence on the recording keyboard fake: the clearing keys,
// the text chunks with the surrogate rule, Return, every pause, the
// still-valid checks at their three places and each failure.
#include "unlock/keystroke_injector.h"

#include <gtest/gtest.h>

#include <future>
#include <span>
#include <string>
#include <vector>

#include "runtime/scoped_blocking_call.h"
#include "support/fakes/fake_accessibility_trust.h"
#include "support/fakes/fake_keyboard_event_poster.h"
#include "support/scoped_platform_services.h"
#include "support/test_environment.h"
#include "unlock/utf8_decoder.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::FakeKeyboardEventPoster;
using Record = FakeKeyboardEventPoster::Record;
using Kind = KeystrokeError::Kind;

// The UTF-8 bytes of a text (the tests write passwords as UTF-8 literals).
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16

std::string repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// A still-valid test that answers from a script (true once the script runs
// out) and counts how often it was asked.
struct ScriptedStillValid {
    std::vector<bool> answers;
    std::size_t calls = 0;

    KeystrokeInjector::StillValid test() {
        return [this] {
            const bool answer = calls < answers.size() ? answers[calls] : true;
            ++calls;
            return answer;
        };
    }
};

Record key(KeyboardKey k, bool down, KeyFlags flags = KeyFlags::none) { return Record::posted(k, down, flags); }
Record text(std::u16string units, bool down) {
    return Record::posted(KeyboardKey::textCarrier, down, KeyFlags::none, std::move(units));
}
Record pause(std::chrono::microseconds d) { return Record::paused(d); }

// End, then Shift+Home and BackSpace, each event followed by 12 ms.
std::vector<Record> clearing() {
    return {
        key(KeyboardKey::end, true),        pause(12ms), key(KeyboardKey::end, false),       pause(12ms),
        key(KeyboardKey::shift, true, KeyFlags::shift), pause(12ms),
        key(KeyboardKey::home, true, KeyFlags::shift),  pause(12ms),
        key(KeyboardKey::home, false, KeyFlags::shift), pause(12ms),
        key(KeyboardKey::shift, false),     pause(12ms),
        key(KeyboardKey::backSpace, true),  pause(12ms), key(KeyboardKey::backSpace, false), pause(12ms),
    };
}

std::vector<Record> chunk(std::u16string units) {
    return {text(units, true), pause(4ms), text(units, false), pause(4ms)};
}

std::vector<Record> pressReturn() { return {key(KeyboardKey::returnKey, true), pause(12ms), key(KeyboardKey::returnKey, false)}; }

std::vector<Record> join(std::initializer_list<std::vector<Record>> parts) {
    std::vector<Record> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Types on a thread of its own, as the application types in the background:
// typing blocks (it opens the keyboard and pauses between keys).
KeystrokeInjector::TypingEnd typedInBackground(std::span<const std::uint8_t> password,
                                               const KeystrokeInjector::TypingSeams& seams,
                                               const KeystrokeInjector::StillValid& stillValid) {
    return std::async(std::launch::async, [&] { return KeystrokeInjector::typePassword(password, seams, stillValid); })
        .get();
}

// The environment's recording keyboard, with the permission granted.
class KeystrokeInjectorTest : protected testing::TestEnvironment, public ::testing::Test {
protected:
    KeystrokeInjectorTest() { accessibility.setTrusted(true); }

    // Types `password` and answers the error kind it failed with, if any.
    std::optional<Kind> type(const std::string& password) {
        try {
            typedInBackground(bytes(password), {accessibility, keyboardInUse}, stillValid.test());
        } catch (const KeystrokeError& error) {
            return error.kind();
        }
        return std::nullopt;
    }

    ScriptedStillValid stillValid;
    KeyboardEventPoster* keyboardInUse = &keyboard;  // what the typing is given
};

TEST_F(KeystrokeInjectorTest, ClearsTheFieldTypesThePasswordAndPressesReturnWithEveryPause) {
    EXPECT_EQ(type("pw"), std::nullopt);
    EXPECT_EQ(keyboard.log(), join({clearing(), chunk(u"pw"), pressReturn()}));
    EXPECT_EQ(stillValid.calls, 3u);  // after clearing, before the chunk, after the text
    EXPECT_EQ(keyboard.sourcesOpened(), 1u);
    EXPECT_EQ(keyboard.sourcesClosed(), 1u);
}

TEST_F(KeystrokeInjectorTest, ReturnIsPressedOnlyWhenTheKeyboardKnowsItsLockState) {
    struct Case {
        const char* name;
        bool lockStateKnown;
        KeystrokeInjector::TypingEnd end;
        std::vector<Record> log;
    };
    const std::vector<Case> cases = {
        {"known", true, KeystrokeInjector::TypingEnd::submitted, join({clearing(), chunk(u"pw"), pressReturn()})},
        {"unknown", false, KeystrokeInjector::TypingEnd::awaitingReturn, join({clearing(), chunk(u"pw")})},
    };
    for (const Case& c : cases) {
        FakeKeyboardEventPoster fresh;
        fresh.setLockStateKnown(c.lockStateKnown);
        ScriptedStillValid asked;
        EXPECT_EQ(typedInBackground(bytes("pw"), {accessibility, &fresh}, asked.test()), c.end) << c.name;
        EXPECT_EQ(fresh.log(), c.log) << c.name;
        EXPECT_EQ(asked.calls, 3u) << c.name;  // the check after the text still comes first
    }
}

TEST_F(KeystrokeInjectorTest, TheStillValidTestIsAskedAfterClearingBeforeEachChunkAndAfterTheText) {
    // A test that records how many events were posted when it was asked.
    std::vector<std::size_t> postedWhenAsked;
    typedInBackground(bytes(std::string(45, 'a')), {accessibility, &keyboard}, [&] {
        postedWhenAsked.push_back(keyboard.posted().size());
        return true;
    });
    // 8 clearing events; then each chunk adds 2 events; Return comes after the last check.
    EXPECT_EQ(postedWhenAsked, (std::vector<std::size_t>{8, 8, 10, 12, 14}));
    EXPECT_EQ(keyboard.posted().size(), 16u);
}

TEST_F(KeystrokeInjectorTest, AnEmptyPasswordStillClearsTheFieldAndPressesReturn) {
    EXPECT_EQ(type(""), std::nullopt);
    EXPECT_EQ(keyboard.log(), join({clearing(), pressReturn()}));
    EXPECT_EQ(stillValid.calls, 2u);  // after clearing and after the (empty) text; none for chunks
}

struct ChunkCase {
    const char* name;
    std::string password;
    std::vector<std::size_t> chunks;
};

TEST_F(KeystrokeInjectorTest, TextGoesOutInChunksOfAtMostTwentyUnitsWithoutSplittingASurrogatePair) {
    const std::vector<ChunkCase> cases = {
        {"19 units", std::string(19, 'a'), {19}},
        {"exactly 20 units", std::string(20, 'a'), {20}},
        {"21 units", std::string(21, 'a'), {20, 1}},
        {"45 units", std::string(45, 'a'), {20, 20, 5}},
        {"the 20th unit starts a pair", std::string(19, 'a') + smile + "b", {19, 3}},
        {"the 20th unit starts the last pair", std::string(19, 'a') + smile, {19, 2}},
        {"a pair that ends on the 20th unit stays", std::string(18, 'a') + smile + "b", {20, 1}},
        {"a pair that ends the text at 20 units", std::string(18, 'a') + smile, {20}},
        {"two shortened chunks in a row", std::string(19, 'a') + smile + std::string(17, 'b') + smile + "c", {19, 19, 3}},
        {"only pairs, all on even units", repeat(smile, 11), {20, 2}},
    };
    for (const ChunkCase& c : cases) {
        FakeKeyboardEventPoster fresh;
        ScriptedStillValid asked;
        typedInBackground(bytes(c.password), {accessibility, &fresh}, asked.test());

        EXPECT_EQ(fresh.chunkSizes(), c.chunks) << c.name;
        EXPECT_EQ(asked.calls, c.chunks.size() + 2) << c.name;
        // The chunks put together are the password, and no chunk ends half-way through a pair.
        const std::optional<SecureUtf16> units = decodeUtf8(bytes(c.password));
        ASSERT_TRUE(units) << c.name;
        EXPECT_EQ(fresh.textPosted(), std::u16string(units->begin(), units->end())) << c.name;
        for (const Record& r : fresh.posted()) {
            if (r.key != KeyboardKey::textCarrier) continue;
            ASSERT_FALSE(r.text.empty()) << c.name;
            EXPECT_FALSE(r.text.back() >= 0xD800 && r.text.back() <= 0xDBFF) << c.name;
        }
    }
}

TEST_F(KeystrokeInjectorTest, EachChunkIsAKeyDownAndAKeyUpCarryingTheSameTextWithoutFlags) {
    EXPECT_EQ(type(std::string(19, 'x') + smile + "\xC3\xA9"), std::nullopt);
    const std::u16string first(19, u'x');
    const std::u16string second = u"\U0001F600\u00E9";
    EXPECT_EQ(keyboard.log(), join({clearing(), chunk(first), chunk(second), pressReturn()}));
    EXPECT_EQ(keyboard.textPosted(), first + second);
}

TEST_F(KeystrokeInjectorTest, PausesAreTwelveMillisecondsPerKeyEventAndFourPerTextEventWithNoneAfterReturnUp) {
    EXPECT_EQ(type(std::string(45, 'a')), std::nullopt);
    EXPECT_EQ(keyboard.totalPause(), 8 * 12ms + 3 * 2 * 4ms + 12ms);
    ASSERT_FALSE(keyboard.log().empty());
    EXPECT_EQ(keyboard.log().back(), key(KeyboardKey::returnKey, false));
}

TEST_F(KeystrokeInjectorTest, AStillValidTestThatTurnsFalseAfterTheFirstChunkStopsBeforeTheSecond) {
    stillValid.answers = {true, true, false};  // after clearing, chunk 1, chunk 2
    EXPECT_EQ(type(std::string(45, 'a')), Kind::aborted);
    EXPECT_EQ(keyboard.log(), join({clearing(), chunk(std::u16string(20, u'a'))}));
    EXPECT_EQ(stillValid.calls, 3u);
}

struct AbortCase {
    const char* name;
    std::vector<bool> answers;
    std::vector<Record> posted;
};

TEST_F(KeystrokeInjectorTest, AbortingAtEachCheckKeepsWhatWasTypedAndNeverPressesReturn) {
    const std::vector<AbortCase> cases = {
        {"after clearing", {false}, clearing()},
        {"before the only chunk", {true, false}, clearing()},
        {"after the text", {true, true, false}, join({clearing(), chunk(u"pw")})},
    };
    for (const AbortCase& c : cases) {
        FakeKeyboardEventPoster fresh;
        ScriptedStillValid asked{c.answers};
        try {
            typedInBackground(bytes("pw"), {accessibility, &fresh}, asked.test());
            ADD_FAILURE() << c.name << ": typing was not aborted";
        } catch (const KeystrokeError& error) {
            EXPECT_EQ(error.kind(), Kind::aborted) << c.name;
        }
        EXPECT_EQ(fresh.log(), c.posted) << c.name;
        EXPECT_EQ(fresh.sourcesClosed(), 1u) << c.name;
    }
}

TEST_F(KeystrokeInjectorTest, TypesWithThePermissionAndKeyboardItIsGivenNotTheInstalledOnes) {
    // The installed set holds an ungranted permission and another keyboard;
    // neither is asked nor typed on.
    testing::FakeAccessibilityTrust installedTrust;
    FakeKeyboardEventPoster installedKeyboard;
    testing::ScopedPlatformServices inner(services().setAccessibility(installedTrust).setKeyboard(&installedKeyboard));
    FakeKeyboardEventPoster given;
    ScriptedStillValid asked;
    EXPECT_EQ(typedInBackground(bytes("pw"), {accessibility, &given}, asked.test()),
              KeystrokeInjector::TypingEnd::submitted);
    EXPECT_EQ(given.log(), join({clearing(), chunk(u"pw"), pressReturn()}));
    EXPECT_TRUE(installedKeyboard.log().empty());
    EXPECT_EQ(installedKeyboard.sourcesOpened(), 0u);
}

TEST_F(KeystrokeInjectorTest, WithoutKeyboardPermissionNothingIsPostedAndNothingIsAsked) {
    accessibility.setTrusted(false);
    EXPECT_EQ(type("pw"), Kind::accessibilityNotGranted);
    EXPECT_TRUE(keyboard.log().empty());
    EXPECT_EQ(keyboard.sourcesOpened(), 0u);
    EXPECT_EQ(stillValid.calls, 0u);
}

TEST_F(KeystrokeInjectorTest, BytesThatAreNotUtf8FailBeforeAnyEvent) {
    EXPECT_EQ(type("pass\xC3"), Kind::eventCreationFailed);
    EXPECT_EQ(type("\xED\xA0\x80"), Kind::eventCreationFailed);
    EXPECT_TRUE(keyboard.log().empty());
    EXPECT_EQ(keyboard.sourcesOpened(), 0u);
    EXPECT_EQ(stillValid.calls, 0u);
}

TEST_F(KeystrokeInjectorTest, AKeyboardThatCannotBeOpenedFailsBeforeAnyEvent) {
    keyboard.setCannotOpen();
    EXPECT_EQ(type("pw"), Kind::eventCreationFailed);
    EXPECT_TRUE(keyboard.log().empty());
}

TEST_F(KeystrokeInjectorTest, WithoutAKeyboardBackendTypingFailsAsAnEventThatCannotBeMade) {
    keyboardInUse = nullptr;
    EXPECT_EQ(type("pw"), Kind::eventCreationFailed);
    EXPECT_EQ(stillValid.calls, 0u);
}

TEST_F(KeystrokeInjectorTest, APasswordTheLayoutCannotTypeFailsBeforeTheFieldIsTouched) {
    keyboard.setUntypable(u"\u20AC");
    // The euro sign sits in the second chunk: nothing at all is sent, not even the clearing keys.
    EXPECT_EQ(type(std::string(25, 'a') + "\xE2\x82\xAC"), Kind::eventCreationFailed);
    EXPECT_TRUE(keyboard.log().empty());
    EXPECT_EQ(keyboard.eventsMade(), 0u);
    EXPECT_EQ(keyboard.sourcesClosed(), 1u);
    EXPECT_EQ(stillValid.calls, 0u);
}

struct CreationFailure {
    std::size_t failingEvent;  // counting the events made, from 1
    std::vector<Record> posted;
};

TEST_F(KeystrokeInjectorTest, AnEventThatCannotBeMadeStopsTypingAndLeavesWhatWasPosted) {
    const std::vector<Record> endPressed = {key(KeyboardKey::end, true), pause(12ms), key(KeyboardKey::end, false),
                                            pause(12ms)};
    // Events are made in this order: End down/up (1, 2); Shift, Home and
    // BackSpace down/up (3 to 8) before Shift goes down; chunk 1 (9, 10);
    // chunk 2 (11, 12); Return (13, 14).
    const std::vector<CreationFailure> cases = {
        {1, {}},
        {2, {}},
        {3, endPressed},
        {6, endPressed},  // Home up missing: Shift is never pressed
        {8, endPressed},  // BackSpace up missing: neither is Shift
        {9, clearing()},
        {10, clearing()},
        {11, join({clearing(), chunk(std::u16string(20, u'a'))})},
        {14, join({clearing(), chunk(std::u16string(20, u'a')), chunk(u"a")})},
    };
    for (const CreationFailure& c : cases) {
        FakeKeyboardEventPoster fresh;
        fresh.failCreationAt(c.failingEvent);
        ScriptedStillValid asked;
        try {
            typedInBackground(bytes(std::string(21, 'a')), {accessibility, &fresh}, asked.test());
            ADD_FAILURE() << "event " << c.failingEvent << ": typing did not fail";
        } catch (const KeystrokeError& error) {
            EXPECT_EQ(error.kind(), Kind::eventCreationFailed) << "event " << c.failingEvent;
        }
        EXPECT_EQ(fresh.log(), c.posted) << "event " << c.failingEvent;
    }
}

TEST_F(KeystrokeInjectorTest, TypeTextWithAnEmptyTextPostsNothingAndAsksNothing) {
    ScopedAllowBlocking allow("the test opens a source itself to type into it");
    std::unique_ptr<KeyboardEventSource> source = keyboard.createSource();
    KeystrokeInjector::typeText(u"", *source, keyboard, stillValid.test());
    EXPECT_TRUE(keyboard.log().empty());
    EXPECT_EQ(stillValid.calls, 0u);
}

TEST(KeystrokeErrorTest, EachCaseHasItsText) {
    EXPECT_STREQ(KeystrokeError(Kind::accessibilityNotGranted).what(),
                 "Keyboard permission required. Give Orvanta write access to /dev/uinput (see the README), or use an "
                 "X11 session.");
    EXPECT_STREQ(KeystrokeError(Kind::eventCreationFailed).what(), "Couldn't create key event for keystroke.");
    EXPECT_STREQ(KeystrokeError(Kind::aborted).what(), "Keystroke injection aborted: preconditions changed mid-typing.");
}

}  // namespace
}  // namespace orvanta
