// The panel's rows, texts and actions over the coordinator, the session and
// the enrolled-face store.
#include "menubar/menu_panel_model.h"

#include <stdexcept>
#include <utility>

#include "core/app_log.h"
#include "menubar/login_item.h"
#include "menubar/panel_texts.h"
#include "platform/core/app_info.h"
#include "platform/core/login_item_service.h"
#include "platform/core/platform_services.h"
#include "platform/input/accessibility_trust.h"
#include "runtime/executor.h"
#include "runtime/task.h"
#include "runtime/thread_checks.h"
#include "security/secure_credential_manager.h"

namespace orvanta {

// The constructor is private, so every model lives in a shared_ptr; confirm, enrollOrReenroll,
// reportProblem and the delete-all action depend on that for weak_from_this. A null coordinator or
// session throws std::logic_error here instead of failing on first use.
std::shared_ptr<MenuPanelModel> MenuPanelModel::create(std::shared_ptr<UnlockCoordinator> coordinator,
                                                       std::shared_ptr<SessionController> session,
                                                       OpenWindow openWindow, MenuPanelSeams seams,
                                                       Options options) {
    if (!coordinator || !session) throw std::logic_error("MenuPanelModel needs a coordinator and a session");
    return std::shared_ptr<MenuPanelModel>(new MenuPanelModel(std::move(coordinator), std::move(session),
                                                              std::move(openWindow), seams, std::move(options)));
}

// An empty options.store falls back to FaceEnrollmentStore::shared(). seams_ holds only
// references, so the objects behind them must outlive the model.
MenuPanelModel::MenuPanelModel(std::shared_ptr<UnlockCoordinator> coordinator,
                               std::shared_ptr<SessionController> session, OpenWindow openWindow,
                               MenuPanelSeams seams, Options options)
    : coordinator_(std::move(coordinator)),
      session_(std::move(session)),
      store_(options.store ? options.store : FaceEnrollmentStore::shared()),
      openWindow_(std::move(openWindow)),
      seams_(seams),
      options_(std::move(options)) {}

// There is one subscription per watched observable, plus one for the updater's canCheckForUpdates
// when an updater was given, which is why the reserve adds 1. The two panel-local observables are
// watched too, so preview and login-item changes also trigger `onChange`.
std::vector<Subscription> MenuPanelModel::observeChanges(const std::function<void()>& onChange) const {
    const UnlockCoordinator& c = *coordinator_;
    const SessionController& s = *session_;
    const std::vector<const ObservableBase*> watched{
        &c.isScanning(), &c.isEnabled(), &c.lastAttemptAt(), &c.lastAttemptSucceeded(), &c.lastAttemptSeconds(),
        &c.statusMessage(), &c.lastOutcome(), &c.lastSimilarity(), &c.pipeline(), &c.pipelineError(),
        &c.showsLockDelayHint(), &c.isEnrolling(), &c.developerMode(), &c.scanOnLock(), &c.enhancedLiveness(),
        &c.matchThreshold(), &c.storedPasswordRejected(), &s.isUnlocked(), &s.hasPassword(),
        &s.isAccessibilityTrusted(), &s.errorMessage(), &store_->identities(), &store_->isLocked(),
        &previewUserView_, &loginItemOn_,
    };
    std::vector<Subscription> subscriptions;
    subscriptions.reserve(watched.size() + 1);
    for (const ObservableBase* observable : watched) subscriptions.push_back(observable->subscribe(onChange));
    if (options_.updater) subscriptions.push_back(options_.updater->canCheckForUpdates().subscribe(onChange));
    return subscriptions;
}

// The inputs are a snapshot of the current values. The clock comes from the main executor's
// wallNow, so tests on virtual time get a fixed "now".
PanelStatus MenuPanelModel::status() const {
    const PanelStatusInputs inputs{
        .isScanning = coordinator_->isScanning().get(),
        .isEnabled = coordinator_->isEnabled().get(),
        .lastAttemptAt = coordinator_->lastAttemptAt().get(),
        .lastAttemptSucceeded = coordinator_->lastAttemptSucceeded().get(),
        .hasEnrollmentForCurrentModel = coordinator_->hasEnrollmentForCurrentModel(),
        .hasPassword = session_->hasPassword().get(),
        .isAccessibilityTrusted = session_->isAccessibilityTrusted().get(),
        .isUnlocked = session_->isUnlocked().get(),
        .storedPasswordRejected = coordinator_->storedPasswordRejected().get(),
    };
    return panelStatus(inputs, mainExecutor().wallNow());
}

// The formatting is left to the calendar seam; there is no attempt time, and so no text, before
// the first attempt.
std::string MenuPanelModel::lastAttemptTimeText() const {
    const std::optional<Date> at = coordinator_->lastAttemptAt().get();
    if (!at) return {};
    return seams_.calendar.shortTime(*at);
}

std::string MenuPanelModel::statusDetail() const {
    // While typing is held the failure shown is the rejected password, whatever
    // the status text has said since (a test scan's, say).
    const std::string message = coordinator_->storedPasswordRejected().get()
                                    ? std::string(UnlockCoordinator::storedPasswordRejectedStatus)
                                    : coordinator_->statusMessage().get();
    // The time text is empty before any attempt and is handed on as it is, together with the
    // attempt's duration and the chosen message.
    return orvanta::statusDetail(status(), {lastAttemptTimeText(), coordinator_->lastAttemptSeconds().get(), message});
}

std::optional<std::string> MenuPanelModel::headerError() const {
    // A pipeline error hides any session error; the session's message is shown only while the
    // pipeline reports none.
    if (const auto& error = coordinator_->pipelineError().get()) return error;
    return session_->errorMessage().get();
}

bool MenuPanelModel::isEnableSwitchEnabled() const {
    // Both a stored password and an enrollment for the current model are needed; missing either
    // greys out the face-unlock switch.
    return session_->hasPassword().get() && coordinator_->hasEnrollmentForCurrentModel();
}

void MenuPanelModel::setEnabled(bool on) { coordinator_->setIsEnabled(on); }

// This is the same condition that hides the lock-delay hint, so the checklist and the hint never
// show together.
bool MenuPanelModel::showsChecklist() const { return status() == PanelStatus::setupNeeded; }

// The four rows always come in this order. The enrollment row's button stays disabled until the
// session is unlocked; the other buttons are always enabled. Each done flag is read live.
std::vector<ChecklistItem> MenuPanelModel::checklist() const {
    const bool unlocked = session_->isUnlocked().get();
    return {
        {"키보드 입력 권한", session_->isAccessibilityTrusted().get(), "허용", true, PanelAction::requestAccessibility},
        {"본인 인증", unlocked, "확인", true, PanelAction::startSessionUnlock},
        {"로그인 비밀번호 저장", session_->hasPassword().get(), "저장", true, PanelAction::openPasswordWindow},
        {"내 얼굴 등록", coordinator_->hasEnrollmentForCurrentModel(), "등록", unlocked, PanelAction::openEnrollment},
    };
}

std::optional<std::string> MenuPanelModel::modelIdentifier() const {
    const auto& pipeline = coordinator_->pipeline().get();
    // Without a pipeline there is no model identifier, and panelIdentity then returns an identity
    // with no primary.
    if (!pipeline) return std::nullopt;
    return pipeline->embedder().modelIdentifier();
}

// Only identities enrolled with the current pipeline's model count.
PanelIdentity MenuPanelModel::identity() const { return panelIdentity(store_->identities().get(), modelIdentifier()); }

IdentityTexts MenuPanelModel::identityTexts() const {
    // The third argument looks at enabled identities of any model. With no primary for the current
    // model, true yields the "re-enroll" texts and false the "nothing registered" texts.
    return orvanta::identityTexts(store_->isLocked().get(), identity(), !store_->enabledIdentities().empty());
}

bool MenuPanelModel::showsAddEnvironment() const {
    const PanelIdentity me = identity();
    // Adding an environment is offered only once a primary exists and before any environment has
    // been enrolled.
    return me.primary.has_value() && me.environmentCount == 0;
}

std::string MenuPanelModel::enrollButtonTitle() const { return identity().primary ? "다시 등록" : "등록"; }

bool MenuPanelModel::identityButtonsEnabled() const {
    // The identity buttons are off while locked or while an enrollment is in progress, so a second
    // enrollment can't be started on top of a running one.
    return session_->isUnlocked().get() && !coordinator_->isEnrolling().get();
}

bool MenuPanelModel::showsLockDelayHint() const {
    return coordinator_->showsLockDelayHint().get() && status() != PanelStatus::setupNeeded;
}

bool MenuPanelModel::showsDeveloperBox() const {
    // previewUserView_ is set by showUserView and cleared by showDeveloperBox, so the box can be
    // hidden in developer mode without turning the mode off.
    return coordinator_->developerMode().get() && !previewUserView_.get();
}

// This yields two lines, or three when an outcome is set. A missing similarity shows "—", a
// missing model identifier shows "-", and the threshold is the effective one, printed with 2
// decimals.
std::vector<std::string> MenuPanelModel::developerStatusLines() const {
    std::vector<std::string> lines;
    lines.push_back("상태: " + coordinator_->statusMessage().get());
    const std::optional<float> similarity = coordinator_->lastSimilarity().get();
    lines.push_back("유사도 " + (similarity ? decimalText(*similarity, 3) : std::string("—")) + " / 기준 " +
                    decimalText(coordinator_->effectiveMatchThreshold(), 2) + " · " +
                    modelIdentifier().value_or("-"));
    if (const auto& outcome = coordinator_->lastOutcome().get()) lines.push_back(*outcome);
    return lines;
}

std::string MenuPanelModel::testScanTitle() const {
    return coordinator_->isScanning().get() ? "스캔 중지" : "테스트 스캔";
}

bool MenuPanelModel::isTestScanEnabled() const { return coordinator_->hasEnrollmentForCurrentModel(); }

void MenuPanelModel::setScanOnLock(bool on) { coordinator_->setScanOnLock(on); }
void MenuPanelModel::setEnhancedLiveness(bool on) { coordinator_->setEnhancedLiveness(on); }
void MenuPanelModel::setDeveloperMode(bool on) { coordinator_->setDeveloperMode(on); }

std::string MenuPanelModel::versionText() const {
    return "오르반 for Linux " + platformServices().appInfo().shortVersion();
}

std::vector<PanelMenuItem> MenuPanelModel::moreMenu() const {
    using Kind = PanelMenuItem::Kind;
    // One divider value is reused for both separators.
    const PanelMenuItem divider{Kind::divider, "", true, false, false, PanelAction::quit};
    std::vector<PanelMenuItem> items;
    items.push_back({Kind::button,
                     session_->hasPassword().get() ? "로그인 비밀번호 다시 저장…" : "로그인 비밀번호 저장…", true,
                     false, false, PanelAction::openPasswordWindow});
    // The lock item appears only while the session is unlocked.
    if (session_->isUnlocked().get()) {
        items.push_back({Kind::button, "세션 잠그기", true, false, false, PanelAction::lockSession});
    }
    items.push_back(divider);
    items.push_back({Kind::button, "모든 데이터 지우기…", true, true, false, PanelAction::confirmDeleteAll});
    // "Show the developer box again" appears only while the user view is being previewed.
    if (previewUserView_.get()) {
        items.push_back({Kind::button, "개발자 박스 다시 보기", true, false, false, PanelAction::showDeveloperBox});
    }
    items.push_back(divider);
    // The checkmark follows loginItemOn_, which panelDidAppear and setLoginItemOn refresh from the
    // service.
    items.push_back({Kind::toggle, "로그인할 때 자동 실행", true, false, loginItemOn_.get(), PanelAction::toggleLoginItem});
    // A build that names no update feed has nothing to check against: no item.
    if (platformServices().appInfo().updateFeedAddress()) {
        // The item is shown but disabled when there is no updater or when the updater currently
        // can't check.
        const bool canCheck = options_.updater && options_.updater->canCheckForUpdates().get();
        items.push_back({Kind::button, "업데이트 확인…", canCheck, false, false, PanelAction::requestUpdateCheck});
    }
    items.push_back({Kind::button, "정보…", true, false, false, PanelAction::openAbout});
    items.push_back({Kind::button, "오르반 종료", true, false, false, PanelAction::quit});
    return items;
}

std::string MenuPanelModel::reportSubject() const { return "오르반 문제 신고 — " + seams_.host.hostName(); }

void MenuPanelModel::panelDidAppear() {
    // The panel reads the service on every appearance, so the toggle shows the service's state
    // rather than whatever was last set here.
    loginItemOn_.set(platformServices().loginItems().status() == LoginItemStatus::enabled);
}

void MenuPanelModel::setLoginItemOn(bool on) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // The switch moves at once, before the service call. If setLoginItemEnabled logs an error and
    // returns, the read-back below sets the switch to whatever the service reports.
    loginItemOn_.set(on);
    setLoginItemEnabled(on);
    loginItemOn_.set(platformServices().loginItems().status() == LoginItemStatus::enabled);
}

