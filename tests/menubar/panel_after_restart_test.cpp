// The tray panel after Orvanta starts again with everything set up (a new
// login): the session key is no longer in memory, so the enrolled faces
// cannot be read and the panel asks for "본인 인증" again before face unlock
// works. The README's first-run steps describe this state.
#include <gtest/gtest.h>

#include "core/app_settings.h"
#include "menubar/menu_panel_model.h"
#include "runtime/scoped_blocking_call.h"
#include "security/face_enrollment_store.h"
#include "security/secure_credential_manager.h"
#include "unlock/unlock_coordinator.h"
#include "support/panel_fixture.h"

namespace orvanta {
namespace {

class PanelAfterRestartTest : public testing::PanelFixture {
protected:
    // Ends this run's objects as the end of the process would, keeping what
    // lives on (the keyring items, the face file, the settings), and makes
    // them again as a new start of the application does.
    void restart() {
        model.reset();
        updater.reset();
        session.reset();
        coordinator.reset();
        UnlockCoordinator::resetCurrentForTesting();
        FaceEnrollmentStore::resetSharedForTesting();
        SecureCredentialManager::resetForTesting();  // the key lived only in the old process's memory
        settle();
    }

    // Set up and switched on, then started again where the last run had found
    // that the stored password does not open the screen, the session confirmed.
    std::shared_ptr<MenuPanelModel> restartHeld() {
        setUpFully();
        makeModel()->setEnabled(true);
        settle();
        env.defaults.put(AppSettings::storedPasswordRejectedKey, true);  // as the last run's judgement left it
        restart();
        auto panel = makeModel();
        panel->perform(PanelAction::startSessionUnlock);
        settle();
        return panel;
    }

    bool holdIsStored() const {
        ScopedAllowBlocking allow("the test reads the stored hold itself");
        return env.defaults.boolean(AppSettings::storedPasswordRejectedKey);
    }
};

TEST_F(PanelAfterRestartTest, TheSessionMustBeConfirmedAgainBeforeFaceUnlockWorks) {
    setUpFully();
    makeModel()->setEnabled(true);
    settle();
    ASSERT_EQ(model->status(), PanelStatus::ready);

    restart();
    auto panel = makeModel();
    EXPECT_TRUE(coordinator->isEnabled().get());  // the switch's setting is kept
    EXPECT_EQ(panel->status(), PanelStatus::setupNeeded);
    EXPECT_EQ(panel->statusDetail(), "아래 항목을 마치면 내 Face로 열 수 있어요");
    EXPECT_TRUE(panel->showsChecklist());
    EXPECT_FALSE(panel->isEnableSwitchEnabled());
    const std::vector<ChecklistItem> items = panel->checklist();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].done);   // 키보드 입력 권한
    EXPECT_FALSE(items[1].done);  // 본인 인증
    EXPECT_TRUE(items[1].buttonEnabled);
    EXPECT_TRUE(items[2].done);   // 로그인 비밀번호 저장: the keyring still holds it
    EXPECT_FALSE(items[3].done);  // 내 얼굴 등록: the faces cannot be read yet
    EXPECT_FALSE(items[3].buttonEnabled);

    panel->perform(PanelAction::startSessionUnlock);
    settle();
    EXPECT_EQ(panel->status(), PanelStatus::ready);
    EXPECT_EQ(panel->statusDetail(), "노트북을 열면 내 Face로 바로 열립니다");
    EXPECT_FALSE(panel->showsChecklist());
}

// Nothing is typed while the stored password is known not to open the screen,
// and the panel says so for as long as that lasts, with what to do.
TEST_F(PanelAfterRestartTest, ARejectedPasswordShowsAsFailedUntilItIsSavedAgain) {
    const std::string advice = "저장된 비밀번호로 열리지 않았어요. 비밀번호를 다시 저장해 주세요";
    auto panel = restartHeld();
    EXPECT_EQ(panel->status(), PanelStatus::failed);
    EXPECT_EQ(title(panel->status()), "못 열었어요");
    EXPECT_EQ(panel->statusDetail(), advice);

    // However long ago, and whatever the status text has said since.
    env.runtime.ui.setWallNow(Date{800'000'000 + 3 * 3600});
    startTestScan();
    ASSERT_TRUE(coordinator->isScanning().get());
    panel->perform(PanelAction::toggleTestScan);  // stopped before it ends
    settle();
    ASSERT_NE(coordinator->statusMessage().get(), UnlockCoordinator::storedPasswordRejectedStatus);
    EXPECT_EQ(panel->status(), PanelStatus::failed);
    EXPECT_EQ(panel->statusDetail(), advice);

    // The end of the hold alone redraws the panel: nothing else it shows changes here.
    int redraws = 0;
    const auto watch = panel->observeChanges([&] { ++redraws; });
    storePassword();
    EXPECT_GT(redraws, 0);
    EXPECT_FALSE(holdIsStored());
    EXPECT_EQ(panel->status(), PanelStatus::ready);
    EXPECT_EQ(panel->statusDetail(), "노트북을 열면 내 Face로 바로 열립니다");
}

TEST_F(PanelAfterRestartTest, DeletingAllDataEndsTheRejectedPasswordsHold) {
    auto panel = restartHeld();
    ASSERT_EQ(panel->status(), PanelStatus::failed);
    alert.answers = {AlertResponse::firstButton};
    panel->perform(PanelAction::confirmDeleteAll);
    settle();
    EXPECT_FALSE(session->hasPassword().get());
    EXPECT_FALSE(coordinator->storedPasswordRejected().get());
    EXPECT_FALSE(holdIsStored());
    EXPECT_EQ(coordinator->statusMessage().get(), UnlockCoordinator::idleStatus);
}

}  // namespace
}  // namespace orvanta
