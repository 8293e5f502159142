// The presence check's password dialog: a real background thread asks and
// waits, the test's thread (the user-interface thread of the virtual-time
// executor) runs the posted dialog and answers it; confirming, cancelling,
// Escape, closing, a dialog that never opened and an application that ends
// while the dialog is open; then the same through a real PAM transaction
// (pam_exec with the typed password on its input).
#include "ui/windows/presence_dialog_prompt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <QApplication>
#include <QTest>

#include "offscreen_application.h"
#include "platform/linux/keyring/pam_presence_authenticator.h"
#include "runtime/background_runner.h"
#include "security/session_controller.h"
#include "support/temporary_directory.h"
#include "support/test_environment.h"
#include "ui/windows/presence_password_dialog.h"
#include "typing.h"
#include "window_renders.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

PresencePasswordDialog* openDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<PresencePasswordDialog*>(window);
        if (dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

std::string text(const std::optional<SecureBytes>& bytes) { return std::string(bytes->begin(), bytes->end()); }

class PresenceDialogPromptTest : public ::testing::Test {
protected:
    PresenceDialogPromptTest() { testing::ensureOffscreenApplication(); }
    ~PresenceDialogPromptTest() override {
        // Dialogs closed with WA_DeleteOnClose go at the next turn of Qt's loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs `ask` on a thread of its own, as the presence backend does.
    template <class T>
    std::future<T> askOnAnotherThread(std::function<T()> ask) {
        return std::async(std::launch::async, std::move(ask));
    }
    std::future<std::optional<SecureBytes>> ask(PresencePromptRequest request) {
        return askOnAnotherThread<std::optional<SecureBytes>>([request] { return askInPresenceDialog(request); });
    }

    // Runs the user-interface thread until the dialog is open.
    PresencePasswordDialog& waitForDialog() {
        EXPECT_TRUE(env.runtime.ui.runUntil([] { return openDialog() != nullptr; }));
        PresencePasswordDialog* dialog = openDialog();
        if (dialog == nullptr) throw std::runtime_error("no dialog opened");
        return *dialog;
    }

    template <class T>
    static bool answered(std::future<T>& answer) {
        return answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }

    testing::TestEnvironment env;  // first: it must outlive the rest
    const PresencePromptRequest request{SessionController::unlockReason, "Password: ", false};
};

TEST_F(PresenceDialogPromptTest, TheTypedPasswordGoesBackToTheWaitingThread) {
    auto answer = ask(request);
    PresencePasswordDialog& dialog = waitForDialog();
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);  // it waits

    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.reasonLabel().text(), QString::fromUtf8(SessionController::unlockReason));
    EXPECT_EQ(dialog.passwordField().echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.passwordField().placeholderText(), QString::fromUtf8("Password"));
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("본인 인증"));

    testing::typeText(&dialog.passwordField(), QString::fromUtf8("비밀 pass"));
    const QImage image = testing::renderWindow(dialog);
    testing::writeRender(image, "presence-dialog");
    EXPECT_GT(testing::countPixels(image, testing::isInk, testing::renderedArea(dialog.reasonLabel(), dialog)), 50);

    QString sharedWithTheField = dialog.passwordField().text();
    QTest::mouseClick(&dialog.confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(answered(answer));
    const std::optional<SecureBytes> typed = answer.get();
    ASSERT_TRUE(typed);
    EXPECT_EQ(text(typed), "비밀 pass");
    EXPECT_EQ(sharedWithTheField, QString(sharedWithTheField.size(), QChar(0)));  // wiped in place
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(PresenceDialogPromptTest, ReturnConfirmsAndAnEchoedQuestionShowsItsAnswer) {
    auto answer = ask(PresencePromptRequest{"reason", "Token:", true});
    PresencePasswordDialog& dialog = waitForDialog();
    EXPECT_EQ(dialog.passwordField().echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog.passwordField().placeholderText(), QString::fromUtf8("Token"));
    testing::typeText(&dialog.passwordField(), QString::fromUtf8("123456"));
    QTest::keyClick(&dialog.passwordField(), Qt::Key_Return);
    ASSERT_TRUE(answered(answer));
    EXPECT_EQ(text(answer.get()), "123456");
}

TEST_F(PresenceDialogPromptTest, EveryWayOfNotConfirmingAnswersNothing) {
    const std::pair<const char*, std::function<void(PresencePasswordDialog&)>> ways[] = {
        {"취소", [](PresencePasswordDialog& d) { QTest::mouseClick(&d.cancelButton(), Qt::LeftButton); }},
        {"Escape", [](PresencePasswordDialog& d) { QTest::keyClick(&d.passwordField(), Qt::Key_Escape); }},
        {"closing the window", [](PresencePasswordDialog& d) { d.close(); }},
        {"the dialog destroyed", [](PresencePasswordDialog& d) { delete &d; }},
    };
    for (const auto& [way, dismiss] : ways) {
        SCOPED_TRACE(way);
        auto answer = ask(request);
        PresencePasswordDialog& dialog = waitForDialog();
        testing::typeText(&dialog.passwordField(), QString::fromUtf8("typed"));
        dismiss(dialog);
        ASSERT_TRUE(answered(answer));
        EXPECT_FALSE(answer.get());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openDialog(), nullptr);
    }
}

