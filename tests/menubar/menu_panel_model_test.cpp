// The tray panel's model against a real coordinator, a real session
// controller and the shared face store on fakes: the status and rows it
// decides, the checklist's, identity row's, developer box's and menu's
// actions, and the shared confirmation's confirm and cancel paths.
#include "menubar/menu_panel_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/app_log.h"
#include "core/app_settings.h"
#include "menubar/panel_texts.h"
#include "support/panel_fixture.h"
#include "runtime/scoped_blocking_call.h"

namespace orvanta {
namespace {

using testing::PanelFixture;

// Flattens the more-menu into titles and shows each divider as an em dash, so a whole menu can be
// checked as one vector compare.
std::vector<std::string> menuTitles(const MenuPanelModel& model) {
    std::vector<std::string> titles;
    for (const PanelMenuItem& item : model.moreMenu()) {
        titles.push_back(item.kind == PanelMenuItem::Kind::divider ? "—" : item.title);
    }
    return titles;
}

// Throws when no item has the title, so a missing item fails the test and the code never
// dereferences end().
const PanelMenuItem& menuItem(const std::vector<PanelMenuItem>& items, const std::string& title) {
    const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.title == title; });
    if (found == items.end()) throw std::runtime_error("no menu item " + title);
    return *found;
}

class MenuPanelModelTest : public PanelFixture {};

// In a fresh environment nothing is done. Only the identity check at index 1 can be pressed;
// enrolling at index 3 waits for an open session.
TEST_F(MenuPanelModelTest, FreshStartNeedsSetUpAndOffersEveryChecklistItem) {
    auto panel = makeModel();
    EXPECT_EQ(panel->status(), PanelStatus::setupNeeded);
    EXPECT_TRUE(panel->showsChecklist());
    EXPECT_FALSE(panel->isEnableSwitchEnabled());
    const std::vector<ChecklistItem> items = panel->checklist();
    ASSERT_EQ(items.size(), 4u);
    const char* titles[] = {"키보드 입력 권한", "본인 인증", "로그인 비밀번호 저장", "내 얼굴 등록"};
    const char* buttons[] = {"허용", "확인", "저장", "등록"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(items[i].title, titles[i]);
        EXPECT_EQ(items[i].buttonTitle, buttons[i]);
        EXPECT_FALSE(items[i].done);
    }
    EXPECT_TRUE(items[1].buttonEnabled);
    EXPECT_FALSE(items[3].buttonEnabled);  // enrolling needs the open session
}

// refreshAccessibility is what makes the session notice the revoked permission. After it, the
// status is set-up-needed, but the switch stays enabled and the other three checklist items stay
// done.
TEST_F(MenuPanelModelTest, WithoutThePermissionTheSwitchIsEnabledButTheChecklistShows) {
    setUpFully();
    env.accessibility.setTrusted(false);
    session->refreshAccessibility();
    auto panel = makeModel();
    EXPECT_EQ(panel->status(), PanelStatus::setupNeeded);
    EXPECT_TRUE(panel->isEnableSwitchEnabled());
    const std::vector<ChecklistItem> items = panel->checklist();
    EXPECT_FALSE(items[0].done);
    EXPECT_TRUE(items[1].done && items[2].done && items[3].done);

    // The request is counted once and also starts the session's poll task, which waits for the
    // permission to be granted.
    panel->perform(PanelAction::requestAccessibility);
    EXPECT_EQ(env.accessibility.requests(), 1u);
    EXPECT_TRUE(session->accessibilityPollTask().get());
}

