// The keyboard backend switch on stand-in backends whose permission the test
// grants and takes away: the choice at start and again at each typing
// sequence, a virtual keyboard kept while it stays usable, a source that
// keeps its backend, and a permission granted while Orvanta runs used by the
// next typing without a restart.
#include "platform/linux/input/switching_keyboard_event_poster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

#include "support/fakes/fake_keyboard_event_poster.h"
#include "support/test_environment.h"
#include "unlock/keystroke_injector.h"

namespace orvanta {
namespace {

using testing::FakeKeyboardEventPoster;

// A recording keyboard that counts how many of its kind are alive.
class CountedKeyboard final : public KeyboardEventPoster {
public:
    explicit CountedKeyboard(std::shared_ptr<std::atomic<int>> alive) : alive_(std::move(alive)) { ++*alive_; }
    ~CountedKeyboard() override { --*alive_; }

    FakeKeyboardEventPoster keys;

private:
    std::unique_ptr<KeyboardEventSource> doCreateSource() override { return keys.createSource(); }
    void doSleep(std::chrono::microseconds duration) override { keys.sleep(duration); }

    std::shared_ptr<std::atomic<int>> alive_;
};

// Stand-in backends: what the permission allows now, and what opening does.
struct StandInBackends {
    bool uinputUsable = false;
    bool uinputOpens = true;
    bool xtestUsable = false;
    int uinputOpened = 0;
    int xtestOpened = 0;
    std::shared_ptr<std::atomic<int>> uinputAlive = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> xtestAlive = std::make_shared<std::atomic<int>>(0);
    CountedKeyboard* lastUinput = nullptr;
};

class StandInKeyboardBackends final : public KeyboardBackends {
public:
    explicit StandInKeyboardBackends(StandInBackends& state) : state_(state) {}
    bool uinputUsable() const override { return state_.uinputUsable; }
    std::unique_ptr<KeyboardEventPoster> openUinput() override {
        if (!state_.uinputOpens) return nullptr;
        ++state_.uinputOpened;
        auto keyboard = std::make_unique<CountedKeyboard>(state_.uinputAlive);
        state_.lastUinput = keyboard.get();
        return keyboard;
    }
    bool xtestUsable() const override { return state_.xtestUsable; }
    std::unique_ptr<KeyboardEventPoster> openXTest() override {
        ++state_.xtestOpened;
        return std::make_unique<CountedKeyboard>(state_.xtestAlive);
    }

private:
    StandInBackends& state_;
};

class SwitchingKeyboardTest : public ::testing::Test {
protected:
    SwitchingKeyboardEventPoster& make() {
        keyboard = std::make_unique<SwitchingKeyboardEventPoster>(std::make_unique<StandInKeyboardBackends>(state));
        return *keyboard;
    }
    StandInBackends state;
    std::unique_ptr<SwitchingKeyboardEventPoster> keyboard;
};

TEST_F(SwitchingKeyboardTest, TheBackendIsChosenAtOnceUinputBeforeXTest) {
    struct Case {
        const char* name;
        bool uinput, uinputOpens, xtest;
        KeyboardBackend chosen;
    };
    const Case cases[] = {
        {"both", true, true, true, KeyboardBackend::uinput},
        {"uinput only", true, true, false, KeyboardBackend::uinput},
        {"XTEST only", false, true, true, KeyboardBackend::xtest},
        {"uinput that cannot be made", true, false, true, KeyboardBackend::xtest},
        {"neither", false, true, false, KeyboardBackend::none},
    };
    for (const Case& c : cases) {
        state = StandInBackends{};
        state.uinputUsable = c.uinput;
        state.uinputOpens = c.uinputOpens;
        state.xtestUsable = c.xtest;
        EXPECT_EQ(make().backend(), c.chosen) << c.name;
        EXPECT_EQ(keyboard->createSource() != nullptr, c.chosen != KeyboardBackend::none) << c.name;
    }
}

TEST_F(SwitchingKeyboardTest, APermissionGrantedWhileRunningIsUsedByTheNextTypingAndTheDeviceIsKept) {
    make();
    EXPECT_EQ(keyboard->createSource(), nullptr);

    state.uinputUsable = true;  // the udev rule takes effect
    EXPECT_NE(keyboard->createSource(), nullptr);
    EXPECT_EQ(keyboard->backend(), KeyboardBackend::uinput);
    EXPECT_NE(keyboard->createSource(), nullptr);
    EXPECT_EQ(state.uinputOpened, 1);  // one virtual keyboard, kept for every typing
    EXPECT_EQ(*state.uinputAlive, 1);
}

TEST_F(SwitchingKeyboardTest, TheChoiceFollowsThePermissionBothWays) {
    state.xtestUsable = true;
    make();
    EXPECT_EQ(keyboard->backend(), KeyboardBackend::xtest);

    state.uinputUsable = true;
    ASSERT_NE(keyboard->createSource(), nullptr);
    EXPECT_EQ(keyboard->backend(), KeyboardBackend::uinput);
    EXPECT_EQ(*state.xtestAlive, 0);

    state.uinputUsable = false;  // taken away again: the virtual keyboard goes
    ASSERT_NE(keyboard->createSource(), nullptr);
    EXPECT_EQ(keyboard->backend(), KeyboardBackend::xtest);
    EXPECT_EQ(*state.uinputAlive, 0);

    state.xtestUsable = false;
    EXPECT_EQ(keyboard->createSource(), nullptr);
    EXPECT_EQ(keyboard->backend(), KeyboardBackend::none);
    EXPECT_EQ(*state.xtestAlive, 0);
}

TEST_F(SwitchingKeyboardTest, ASourceKeepsItsBackendAfterASwitch) {
    state.uinputUsable = true;
    state.xtestUsable = true;
    make();
    std::unique_ptr<KeyboardEventSource> source = keyboard->createSource();
    ASSERT_NE(source, nullptr);
    CountedKeyboard* uinput = state.lastUinput;

    state.uinputUsable = false;
    ASSERT_NE(keyboard->createSource(), nullptr);  // switched to XTEST
    EXPECT_EQ(*state.uinputAlive, 1);               // still held by the open source
    std::optional<KeyEvent> event = source->createKeyEvent(KeyboardKey::end, true, KeyFlags::none);
    ASSERT_TRUE(event);
    source->post(*event);
    EXPECT_EQ(uinput->keys.posted().size(), 1u);
    source.reset();
    EXPECT_EQ(*state.uinputAlive, 0);
}

TEST_F(SwitchingKeyboardTest, PausesGoThroughTheChosenBackend) {
    state.uinputUsable = true;
    make();
    keyboard->sleep(std::chrono::milliseconds(12));
    EXPECT_EQ(state.lastUinput->keys.totalPause(), std::chrono::milliseconds(12));
}

// The whole typing, with the keyboard permission granted after start: while
// no backend is usable typing fails as an event that cannot be made; once
// /dev/uinput is granted (the panel's check reads it as granted) the next
// password is typed through the same switch, without a restart.
TEST(SwitchingKeyboardTypingTest, GrantingTheDeviceWhileRunningMakesTheNextPasswordTyped) {
    testing::TestEnvironment env;
    env.accessibility.setTrusted(true);
    StandInBackends state;  // nothing usable when Orvanta starts
    SwitchingKeyboardEventPoster keyboard(std::make_unique<StandInKeyboardBackends>(state));
    const KeystrokeInjector::TypingSeams seams{env.accessibility, &keyboard};
    const std::vector<std::uint8_t> password{'p', 'w'};
    // Typed on a thread of its own, as the application types in the background.
    const auto type = [&] {
        return std::async(std::launch::async, [&] { return KeystrokeInjector::typePassword(password, seams, [] { return true; }); })
            .get();
    };

    try {
        (void)type();
        ADD_FAILURE() << "typed without a keyboard backend";
    } catch (const KeystrokeError& error) {
        EXPECT_EQ(error.kind(), KeystrokeError::Kind::eventCreationFailed);
    }

    state.uinputUsable = true;
    EXPECT_EQ(type(), KeystrokeInjector::TypingEnd::submitted);
    ASSERT_NE(state.lastUinput, nullptr);
    EXPECT_EQ(state.lastUinput->keys.textPosted(), u"pw");
}

}  // namespace
}  // namespace orvanta