void MenuPanelModel::perform(PanelAction action) {
    ORVANTA_ASSERT_MAIN_THREAD();
    switch (action) {
    case PanelAction::requestAccessibility: requestAccessibility(); return;
    // The unlock runs as a spawned task, so perform returns before it finishes.
    case PanelAction::startSessionUnlock: spawn(session_->unlockSession()); return;
    case PanelAction::openPasswordWindow: openWindow("password"); return;
    case PanelAction::openEnrollment: openEnrollment(false); return;
    case PanelAction::addEnvironment: openEnrollment(true); return;
    case PanelAction::enrollOrReenroll: enrollOrReenroll(); return;
    case PanelAction::openLockScreenSettings: seams_.settings.openLockScreenSettings(); return;
    case PanelAction::showUserView: previewUserView_.set(true); return;
    case PanelAction::toggleTestScan: toggleTestScan(); return;
    case PanelAction::revealLogFile: revealLogFile(); return;
    case PanelAction::reportProblem: reportProblem(); return;
    case PanelAction::lockSession: lockSession(); return;
    case PanelAction::confirmDeleteAll: {
        // The confirmation runs on a later turn; the weak reference means a model destroyed by
        // then deletes nothing.
        std::weak_ptr<MenuPanelModel> weak = weak_from_this();
        confirm("저장된 비밀번호와 얼굴 데이터를 모두 지울까요?", "모두 지우기", [weak] {
            if (auto self = weak.lock()) self->deleteAllData();
        });
        return;
    }
    case PanelAction::showDeveloperBox: previewUserView_.set(false); return;
    case PanelAction::toggleLoginItem: setLoginItemOn(!loginItemOn_.get()); return;
    case PanelAction::requestUpdateCheck: requestUpdateCheck(); return;
    case PanelAction::openAbout: openWindow("about"); return;
    case PanelAction::quit:
        // Without a quit callback this action does nothing.
        if (options_.quit) options_.quit();
        return;
    }
}

