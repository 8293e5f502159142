// The password window on the offscreen platform, with the real session
// controller over the in-memory keyring: when "저장" is enabled, what Return
// does, the save path (the bytes that reach the keyring, the fields wiped,
// the window dismissed), a failed save, "취소", and renders of its states.
#include "ui/windows/password_setup_view.h"

#include <gtest/gtest.h>

#include <string>

#include <QTest>

#include "offscreen_application.h"
#include "runtime/scoped_blocking_call.h"
#include "security/secure_credential_manager.h"
#include "support/test_environment.h"
#include "typing.h"
#include "window_renders.h"

namespace orvanta {
namespace {

using testing::countPixels;
using testing::isErrorRed;
using testing::isInk;
using testing::renderedArea;

// The members are built in the order they are declared and destroyed in reverse. So the offscreen
// application exists before the view, env comes before the session and the view that use it, and
// env is torn down last.
class PasswordSetupViewTest : public ::testing::Test {
protected:

    // Runs the user-interface turns and the background jobs (the confirmation) to the end.
    void settle() {
        // The user-interface queue is drained first. Then background jobs run one at a time, each
        // followed by a user-interface turn, so whatever a job posts back runs before the next
        // job. The loop ends when runNext reports nothing left.
        env.runtime.ui.runUntilIdle();
        while (env.runtime.background.runNext()) env.runtime.ui.runUntilIdle();
    }

    // The text arrives as key events, the way a user types it, unlike the setText calls some tests
    // use.
    void type(const QString& password, const QString& confirm) {
        testing::typeText(&view.passwordField(), password);
        testing::typeText(&view.confirmField(), confirm);
    }

    // A missing "encryptedPassword" item gives nullopt, so "nothing stored" is told apart from any
    // stored value. Otherwise the loaded bytes are copied into a std::string so they can be
    // compared with UTF-8 literals.
    std::optional<std::string> storedPassword() {
        ScopedAllowBlocking allow("the test reads what the keyring holds");
        if (!env.keychain.item("encryptedPassword")) return std::nullopt;
        const SecureBytes password = SecureCredentialManager::loadPassword();
        return std::string(password.begin(), password.end());
    }