// No dialog grants the keyboard permission: "허용" opens the window that says
// how, unless the request finds it granted after all.
TEST_F(MenuPanelModelTest, AllowingThePermissionOpensTheWindowThatSaysHowWhileItIsMissing) {
    // makeCoreObjects rebuilds everything on each pass so the two passes share no state. Trust is
    // set only after the model is built, so the model always starts with the permission missing
    // and only the request sees the granted state.
    for (const bool grantedMeanwhile : {false, true}) {
        SCOPED_TRACE(grantedMeanwhile);
        makeCoreObjects();
        env.accessibility.setTrusted(false);
        session->refreshAccessibility();
        auto panel = makeModel();
        // Cleared after makeModel so that only the windows opened by the request are counted.
        opened.clear();
        env.accessibility.setTrusted(grantedMeanwhile);
        panel->perform(PanelAction::requestAccessibility);
        EXPECT_EQ(opened, grantedMeanwhile ? std::vector<std::string>{}
                                           : std::vector<std::string>{MenuPanelModel::keyboardPermissionWindow});
    }
}

TEST_F(MenuPanelModelTest, ChecklistActionsOpenTheSessionAndTheWindows) {
    auto panel = makeModel();
    coordinator->setEnrollmentAddsEnvironment(true);
    panel->perform(PanelAction::openPasswordWindow);
    panel->perform(PanelAction::openEnrollment);
    EXPECT_EQ(opened, (std::vector<std::string>{"password", "enroll"}));
    // Opening enrollment from the checklist clears the add-environment flag that was set just
    // before, so it starts a fresh enrollment.
    EXPECT_FALSE(coordinator->enrollmentAddsEnvironment().get());

    panel->perform(PanelAction::startSessionUnlock);
    // The unlock finishes on a later turn, and after it both the identity check and the enroll
    // button change.
    settle();
    EXPECT_TRUE(session->isUnlocked().get());
    EXPECT_TRUE(panel->checklist()[1].done);
    EXPECT_TRUE(panel->checklist()[3].buttonEnabled);
}

TEST_F(MenuPanelModelTest, SwitchStoresTheSettingAndTheStatusFollows) {
    setUpFully();
    auto panel = makeModel();
    EXPECT_EQ(panel->status(), PanelStatus::off);
    EXPECT_EQ(panel->statusDetail(), "노트북을 열면 비밀번호로 엽니다");
    EXPECT_TRUE(panel->isEnableSwitchEnabled());
    EXPECT_FALSE(panel->showsChecklist());

    // One call changes both the coordinator and the stored setting, and the status and its detail
    // text follow without any further call.
    panel->setEnabled(true);
    EXPECT_TRUE(coordinator->isEnabled().get());
    {
        ScopedAllowBlocking allow("the test reads the stored setting itself");
        EXPECT_TRUE(AppSettings::defaults().boolean(AppSettings::isEnabledKey));
    }
    EXPECT_EQ(panel->status(), PanelStatus::ready);
    EXPECT_EQ(panel->statusDetail(), "노트북을 열면 내 Face로 바로 열립니다");
}

TEST_F(MenuPanelModelTest, ObservedChangesReachTheView) {
    setUpFully();
    auto panel = makeModel();
    int changes = 0;
    // The returned handle is held in watch for the whole test. Only at least one notification is
    // required, because the number per change is not fixed.
    const auto watch = panel->observeChanges([&] { ++changes; });
    panel->setEnabled(true);
    EXPECT_GE(changes, 1);
    const int before = changes;
    panel->perform(PanelAction::showUserView);
    EXPECT_GT(changes, before);
}

TEST_F(MenuPanelModelTest, IdentityRowOfAPrimaryIdentityAndItsEnvironments) {
    setUpFully();
    auto panel = makeModel();
    EXPECT_EQ(panel->identityTexts().title, "내 얼굴");
    EXPECT_TRUE(panel->showsAddEnvironment());
    EXPECT_EQ(panel->enrollButtonTitle(), "다시 등록");
    EXPECT_TRUE(panel->identityButtonsEnabled());

    // Adding an environment sets the coordinator's flag and opens the enrollment window.
    panel->perform(PanelAction::addEnvironment);
    EXPECT_TRUE(coordinator->enrollmentAddsEnvironment().get());
    EXPECT_EQ(opened, std::vector<std::string>{"enroll"});

    enroll("나 · 밤", Date{799'900'000});
    EXPECT_FALSE(panel->showsAddEnvironment());
    // environmentCount is 1 while the subtitle starts with a count of 2, so the count in the text
    // is one more than this field.
    EXPECT_EQ(panel->identity().environmentCount, 1);
    EXPECT_TRUE(panel->identityTexts().subtitle.starts_with("환경 2개 · 최근 "));

    // Buttons are disabled for as long as an enrollment is running.
    coordinator->setIsEnrolling(true);
    EXPECT_FALSE(panel->identityButtonsEnabled());
}