void MenuPanelModel::confirm(std::string message, std::string confirmTitle, std::function<void()> action) {
    std::weak_ptr<MenuPanelModel> weak = weak_from_this();
    // The alert is posted rather than run inline, so it runs after the current action returns.
    mainExecutor().post([weak, message = std::move(message), confirmTitle = std::move(confirmTitle),
                         action = std::move(action)] {
        auto self = weak.lock();
        if (!self) return;
        // Orvanta is brought forward first so the modal alert appears in front of other
        // applications.
        self->seams_.activation.activateIgnoringOtherApps();
        const AlertResponse response = self->seams_.alert.runModal(message, confirmTitle, "취소");
        // Only the first (confirming) button runs `action`; "취소" or any other response does
        // nothing, and an empty `action` is skipped.
        if (response == AlertResponse::firstButton && action) action();
    });
}

void MenuPanelModel::openWindow(const std::string& identifier) const {
    // Without an openWindow callback, requests to open a window are dropped.
    if (openWindow_) openWindow_(identifier);
}

void MenuPanelModel::requestAccessibility() {
    // No dialog of the desktop grants the permission: while it is missing, the
    // keyboard-permission window shows how to grant it.
    if (!seams_.accessibility.requestTrust()) openWindow(keyboardPermissionWindow);
    // Polling starts whether or not the permission was granted just now, so the session's trust
    // flag is kept current either way.
    session_->startAccessibilityPolling();
}