TEST_F(PresenceDialogPromptTest, ADialogThatNeverOpensAnswersNothing) {
    auto answer = ask(request);
    // Waits (in real time, without running it) for the other thread to post the dialog.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (env.runtime.ui.pendingPosts() == 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    ASSERT_EQ(env.runtime.ui.pendingPosts(), 1u);
    env.runtime.ui.discardAll();  // the user-interface thread goes away before it opens the dialog
    ASSERT_TRUE(answered(answer));
    EXPECT_FALSE(answer.get());
}

TEST_F(PresenceDialogPromptTest, AnEndingApplicationAnswersNothingSoItsPoolCanEnd) {
    // The question comes from a job on the pool, as a confirmation does.
    ThreadPoolRunner pool(1);
    installBackgroundRunner(&pool);
    std::promise<std::optional<SecureBytes>> asked;
    auto answer = asked.get_future();
    pool.submit([&asked, request = request] { asked.set_value(askInPresenceDialog(request)); });
    PresencePasswordDialog& dialog = waitForDialog();

    // The event loop has stopped; the application shuts its pool down.
    auto ending = std::async(std::launch::async, [&pool] { pool.shutDown(); });
    const bool ended = ending.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    dialog.close();  // where the shutdown still waits, this lets it go: the test fails rather than hangs
    ending.wait();
    installBackgroundRunner(&env.runtime.background);

    EXPECT_TRUE(ended) << "the pool's shutdown waited for the dialog's answer";
    ASSERT_TRUE(answered(answer));
    EXPECT_FALSE(answer.get());
}

// A real PAM transaction: pam_exec asks for the password through the
// conversation and hands it to a script that compares it with the right one.
class PamDialogTest : public PresenceDialogPromptTest {
protected:
    PamDialogTest() {
        const fs::path checker = folder.path() / "check-password";
        std::ofstream(checker) << "#!/bin/bash\nIFS= read -r -d '' typed || true\n[ \"$typed\" = 'correct horse' ]\n";
        fs::permissions(checker, fs::perms::owner_all);
        std::ofstream(folder.path() / "orvanta")
            << "auth required pam_exec.so quiet expose_authtok " << checker.string() << "\n"
            << "account required pam_permit.so\n";
    }

    std::future<PresenceOutcome> confirm() {
        PamPresenceConfig config;
        config.configDirectory = folder.path().string();
        config.user = "orvanta-test";
        return askOnAnotherThread<PresenceOutcome>([config] {
            PamPresenceAuthenticator presence(config, presenceDialogPrompt(), {});
            return presence.confirmUser(SessionController::unlockReason);
        });
    }

    testing::TemporaryDirectory folder;
};

struct PamCase {
    const char* typed;  // nothing: the user cancels
    PresenceOutcome outcome;
};

TEST_F(PamDialogTest, TheDialogAnswersPamsPasswordQuestion) {
    const PamCase cases[] = {
        {"correct horse", PresenceOutcome::confirmed},
        {"wrong horse", PresenceOutcome::failed},
        {nullptr, PresenceOutcome::cancelled},
    };
    for (const PamCase& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "cancelled");
        auto outcome = confirm();
        PresencePasswordDialog& dialog = waitForDialog();
        EXPECT_EQ(dialog.reasonLabel().text(), QString::fromUtf8(SessionController::unlockReason));
        if (c.typed) {
            testing::typeText(&dialog.passwordField(), QString::fromUtf8(c.typed));
            QTest::mouseClick(&dialog.confirmButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(&dialog.cancelButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(answered(outcome));
        EXPECT_EQ(outcome.get(), c.outcome);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace orvanta