    // The comma expression calls ensureOffscreenApplication and yields true. Being the first
    // member, it runs before any widget is constructed.
    const bool qt = (testing::ensureOffscreenApplication(), true);  // before the view
    testing::TestEnvironment env{{.realFileSystem = true}};  // it must outlive the rest
    // The view below gets this same session, and so does the fresh view in the cancel test.
    std::shared_ptr<SessionController> session = SessionController::create(env.accessibility, FaceEnrollmentStore::create());
    // The view's dismissal callback increments this. The tests compare it with the number of
    // dismissals expected so far.
    int dismissed = 0;
    PasswordSetupView view{session, [this] { ++dismissed; }};
};

// One row of the table: the two texts, and whether "저장" should then be enabled.
struct ValidationCase {
    const char* password;
    const char* confirm;
    bool enabled;
};

// setText alone changes the enabled state, so no background work is started and no settle is
// needed. The rows show that the match is exact: it is case-sensitive, nothing is trimmed, and any
// non-empty text counts, even blanks.
TEST_F(PasswordSetupViewTest, SaveIsEnabledOnlyForAnEqualNonEmptyConfirmation) {
    const ValidationCase cases[] = {
        {"", "", false},
        {"pw", "", false},
        {"", "pw", false},
        {"correct horse", "correct horse", true},
        {"correct horse", "correct horse ", false},  // a trailing blank
        {" correct horse", "correct horse", false},  // nothing is trimmed
        {"Correct horse", "correct horse", false},
        {"   ", "   ", true},  // blanks are a password
        {"비밀번호123", "비밀번호123", true},
    };
    // Every row reuses the same view. Each row sets both fields, so nothing carries over from the
    // previous row.
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(std::string("password \"") + c.password + "\", confirmation \"" + c.confirm + "\"");
        view.passwordField().setText(QString::fromUtf8(c.password));
        view.confirmField().setText(QString::fromUtf8(c.confirm));
        EXPECT_EQ(view.saveButton().isEnabled(), c.enabled);
        // The label stays hidden even for unequal pairs such as "pw" and "".
        EXPECT_TRUE(view.errorLabel().isHidden());  // no message for an unusable entry
    }
}

TEST_F(PasswordSetupViewTest, TheFieldsAreMaskedAndSayWhatTheyAreFor) {
    EXPECT_EQ(view.passwordField().echoMode(), QLineEdit::Password);
    EXPECT_EQ(view.confirmField().echoMode(), QLineEdit::Password);
    EXPECT_EQ(view.passwordField().placeholderText(), QString::fromUtf8("비밀번호"));
    EXPECT_EQ(view.confirmField().placeholderText(), QString::fromUtf8("비밀번호 확인"));
    EXPECT_EQ(view.saveButton().text(), QString::fromUtf8("저장"));
    EXPECT_EQ(view.cancelButton().text(), QString::fromUtf8("취소"));
    // RendersEmptyAndFilled relies on this width, checking the render as 360 * renderScale.
    EXPECT_EQ(view.width(), 360);
}

TEST_F(PasswordSetupViewTest, SavingStoresTheTypedBytesThenWipesTheFieldsAndDismisses) {
    type(QString::fromUtf8("correct horse 비밀"), QString::fromUtf8("correct horse 비밀"));
    // The copy shares the field's characters, so it shows what the wipe did to them after the
    // field lets go.
    QString sharedWithTheField = view.passwordField().text();  // shares the field's own buffer
    QTest::mouseClick(&view.saveButton(), Qt::LeftButton);
    settle();

    // The session was closed: the user was asked first, with the unlock reason.
    EXPECT_EQ(env.presence.reasons(), std::vector<std::string>{SessionController::unlockReason});
    // The comparison is with the UTF-8 bytes of the text, so the two Hangul syllables arrive as 6
    // bytes.
    EXPECT_EQ(storedPassword(), std::optional<std::string>("correct horse 비밀"));
    EXPECT_TRUE(view.saved());
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(view.passwordField().text().isEmpty());
    EXPECT_TRUE(view.confirmField().text().isEmpty());
    // Without undo history, the wiped text cannot be brought back into the field.
    EXPECT_FALSE(view.passwordField().isUndoAvailable());
    // The field's buffer was overwritten in place before it was let go.
    ASSERT_EQ(sharedWithTheField.size(), 16);
    // There are 16 UTF-16 units: 14 for "correct horse " and one per Hangul syllable, and every
    // one of them is now zero.
    EXPECT_EQ(sharedWithTheField, QString(16, QChar(0)));
    EXPECT_TRUE(view.errorLabel().isHidden());
}

TEST_F(PasswordSetupViewTest, ABlankPasswordIsHandedOnUnchanged) {
    type(QString::fromUtf8("   "), QString::fromUtf8("   "));
    // save() is called directly, so the enabled button is bypassed, but the same confirmation and
    // keyring path runs.
    view.save();
    settle();
    EXPECT_EQ(storedPassword(), std::optional<std::string>("   "));
    EXPECT_EQ(dismissed, 1);
}

// Both passes share one view, so the counts add up. In the password pass, the unequal Return
// leaves 0 and Enter makes it 1. In the confirmation pass, the count starts at 1, stays 1, then
// becomes 2.
TEST_F(PasswordSetupViewTest, ReturnInEitherFieldSavesOnlyAMatchingPassword) {
    for (const bool inConfirmation : {false, true}) {
        SCOPED_TRACE(inConfirmation ? "Return in the confirmation" : "Return in the password");
        QLineEdit& field = inConfirmation ? view.confirmField() : view.passwordField();
        view.passwordField().setText(QString::fromUtf8("first"));
        view.confirmField().setText(QString::fromUtf8("firsT"));
        // "first" against "firsT" differs only in case, which is enough to block the save.
        QTest::keyClick(&field, Qt::Key_Return);
        settle();
        EXPECT_EQ(dismissed, inConfirmation ? 1 : 0);
        EXPECT_EQ(view.passwordField().text(), QString::fromUtf8("first"));  // unequal: nothing happened

        view.confirmField().setText(QString::fromUtf8("first"));
        // The keypad's Enter key triggers the save just as Return does.
        QTest::keyClick(&field, Qt::Key_Enter);
        settle();
        EXPECT_EQ(dismissed, inConfirmation ? 2 : 1);
        EXPECT_EQ(storedPassword(), std::optional<std::string>("first"));
        EXPECT_TRUE(view.passwordField().text().isEmpty());
    }
}

TEST_F(PasswordSetupViewTest, AFailedSaveKeepsTheFieldsAndShowsTheErrorUntilASaveSucceeds) {
    // Only the next presence check reports cancelled. With nothing queued, the second save below
    // is confirmed.
    env.presence.queue(PresenceOutcome::cancelled);
    type(QString::fromUtf8("pw"), QString::fromUtf8("pw"));
    view.save();
    settle();

    EXPECT_FALSE(view.saved());
    EXPECT_EQ(dismissed, 0);
    // The fields are kept, so the retry at the end saves "pw" without retyping.
    EXPECT_EQ(view.passwordField().text(), QString::fromUtf8("pw"));
    EXPECT_EQ(view.confirmField().text(), QString::fromUtf8("pw"));
    EXPECT_FALSE(view.errorLabel().isHidden());
    EXPECT_EQ(view.errorLabel().text(), QString::fromUtf8("Authentication was cancelled or failed."));
    EXPECT_FALSE(storedPassword());
    view.show();
    const QImage failed = testing::renderWindow(view);
    testing::writeRender(failed, "password-error");
    // Only pixels inside the label's rendered rectangle are counted. More than 20 red ones show
    // that the message is drawn in red.
    EXPECT_GT(countPixels(failed, isErrorRed, renderedArea(view.errorLabel(), view)), 20);

    view.save();
    settle();
    EXPECT_TRUE(view.saved());
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(view.errorLabel().isHidden());
    EXPECT_TRUE(view.passwordField().text().isEmpty());
    EXPECT_EQ(storedPassword(), std::optional<std::string>("pw"));
    const QImage saved = testing::renderWindow(view);
    testing::writeRender(saved, "password-saved");
    // No area is passed, so the whole render is searched. Not one red pixel remains once the save
    // succeeds.
    EXPECT_EQ(countPixels(saved, isErrorRed), 0);
}

TEST_F(PasswordSetupViewTest, TheWindowStaysAsItIsWhileTheSaveWaitsForTheConfirmation) {
    type(QString::fromUtf8("pw"), QString::fromUtf8("pw"));
    view.save();
    // Only the user-interface queue runs, so the background confirmation stays open.
    env.runtime.ui.runUntilIdle();
    ASSERT_EQ(env.runtime.background.pending(), 1u);  // the confirmation is open

    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(view.passwordField().text(), QString::fromUtf8("pw"));
    EXPECT_TRUE(view.passwordField().isEnabled());
    EXPECT_TRUE(view.saveButton().isEnabled());
    // The text is appended to the current "pw", giving "pwx".
    testing::typeText(&view.confirmField(), QString::fromUtf8("x"));  // the user may still type
    EXPECT_EQ(view.confirmField().text(), QString::fromUtf8("pwx"));

    settle();
    // The keyring gets "pw", not "pwx": the later typing changes nothing already on its way.
    EXPECT_EQ(storedPassword(), std::optional<std::string>("pw"));  // what was current when saving began
    EXPECT_EQ(dismissed, 1);
    // The field is cleared even though it was edited while the save was pending.
    EXPECT_TRUE(view.confirmField().text().isEmpty());
}

TEST_F(PasswordSetupViewTest, CancelDismissesWithoutSavingOrClearingAnything) {
    // An error left by an earlier action shows when the window opens.
    env.presence.queue(PresenceOutcome::cancelled);
    // With cancelled queued, this unlock fails and leaves its error message on the shared session.
    // The view built next shows that message as soon as it opens.
    spawn(session->unlockSession());
    settle();
    // This view shares the session and the dismissed counter. The fixture's view plays no part in
    // this test.
    PasswordSetupView fresh(session, [this] { ++dismissed; });
    ASSERT_FALSE(fresh.errorLabel().isHidden());

    testing::typeText(&fresh.passwordField(), QString::fromUtf8("pw"));
    QTest::mouseClick(&fresh.cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(fresh.passwordField().text(), QString::fromUtf8("pw"));
    EXPECT_EQ(session->errorMessage().get(), std::optional<std::string>("Authentication was cancelled or failed."));
    // The cancel asked the presence check nothing: the single call belongs to the unlock above.
    EXPECT_EQ(env.presence.calls(), 1u);  // only the earlier unlock asked
    EXPECT_FALSE(storedPassword());
}

TEST_F(PasswordSetupViewTest, RendersEmptyAndFilled) {
    view.show();
    const QImage empty = testing::renderWindow(view);
    testing::writeRender(empty, "password-empty");
    EXPECT_EQ(empty.width(), 360 * testing::renderScale);
    EXPECT_EQ(countPixels(empty, isErrorRed), 0);
    // The headline is drawn in the top rows, inside the 20 inset.
    EXPECT_GT(countPixels(empty, isInk, QRect(20 * 2, 20 * 2, 200 * 2, 16 * 2)), 50);
    // The top 18 logical rows hold no ink, so the headline starts below them.
    EXPECT_EQ(countPixels(empty, isInk, QRect(0, 0, empty.width(), 18 * 2)), 0);

    type(QString::fromUtf8("correct horse"), QString::fromUtf8("correct horse"));
    const QImage filled = testing::renderWindow(view);
    testing::writeRender(filled, "password-filled");
    // The masked characters add ink, so the field's area is darker when filled than when empty.
    EXPECT_GT(countPixels(filled, isInk, renderedArea(view.passwordField(), view)),
              countPixels(empty, isInk, renderedArea(view.passwordField(), view)));
}

}  // namespace
}  // namespace orvanta