void MenuPanelModel::openEnrollment(bool addsEnvironment) {
    // The add-environment flag is set on the coordinator before the enrollment window opens.
    coordinator_->setEnrollmentAddsEnvironment(addsEnvironment);
    openWindow("enroll");
}

void MenuPanelModel::enrollOrReenroll() {
    // The flag is reset because enrolling from here is never an added environment.
    coordinator_->setEnrollmentAddsEnvironment(false);
    if (!identity().primary) {
        openWindow("enroll");
        return;
    }
    // An existing primary means re-enrollment, so the user is asked first and the window opens
    // only after confirming.
    std::weak_ptr<MenuPanelModel> weak = weak_from_this();
    confirm("등록했던 얼굴값이 모두 초기화되고 처음부터 다시 등록합니다.", "다시 등록", [weak] {
        if (auto self = weak.lock()) self->openWindow("enroll");
    });
}

void MenuPanelModel::toggleTestScan() {
    if (coordinator_->isScanning().get()) {
        coordinator_->cancelScan();
    } else {
        // When no scan is running, this starts one; when a scan is running, the else branch
        // cancels it instead.
        coordinator_->startScan(false);
    }
}

void MenuPanelModel::revealLogFile() {
    // Without a log file there is nothing to reveal, and this does nothing.
    if (const auto file = AppLog::fileURL()) seams_.files.reveal(*file);
}

