// Which desktop signal becomes which session event, for each lock source,
// and how the source is chosen.
#include "platform/linux/session/session_signal_translator.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// Defined in the enum's namespace so gtest finds it by argument-dependent lookup and prints events
// by name in failure output.
void PrintTo(SessionEvent event, std::ostream* os) { *os << sessionEventName(event); }

namespace {

using E = SessionEvent;

// The three flags say, in order, whether the logind, GNOME and freedesktop sources are available,
// and the first true one wins; with all false the source is none.
TEST(LockSourceTest, LogindFirstThenGnomeThenFreedesktopElseNone) {
    EXPECT_EQ(chooseLockSource(true, true, true), LockSource::logind);
    EXPECT_EQ(chooseLockSource(true, false, false), LockSource::logind);
    EXPECT_EQ(chooseLockSource(false, true, true), LockSource::gnomeScreenSaver);
    EXPECT_EQ(chooseLockSource(false, false, true), LockSource::freedesktopScreenSaver);
    EXPECT_EQ(chooseLockSource(false, false, false), LockSource::none);
}

// One desktop signal, as the backend hands it to the translator.
struct Signal {
    // The kind picks which translator method gets the value.
    enum Kind { hint, active, sleep, power } kind;
    // For hint, active and sleep this holds a bool as 0 or 1, and for power the raw power save
    // mode.
    int value;
};
// The bool parameters convert to 0 or 1 on the way into value.
Signal hint(bool locked) { return {Signal::hint, locked}; }
Signal active(bool on) { return {Signal::active, on}; }
Signal sleep(bool starting) { return {Signal::sleep, starting}; }
Signal power(int mode) { return {Signal::power, mode}; }

// The source and the three starting states go to the constructor, and the signals are fed in
// order; expected holds only the signals that produced an event.
struct TranslationCase {
    const char* name;
    LockSource source;
    bool lockedAtStart;
    std::optional<bool> screenSaverActiveAtStart;
    std::optional<int> powerSaveModeAtStart;
    std::vector<Signal> signals;
    std::vector<SessionEvent> expected;
};

// With logind, a hint equal to the current lock state gives nothing, so starting locked turns
// hint(true), hint(false) into only screenUnlocked; a screensaver stop counts only while locked
// after a start, or when its state was unknown; sleep maps one to one; and power gives screensWoke
// only on a return to 0 from a nonzero or unknown mode, so 3, 0, 1, 0 gives two.
const TranslationCase cases[] = {
    {"logindLockAndUnlock", LockSource::logind, false, false, 0,
     {hint(true), hint(false)}, {E::screenLocked, E::screenUnlocked}},
    {"logindRepeatedHintIsNoSecondLock", LockSource::logind, false, false, 0,
     {hint(true), hint(true), hint(false), hint(false)}, {E::screenLocked, E::screenUnlocked}},
    {"logindLockedAtStartGivesNoLockForTheSameValue", LockSource::logind, true, true, 0,
     {hint(true), hint(false)}, {E::screenUnlocked}},
    {"logindIgnoresTheScreenSaverStartingWithTheLock", LockSource::logind, false, false, 0,
     {hint(true), active(true)}, {E::screenLocked}},
    {"logindScreenSaverStartingFirstIsStillOneLock", LockSource::logind, false, false, 0,
     {active(true), hint(true)}, {E::screenLocked}},
    {"logindScreenSaverStopWhileLocked", LockSource::logind, false, false, 0,
     {hint(true), active(true), active(false), hint(false)},
     {E::screenLocked, E::screensaverStopped, E::screenUnlocked}},
    {"logindScreenSaverStopAfterTheUnlockGivesNothing", LockSource::logind, false, false, 0,
     {hint(true), active(true), hint(false), active(false)}, {E::screenLocked, E::screenUnlocked}},
    {"logindScreenSaverStopWithoutAStartGivesNothing", LockSource::logind, true, false, 0,
     {active(false)}, {}},
    {"logindScreenSaverActiveUnknownAtStart", LockSource::logind, true, std::nullopt, 0,
     {active(false)}, {E::screensaverStopped}},
    {"screenSaverSourceLockAndUnlock", LockSource::gnomeScreenSaver, false, false, 0,
     {active(true), active(false)}, {E::screenLocked, E::screenUnlocked}},
    {"screenSaverSourceRepeatIsNoSecondEvent", LockSource::freedesktopScreenSaver, false, false, 0,
     {active(true), active(true), active(false), active(false)}, {E::screenLocked, E::screenUnlocked}},
    {"screenSaverSourceIgnoresTheHint", LockSource::freedesktopScreenSaver, false, false, 0,
     {hint(true), active(true), hint(false)}, {E::screenLocked}},
    {"screenSaverSourceLockedAtStart", LockSource::gnomeScreenSaver, true, true, 0,
     {active(true), active(false)}, {E::screenUnlocked}},
    {"noSourceGivesNoLocks", LockSource::none, false, std::nullopt, 0,
     {hint(true), active(true), active(false), hint(false)}, {}},
    {"sleepAndWakeEveryTime", LockSource::none, false, std::nullopt, 0,
     {sleep(true), sleep(false), sleep(true), sleep(false)}, {E::willSleep, E::didWake, E::willSleep, E::didWake}},
    {"displaysComingBackOn", LockSource::logind, false, false, 0,
     {power(3), power(0), power(1), power(0)}, {E::screensWoke, E::screensWoke}},
    {"displaysAlreadyOnGiveNothing", LockSource::logind, false, false, 0, {power(0)}, {}},
    {"displaysOffAtStart", LockSource::logind, false, false, 3, {power(0)}, {E::screensWoke}},
    {"displayModeUnknownAtStart", LockSource::logind, false, false, std::nullopt, {power(0)}, {E::screensWoke}},
    {"aSuspendWithTheDisplaysOff", LockSource::logind, false, false, 0,
     {hint(true), power(3), sleep(true), sleep(false), power(0)},
     {E::screenLocked, E::willSleep, E::didWake, E::screensWoke}},
};

// Each row of the table above becomes its own test through ValuesIn.
class SessionSignalTranslatorTest : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(SessionSignalTranslatorTest, TurnsTheSignalsIntoTheseEvents) {
    const TranslationCase& c = GetParam();
    // The arguments in order are the lock source, whether the screen is locked at start, the
    // screensaver state at start (nullopt when unknown) and the power save mode at start (nullopt
    // when unknown).
    SessionSignalTranslator translator(c.source, c.lockedAtStart, c.screenSaverActiveAtStart, c.powerSaveModeAtStart);
    std::vector<SessionEvent> events;
    for (const Signal& signal : c.signals) {
        std::optional<SessionEvent> event;
        switch (signal.kind) {
            // value != 0 turns the stored 0 or 1 back into the bool the method takes.
            case Signal::hint: event = translator.lockedHintChanged(signal.value != 0); break;
            case Signal::active: event = translator.screenSaverActiveChanged(signal.value != 0); break;
            case Signal::sleep: event = translator.prepareForSleep(signal.value != 0); break;
            // The mode goes through as an int, since values other than 0 and 1 are used, such as
            // 3.
            case Signal::power: event = translator.powerSaveModeChanged(signal.value); break;
        }
        // Every method returns nullopt when a signal yields no event, and only the events that are
        // produced are collected.
        if (event) events.push_back(*event);
    }
    EXPECT_EQ(events, c.expected);
}

// Each case's name becomes the test name, so the names must stay unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Table, SessionSignalTranslatorTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<TranslationCase>& info) { return info.param.name; });

// Even told it is locked at start, a translator with no source reports the screen as unlocked.
TEST(SessionSignalTranslatorTest, WithoutASourceTheScreenNeverReadsLocked) {
    SessionSignalTranslator translator(LockSource::none, true, true, std::nullopt);
    EXPECT_FALSE(translator.locked());
}

}  // namespace
}  // namespace orvanta