TEST_F(MenuPanelModelTest, ReenrollingAsksFirstAndClearsTheFlagEitherWay) {
    setUpFully();
    auto panel = makeModel();
    struct Case {
        AlertResponse answer;
        std::vector<std::string> windows;
    };
    // secondButton cancels and opens nothing, firstButton confirms and opens enrollment. Either
    // way the flag is already cleared before the answer arrives, as the check before settle shows.
    for (const Case& c : {Case{AlertResponse::secondButton, {}}, Case{AlertResponse::firstButton, {"enroll"}}}) {
        opened.clear();
        alert.answers = {c.answer};
        coordinator->setEnrollmentAddsEnvironment(true);
        panel->perform(PanelAction::enrollOrReenroll);
        EXPECT_FALSE(coordinator->enrollmentAddsEnvironment().get());
        EXPECT_TRUE(opened.empty());  // the alert waits for the next turn
        settle();
        EXPECT_EQ(opened, c.windows);
    }
    // One alert per pass, and the app is activated before each one, which gives two activations.
    ASSERT_EQ(alert.shown.size(), 2u);
    EXPECT_EQ(alert.shown[0].message, "등록했던 얼굴값이 모두 초기화되고 처음부터 다시 등록합니다.");
    EXPECT_EQ(alert.shown[0].confirmTitle, "다시 등록");
    EXPECT_EQ(alert.shown[0].cancelTitle, "취소");
    EXPECT_EQ(activation.activations, 2);
}

// With no primary identity there is nothing to reset, so enrollment opens on the same call and no
// alert is ever queued.
TEST_F(MenuPanelModelTest, EnrollingWithoutAPrimaryIdentityOpensAtOnce) {
    auto panel = makeModel();
    panel->perform(PanelAction::enrollOrReenroll);
    EXPECT_EQ(opened, std::vector<std::string>{"enroll"});
    EXPECT_EQ(panel->enrollButtonTitle(), "등록");
    settle();
    EXPECT_TRUE(alert.shown.empty());
}

TEST_F(MenuPanelModelTest, LockingTheSessionShowsTheLockedTexts) {
    setUpFully();
    auto panel = makeModel();
    panel->setEnabled(true);
    // Index 1 of the more-menu is the lock item only while the session is unlocked.
    EXPECT_EQ(menuTitles(*panel)[1], "세션 잠그기");

    panel->perform(PanelAction::lockSession);
    settle();
    EXPECT_FALSE(session->isUnlocked().get());
    EXPECT_EQ(panel->status(), PanelStatus::touchIDNeeded);
    EXPECT_EQ(panel->statusDetail(), "재시작 뒤에는 한 번 인증해야 해요");
    EXPECT_EQ(panel->identityTexts().title, "내 얼굴");
    EXPECT_EQ(panel->identityTexts().subtitle, "인증하면 보여요");
    EXPECT_FALSE(panel->identityButtonsEnabled());
    const auto titles = menuTitles(*panel);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "세션 잠그기"), 0);
    // Locking only closes the session, so the stored password entry is still in the keychain.
    EXPECT_TRUE(env.keychain.item("encryptedPassword").has_value());  // the stored items stay
}

TEST_F(MenuPanelModelTest, DeleteAllCancelledChangesNothing) {
    setUpFully();
    auto panel = makeModel();
    // secondButton is the cancel answer here, so the password, the unlocked session and the one
    // stored identity all remain.
    alert.answers = {AlertResponse::secondButton};
    panel->perform(PanelAction::confirmDeleteAll);
    settle();
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_EQ(alert.shown[0].message, "저장된 비밀번호와 얼굴 데이터를 모두 지울까요?");
    EXPECT_EQ(alert.shown[0].confirmTitle, "모두 지우기");
    EXPECT_TRUE(session->hasPassword().get());
    EXPECT_TRUE(session->isUnlocked().get());
    EXPECT_EQ(FaceEnrollmentStore::shared()->identities().get().size(), 1u);
}

