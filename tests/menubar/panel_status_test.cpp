// The panel's status over the coordinator's and the session's states: the
// order of the tests, the 20-second window of the last attempt, and the
// title, symbol and colour of every status.
#include "menubar/panel_status.h"

#include <gtest/gtest.h>

#include <string>

#include "support/param_test_names.h"

namespace orvanta {
namespace {

// A fixed instant passed to panelStatus as the current time; attempt times below are offsets from
// it in seconds.
const Date now{800'000'000};

// Everything in place, enabled, no attempt yet: ready.
PanelStatusInputs allSet() {
    // The baseline every case edits. storedPasswordRejected is left at the struct's default, which
    // the cases read as no hold, since only the cases that set it to true expect the held
    // behaviour.
    return {.isScanning = false,
            .isEnabled = true,
            .lastAttemptAt = std::nullopt,
            .lastAttemptSucceeded = std::nullopt,
            .hasEnrollmentForCurrentModel = true,
            .hasPassword = true,
            .isAccessibilityTrusted = true,
            .isUnlocked = true};
}

// One row of the table: a name that becomes the generated test's name, a function that edits the
// ready baseline, and the status panelStatus must return for the result.
struct PanelStatusCase {
    const char* name;
    void (*change)(PanelStatusInputs&);
    PanelStatus expected;
};

const PanelStatusCase statusCases[] = {
    {"all set, no attempt", [](PanelStatusInputs&) {}, PanelStatus::ready},
    {"scanning", [](PanelStatusInputs& in) { in.isScanning = true; }, PanelStatus::scanning},
    {"scanning without a password",
     [](PanelStatusInputs& in) {
         // Scanning wins even with the password missing and the switch off, so the scan test runs
         // before the setup and switch tests.
         in.isScanning = true;
         in.hasPassword = false;
         in.isEnabled = false;
     },
     PanelStatus::scanning},
    {"no password", [](PanelStatusInputs& in) { in.hasPassword = false; }, PanelStatus::setupNeeded},
    {"no enrollment", [](PanelStatusInputs& in) { in.hasEnrollmentForCurrentModel = false; },
     PanelStatus::setupNeeded},
    {"no keyboard permission", [](PanelStatusInputs& in) { in.isAccessibilityTrusted = false; },
     PanelStatus::setupNeeded},
    {"not set up and switched off",
     [](PanelStatusInputs& in) {
         // Missing setup outranks the switch: a case that is both unset and switched off shows
         // setupNeeded, not off.
         in.isEnabled = false;
         in.hasPassword = false;
     },
     PanelStatus::setupNeeded},
    {"switched off", [](PanelStatusInputs& in) { in.isEnabled = false; }, PanelStatus::off},
    {"switched off with the session closed",
     [](PanelStatusInputs& in) {
         // The switch is tested before the session, so off wins over a closed session.
         in.isEnabled = false;
         in.isUnlocked = false;
     },
     PanelStatus::off},
    {"session closed", [](PanelStatusInputs& in) { in.isUnlocked = false; }, PanelStatus::touchIDNeeded},
    {"session closed after a recent success",
     [](PanelStatusInputs& in) {
         // The session test comes before the attempt window, so even a success at this exact
         // instant still shows touchIDNeeded.
         in.isUnlocked = false;
         in.lastAttemptAt = now;
         in.lastAttemptSucceeded = true;
     },
     PanelStatus::touchIDNeeded},
    {"succeeded 5 s ago",
     [](PanelStatusInputs& in) {
         in.lastAttemptAt = Date{now.secondsSinceReference - 5};
         in.lastAttemptSucceeded = true;
     },
     PanelStatus::opened},
    {"failed 5 s ago",
     [](PanelStatusInputs& in) {
         in.lastAttemptAt = Date{now.secondsSinceReference - 5};
         in.lastAttemptSucceeded = false;
     },
     PanelStatus::failed},
    {"recent attempt with no outcome",
     [](PanelStatusInputs& in) { in.lastAttemptAt = Date{now.secondsSinceReference - 5}; }, PanelStatus::failed},
    {"succeeded 19.999 s ago",
     [](PanelStatusInputs& in) {
         // Still inside the window. The next case, at exactly 20 s, falls back to ready, so the
         // window is open at its upper end.
         in.lastAttemptAt = Date{now.secondsSinceReference - 19.999};
         in.lastAttemptSucceeded = true;
     },
     PanelStatus::opened},
    {"succeeded exactly 20 s ago",
     [](PanelStatusInputs& in) {
         in.lastAttemptAt = Date{now.secondsSinceReference - 20};
         in.lastAttemptSucceeded = true;
     },
     PanelStatus::ready},
    {"failed a minute ago",
     [](PanelStatusInputs& in) {
         // Older than 20 s, an ordinary failure no longer shows and the status returns to ready.
         in.lastAttemptAt = Date{now.secondsSinceReference - 60};
         in.lastAttemptSucceeded = false;
     },
     PanelStatus::ready},
    {"attempt in the future (clock set back)",
     [](PanelStatusInputs& in) {
         // The attempt lies an hour after now, giving a negative age. It still counts as inside
         // the window, so a clock set back shows opened rather than ready.
         in.lastAttemptAt = Date{now.secondsSinceReference + 3600};
         in.lastAttemptSucceeded = true;
     },
     PanelStatus::opened},
    // A stored password that did not open the screen shows as long as typing
    // is held, however old the attempt, after the four tests before it.
    {"password rejected, no attempt since the start",
     [](PanelStatusInputs& in) { in.storedPasswordRejected = true; }, PanelStatus::failed},
    {"password rejected a minute ago",
     [](PanelStatusInputs& in) {
         // Unlike the ordinary failure a minute old above, this one still shows failed: the hold
         // does not depend on the 20-second window.
         in.storedPasswordRejected = true;
         in.lastAttemptAt = Date{now.secondsSinceReference - 60};
         in.lastAttemptSucceeded = false;
     },
     PanelStatus::failed},
    {"password rejected a day ago",
     [](PanelStatusInputs& in) {
         in.storedPasswordRejected = true;
         in.lastAttemptAt = Date{now.secondsSinceReference - 86'400};
         in.lastAttemptSucceeded = false;
     },
     PanelStatus::failed},
    {"password rejected, scanning",
     [](PanelStatusInputs& in) {
         // Scanning still takes precedence over the held password.
         in.storedPasswordRejected = true;
         in.isScanning = true;
     },
     PanelStatus::scanning},
    {"password rejected, then deleted",
     [](PanelStatusInputs& in) {
         // With the password gone, the setup test comes first, so the hold no longer shows as
         // failed.
         in.storedPasswordRejected = true;
         in.hasPassword = false;
     },
     PanelStatus::setupNeeded},
    {"password rejected, switched off",
     [](PanelStatusInputs& in) {
         in.storedPasswordRejected = true;
         in.isEnabled = false;
     },
     PanelStatus::off},
    {"password rejected, session closed",
     [](PanelStatusInputs& in) {
         in.storedPasswordRejected = true;
         in.isUnlocked = false;
     },
     PanelStatus::touchIDNeeded},
};

// A value-parameterised fixture. paramName builds each generated test's name from the case's name
// field.
class PanelStatusTable : public ::testing::TestWithParam<PanelStatusCase> {};

TEST_P(PanelStatusTable, FirstMatchingTestWins) {
    PanelStatusInputs in = allSet();
    // Edits a fresh copy of the baseline, so no case's changes reach another case.
    GetParam().change(in);
    EXPECT_EQ(panelStatus(in, now), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(States, PanelStatusTable, ::testing::ValuesIn(statusCases), testing::paramName<PanelStatusCase>);

// The code column pins each enumerator's integer value. Reordering PanelStatus therefore fails
// here, as does any change to a title, symbol name or tint.
TEST(PanelStatusTest, EveryStatusHasItsTitleSymbolAndColour) {
    struct Row {
        PanelStatus status;
        int code;
        const char* title;
        const char* symbol;
        PanelTint tint;
    };
    const Row rows[] = {
        {PanelStatus::off, 0, "꺼짐", "lock.fill", PanelTint::darkGray},
        {PanelStatus::setupNeeded, 1, "설정 필요", "wrench.and.screwdriver", PanelTint::darkGray},
        {PanelStatus::touchIDNeeded, 2, "인증 필요", "touchid", PanelTint::orange},
        {PanelStatus::ready, 3, "준비됨", "face.smiling", PanelTint::green},
        {PanelStatus::scanning, 4, "확인 중", "faceid", PanelTint::accent},
        {PanelStatus::opened, 5, "열렸어요", "lock.open.fill", PanelTint::green},
        {PanelStatus::failed, 6, "못 열었어요", "exclamationmark", PanelTint::orange},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(static_cast<int>(row.status), row.code);
        EXPECT_EQ(title(row.status), row.title);
        EXPECT_EQ(symbolName(row.status), row.symbol);
        EXPECT_EQ(tint(row.status), row.tint);
    }
}

}  // namespace
}  // namespace orvanta
