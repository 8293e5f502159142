// What the tray panel shows and does, without the widgets.
//
// The panel is Orvanta's control surface: its status and what to do next, the
// switch for face unlock, the set-up checklist or the enrolled face, the
// lock-delay hint, the developer box, and the "…" menu. This model reads the
// unlock coordinator, the session and the enrolled-face store, decides every
// row, title and enabled state from them, and carries out the panel's
// actions. The Qt view (ui/panel/menu_panel_view.h) draws what the model answers and
// calls its actions; it decides nothing itself, so everything here is tested
// on fakes and virtual time.
//
//   auto model = MenuPanelModel::create(coordinator, session, openWindow, seams, {.updater = updater});
//   std::vector<Subscription> watch = model->observeChanges([&] { view.rebuild(); });
//   model->status();                       // PanelStatus::setupNeeded
//   for (const ChecklistItem& item : model->checklist()) ...;
//   model->perform(PanelAction::confirmDeleteAll);   // asks first, on a later turn
//
// The panel-local state (previewUserView, loginItemOn) lives here and only as
// long as the model. User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/panel_identity.h"
#include "menubar/panel_status.h"
#include "menubar/updater_controller.h"
#include "platform/core/host_info.h"
#include "platform/core/locale_calendar.h"
#include "platform/input/accessibility_trust.h"
#include "platform/ui/app_activation.h"
#include "platform/ui/desktop_handoff.h"
#include "platform/ui/modal_alert.h"
#include "runtime/observable.h"
#include "runtime/subscription.h"
#include "security/face_enrollment_store.h"
#include "security/session_controller.h"
#include "unlock/unlock_coordinator.h"

namespace orvanta {

// Everything a button, a checkbox or a menu item of the panel can do.
enum class PanelAction {
    requestAccessibility,   // checklist: "허용" (and the window on how to grant it)
    startSessionUnlock,     // header "인증하기", checklist "확인"
    openPasswordWindow,     // checklist "저장", menu item 1
    openEnrollment,         // checklist "등록"
    addEnvironment,         // identity "추가 등록"
    enrollOrReenroll,       // identity "등록" / "다시 등록"
    openLockScreenSettings, // lock-delay hint
    showUserView,           // developer box "사용자 화면 보기"
    toggleTestScan,         // developer box "테스트 스캔" / "스캔 중지"
    revealLogFile,          // developer box "로그 폴더"
    reportProblem,          // footer "문제 신고"
    lockSession,            // menu "세션 잠그기"
    confirmDeleteAll,       // menu "모든 데이터 지우기…"
    showDeveloperBox,       // menu "개발자 박스 다시 보기"
    toggleLoginItem,        // menu "로그인할 때 자동 실행"
    requestUpdateCheck,     // menu "업데이트 확인…"
    openAbout,              // menu "정보…"
    quit,                   // menu "오르반 종료"
};

struct ChecklistItem {
    std::string title;
    bool done = false;
    std::string buttonTitle;
    bool buttonEnabled = true;
    PanelAction action;
};

struct PanelMenuItem {
    enum class Kind { button, toggle, divider };
    Kind kind = Kind::button;
    std::string title;
    bool enabled = true;
    bool destructive = false;
    bool checked = false;  // toggles only
    PanelAction action = PanelAction::quit;
};

// The seams the panel hands work to. Each must outlive the model.
struct MenuPanelSeams {
    AppActivation& activation;
    ModalAlert& alert;
    MailComposer& mail;
    FileReveal& files;
    SettingsPaneOpener& settings;
    HostInfo& host;
    // The attempt's time of day in the user's locale.
    LocaleCalendar& calendar;
    // The keyboard permission the panel asks for: the one the session and
    // the coordinator were given.
    AccessibilityTrust& accessibility;
};

class MenuPanelModel : public std::enable_shared_from_this<MenuPanelModel> {
public:
    // The address problem reports are sent to.
    static constexpr const char* supportAddress = "support@orvanta.org";
    // The window that shows how to grant the keyboard permission.
    static constexpr const char* keyboardPermissionWindow = "keyboard";