TEST_F(MenuPanelModelTest, DeleteAllConfirmedCancelsTheScanThenDeletes) {
    setUpFully();
    auto panel = makeModel();
    startTestScan();
    ASSERT_TRUE(coordinator->isScanning().get());
    // On confirm the running scan is cancelled before anything is deleted. Running the UI queue
    // until it is idle lets both steps finish before the checks.
    alert.answers = {AlertResponse::firstButton};
    panel->perform(PanelAction::confirmDeleteAll);
    env.runtime.ui.runUntilIdle();
    EXPECT_FALSE(coordinator->isScanning().get());
    EXPECT_FALSE(session->hasPassword().get());
    EXPECT_FALSE(session->isUnlocked().get());
    EXPECT_FALSE(env.keychain.item("encryptedPassword").has_value());
    EXPECT_TRUE(FaceEnrollmentStore::shared()->identities().get().empty());
    EXPECT_EQ(panel->status(), PanelStatus::setupNeeded);
}

// Before set-up the menu has eight entries, and the update check is listed but disabled until the
// framework reports that it can check.
TEST_F(MenuPanelModelTest, MenuItemsFollowTheState) {
    env.appInfo.feed = "https://orvanta.org/appcast.xml";
    auto panel = makeModel();
    EXPECT_EQ(menuTitles(*panel),
              (std::vector<std::string>{"로그인 비밀번호 저장…", "—", "모든 데이터 지우기…", "—", "로그인할 때 자동 실행",
                                        "업데이트 확인…", "정보…", "오르반 종료"}));
    EXPECT_TRUE(menuItem(panel->moreMenu(), "모든 데이터 지우기…").destructive);
    EXPECT_FALSE(menuItem(panel->moreMenu(), "업데이트 확인…").enabled);

    // After set-up and the user view, the password item changes its title, and the lock item and
    // the item to show the developer box again are added.
    setUpFully();
    panel->perform(PanelAction::showUserView);
    framework->setCanCheck(true);
    settle();
    EXPECT_EQ(menuTitles(*panel),
              (std::vector<std::string>{"로그인 비밀번호 다시 저장…", "세션 잠그기", "—", "모든 데이터 지우기…",
                                        "개발자 박스 다시 보기", "—", "로그인할 때 자동 실행", "업데이트 확인…", "정보…",
                                        "오르반 종료"}));
    EXPECT_TRUE(menuItem(panel->moreMenu(), "업데이트 확인…").enabled);

    // A user-started check is counted once, and the app is brought forward first.
    panel->perform(PanelAction::requestUpdateCheck);
    EXPECT_EQ(framework->userChecks, 1);
    EXPECT_EQ(activation.activations, 1);
    panel->perform(PanelAction::openAbout);
    EXPECT_EQ(opened, std::vector<std::string>{"about"});
}

// A build that names no update feed has no update check to offer.
TEST_F(MenuPanelModelTest, TheUpdateCheckIsOfferedOnlyByABuildThatNamesAFeed) {
    // Two feeds with different schemes both offer the check, while no feed does not. In all three
    // cases the menu still ends with the about item and then quit.
    struct Build {
        std::optional<std::string> feed;
        bool offersCheck;
    };
    for (const Build& build : {Build{"https://orvanta.org/appcast.xml", true}, Build{"file:///srv/feed.xml", true},
                               Build{std::nullopt, false}}) {
        SCOPED_TRACE(build.feed.value_or("no feed"));
        env.appInfo.feed = build.feed;
        auto panel = makeModel();
        framework->setCanCheck(true);
        settle();
        const std::vector<std::string> titles = menuTitles(*panel);
        EXPECT_EQ(std::count(titles.begin(), titles.end(), "업데이트 확인…"), build.offersCheck ? 1 : 0);
        EXPECT_EQ(titles.back(), "오르반 종료");
        EXPECT_EQ(titles[titles.size() - 2], "정보…");
    }
}