void MenuPanelModel::reportProblem() {
    const auto file = AppLog::fileURL();
    // Without a log file no report is composed at all, since there is nothing to attach.
    if (!file) return;
    // Where no mail program takes the mail, the log file is shown instead.
    std::weak_ptr<MenuPanelModel> weak = weak_from_this();
    // The mail goes to supportAddress with the log attached. The callback captures a copy of the
    // path, so it doesn't depend on the log file URL staying the same.
    seams_.mail.compose({supportAddress}, reportSubject(), *file, [weak, log = *file] {
        if (auto self = weak.lock()) self->seams_.files.reveal(log);
    });
}

void MenuPanelModel::lockSession() {
    // The scan is cancelled first, then the session key is cleared, then the session is refreshed
    // so its observables report the locked state.
    coordinator_->cancelScan();
    SecureCredentialManager::setSessionKey(std::nullopt);
    session_->refresh();
}

void MenuPanelModel::deleteAllData() {
    // Any running scan is cancelled before the session deletes the stored password and face data.
    coordinator_->cancelScan();
    session_->deleteAllData();
}

void MenuPanelModel::requestUpdateCheck() {
    // Orvanta is activated even without an updater; the check itself runs only when one was given.
    seams_.activation.activateIgnoringOtherApps();
    if (options_.updater) options_.updater->controller().checkForUpdates();
}

}  // namespace orvanta