    using OpenWindow = std::function<void(const std::string& identifier)>;

    struct Options {
        // The shared store when none is given.
        std::shared_ptr<FaceEnrollmentStore> store;
        // Nothing: the update check stays disabled.
        std::shared_ptr<UpdaterController> updater;
        // Ends the application at once.
        std::function<void()> quit;
    };

    static std::shared_ptr<MenuPanelModel> create(std::shared_ptr<UnlockCoordinator> coordinator,
                                                  std::shared_ptr<SessionController> session, OpenWindow openWindow,
                                                  MenuPanelSeams seams, Options options = {});

    MenuPanelModel(const MenuPanelModel&) = delete;
    MenuPanelModel& operator=(const MenuPanelModel&) = delete;

    UnlockCoordinator& coordinator() const { return *coordinator_; }
    SessionController& session() const { return *session_; }

    // Runs `onChange` after any change of what the panel reads.
    std::vector<Subscription> observeChanges(const std::function<void()>& onChange) const;

    // Header.
    PanelStatus status() const;
    std::string statusDetail() const;
    // The attempt's time of day in the user's locale, empty without an attempt.
    std::string lastAttemptTimeText() const;
    // The pipeline's error, else the session's; nothing without either.
    std::optional<std::string> headerError() const;

    // Rows.
    bool isEnableSwitchEnabled() const;
    void setEnabled(bool on);
    bool showsChecklist() const;
    std::vector<ChecklistItem> checklist() const;
    PanelIdentity identity() const;
    IdentityTexts identityTexts() const;
    bool showsAddEnvironment() const;
    std::string enrollButtonTitle() const;
    bool identityButtonsEnabled() const;
    bool showsLockDelayHint() const;

    // Developer box.
    bool showsDeveloperBox() const;
    std::vector<std::string> developerStatusLines() const;
    std::string testScanTitle() const;
    bool isTestScanEnabled() const;
    void setScanOnLock(bool on);
    void setEnhancedLiveness(bool on);
    void setDeveloperMode(bool on);

    // Footer and menu.
    std::string versionText() const;
    std::vector<PanelMenuItem> moreMenu() const;
    // The problem report's mail subject.
    std::string reportSubject() const;

    // Panel-local state.
    const Observable<bool>& loginItemOn() const { return loginItemOn_; }
    // The panel came on screen: reads the login item afresh.
    void panelDidAppear();
    // The login-item switch: sets it, switches the item, then shows what the service reports.
    void setLoginItemOn(bool on);

    void perform(PanelAction action);

    // The shared confirmation: on a later turn of the user-interface thread,
    // brings Orvanta forward, asks with `confirmTitle` and "취소", and runs
    // `action` only when the first button was chosen.
    void confirm(std::string message, std::string confirmTitle, std::function<void()> action);

private:
    MenuPanelModel(std::shared_ptr<UnlockCoordinator> coordinator, std::shared_ptr<SessionController> session,
                   OpenWindow openWindow, MenuPanelSeams seams, Options options);

    std::optional<std::string> modelIdentifier() const;
    void openWindow(const std::string& identifier) const;
    void requestAccessibility();
    void openEnrollment(bool addsEnvironment);
    void enrollOrReenroll();
    void toggleTestScan();
    void revealLogFile();
    void reportProblem();
    void lockSession();
    void deleteAllData();
    void requestUpdateCheck();

    std::shared_ptr<UnlockCoordinator> coordinator_;
    std::shared_ptr<SessionController> session_;
    std::shared_ptr<FaceEnrollmentStore> store_;
    OpenWindow openWindow_;
    MenuPanelSeams seams_;
    Options options_;
    Observable<bool> previewUserView_{false};
    Observable<bool> loginItemOn_{false};
};

}  // namespace orvanta