TEST_F(MenuPanelModelTest, LoginItemSwitchShowsWhatTheServiceReports) {
    auto panel = makeModel();
    env.loginItems.currentStatus = LoginItemStatus::enabled;
    // The switch shows whatever the service reports when the panel appears, not a stored value.
    panel->panelDidAppear();
    EXPECT_TRUE(panel->loginItemOn().get());

    panel->setLoginItemOn(false);
    EXPECT_FALSE(panel->loginItemOn().get());
    // Setting the switch to off and toggling it each call the service once, in that order, as
    // unregister and then register.
    panel->perform(PanelAction::toggleLoginItem);
    EXPECT_TRUE(panel->loginItemOn().get());
    EXPECT_EQ(env.loginItems.calls, (std::vector<std::string>{"unregister", "register"}));

    // A refused change springs back.
    env.loginItems.failure = "cannot write";
    // The change fails, so both the switch and the menu's check mark go back to on.
    panel->setLoginItemOn(false);
    EXPECT_TRUE(panel->loginItemOn().get());
    EXPECT_TRUE(menuItem(panel->moreMenu(), "로그인할 때 자동 실행").checked);
}

TEST_F(MenuPanelModelTest, DeveloperBoxHidesForTheUserViewAndComesBack) {
    setUpFully();
    auto panel = makeModel();
    EXPECT_FALSE(panel->showsDeveloperBox());
    // Developer mode is stored, while the user view only hides the box until it is shown again.
    // Turning the mode off hides the box and stores false.
    panel->setDeveloperMode(true);
    EXPECT_TRUE(panel->showsDeveloperBox());
    panel->perform(PanelAction::showUserView);
    EXPECT_FALSE(panel->showsDeveloperBox());
    panel->perform(PanelAction::showDeveloperBox);
    EXPECT_TRUE(panel->showsDeveloperBox());
    panel->setDeveloperMode(false);
    EXPECT_FALSE(panel->showsDeveloperBox());
    ScopedAllowBlocking allow("the test reads the stored setting itself");
    EXPECT_FALSE(AppSettings::defaults().boolean(AppSettings::developerModeKey));
}

TEST_F(MenuPanelModelTest, DeveloperLinesAndTheTestScanButton) {
    makeCoreObjects();
    auto panel = makeModel();
    const std::vector<std::string> lines = panel->developerStatusLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "상태: 대기 중");
    // The second line shows a dash for the similarity before any scan, the threshold with two
    // decimals, and the model's name.
    EXPECT_EQ(lines[1], "유사도 — / 기준 " + decimalText(coordinator->effectiveMatchThreshold(), 2) + " · sface-2021dec");
    // The test scan stays disabled until set-up is complete.
    EXPECT_FALSE(panel->isTestScanEnabled());

    setUpFully();
    EXPECT_TRUE(panel->isTestScanEnabled());
    EXPECT_EQ(panel->testScanTitle(), "테스트 스캔");
    startTestScan();
    EXPECT_TRUE(coordinator->isScanning().get());
    EXPECT_EQ(panel->testScanTitle(), "스캔 중지");
    EXPECT_EQ(panel->status(), PanelStatus::scanning);
    // The same action that starts a scan stops a running one.
    panel->perform(PanelAction::toggleTestScan);
    EXPECT_FALSE(coordinator->isScanning().get());
}

TEST_F(MenuPanelModelTest, WithoutAPipelineTheErrorShowsAndTheModelIsADash) {
    // With no resource folder no pipeline is built. Its error goes to the header, the model name
    // becomes "-", and set-up stays needed.
    modelRuntime.resourceFolder = std::nullopt;
    auto panel = makeModel();
    ASSERT_FALSE(coordinator->pipeline().get());
    ASSERT_TRUE(coordinator->pipelineError().get());
    EXPECT_EQ(panel->headerError(), coordinator->pipelineError().get());
    EXPECT_TRUE(panel->developerStatusLines()[1].ends_with(" · -"));
    EXPECT_EQ(panel->status(), PanelStatus::setupNeeded);
    EXPECT_FALSE(panel->identity().primary);
}

TEST_F(MenuPanelModelTest, HeaderErrorIsTheSessionsWithoutAPipelineError) {
    auto panel = makeModel();
    EXPECT_FALSE(panel->headerError());
    // A failed presence check leaves an error on the session. The header shows that error when
    // there is no pipeline error to show.
    env.presence.queue(PresenceOutcome::failed);
    panel->perform(PanelAction::startSessionUnlock);
    settle();
    ASSERT_TRUE(session->errorMessage().get());
    EXPECT_EQ(panel->headerError(), session->errorMessage().get());
}

TEST_F(MenuPanelModelTest, ProblemReportMailsTheLogElseShowsIt) {
    // Logging one line first makes sure the log file exists, so there is something to attach.
    AppLog::log("a line, so that the log file exists");
    auto panel = makeModel();
    const auto logFile = AppLog::fileURL();
    ASSERT_TRUE(logFile);
    panel->perform(PanelAction::reportProblem);
    ASSERT_EQ(mail.mails.size(), 1u);
    EXPECT_EQ(mail.mails[0].recipients, std::vector<std::string>{MenuPanelModel::supportAddress});
    EXPECT_EQ(mail.mails[0].subject, "오르반 문제 신고 — workstation");
    EXPECT_EQ(mail.mails[0].attachment, *logFile);
    EXPECT_TRUE(files.revealed.empty());

    // The mail program ends with a failure after it took the mail: the log is shown instead.
    mail.failLast();
    EXPECT_TRUE(files.revealed.empty()) << "the failure arrives on a later turn";
    settle();
    EXPECT_EQ(files.revealed, std::vector<std::filesystem::path>{*logFile});

    // With no mail program, the report reveals the log instead. revealLogFile reveals it at once,
    // without waiting for a later turn.
    mail.available = false;
    panel->perform(PanelAction::reportProblem);
    settle();
    EXPECT_EQ(files.revealed, (std::vector<std::filesystem::path>{*logFile, *logFile}));
    panel->perform(PanelAction::revealLogFile);
    EXPECT_EQ(files.revealed.size(), 3u);
}

TEST_F(MenuPanelModelTest, LockDelayHintShowsAfterWakesWhileUnlockedUnlessSetUpIsNeeded) {
    setUpFully();
    auto panel = makeModel();
    panel->setEnabled(true);
    // Two wakes while unlocked make the coordinator show the hint, and the panel follows it.
    wakeWhileUnlocked(2);
    ASSERT_TRUE(coordinator->showsLockDelayHint().get());
    EXPECT_TRUE(panel->showsLockDelayHint());
    panel->perform(PanelAction::openLockScreenSettings);
    EXPECT_EQ(settings.opened, 1);

    // Once set-up is needed again, the hint is hidden even though the coordinator still has it.
    env.accessibility.setTrusted(false);
    session->refreshAccessibility();
    EXPECT_EQ(panel->status(), PanelStatus::setupNeeded);
    EXPECT_FALSE(panel->showsLockDelayHint());
}

TEST_F(MenuPanelModelTest, QuitEndsAtOnceEvenWhileScanning) {
    setUpFully();
    auto panel = makeModel();
    startTestScan();
    ASSERT_TRUE(coordinator->isScanning().get());
    // Quit shows no confirmation, even in the middle of a scan.
    panel->perform(PanelAction::quit);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(alert.shown.empty());
}

TEST_F(MenuPanelModelTest, VersionLineKeepsItsBlankWithoutAVersion) {
    auto panel = makeModel();
    env.appInfo.version = "1.2.3";
    EXPECT_EQ(panel->versionText(), "오르반 for Linux 1.2.3");
    // An empty version keeps the trailing space after the prefix.
    env.appInfo.version = "";
    EXPECT_EQ(panel->versionText(), "오르반 for Linux ");
}

}  // namespace
}  // namespace orvanta
