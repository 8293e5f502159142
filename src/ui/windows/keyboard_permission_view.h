// The content of the window "키보드 입력 권한": how to give Orvanta the
// keyboard permission it needs to type the password into the lock screen,
// what that permission allows, and how to take it back.
//
//   ┌──────────────────────────────────────────────┐  460 wide, 20 inset,
//   │ 키보드 입력 권한                             │  12 between rows
//   │ 오르반은 잠금 화면에 비밀번호를 …            │
//   │ ┌ echo 'KERNEL=="uinput", …' > /etc/udev/… ┐ │  the commands, selectable,
//   │ │ echo uinput > /etc/modules-load.d/…      │ │  on a card, with a button
//   │ └ modprobe uinput && udevadm …   [명령 복사] ┘ │  that copies them all
//   │ 허용하면 / 되돌리려면 (with their commands)  │
//   │                                      [닫기]  │
//   └──────────────────────────────────────────────┘
//
// No dialog of the desktop can grant the permission: an administrator runs
// the commands once, and the panel's checklist sees the permission arrive by
// itself. The view shows the commands it is given, one a line, exactly as
// they are run; it changes nothing on the system.
//
//   auto* view = new KeyboardPermissionView({grantCommands, revokeCommands}, [window] { window->close(); });
//
// User-interface thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace orvanta {

class KeyboardPermissionView final : public QWidget {
public:
    // The window's title.
    static constexpr const char* title = "키보드 입력 권한";

    struct Commands {
        // Run once as root: gives the user at the seat the virtual keyboard.
        std::vector<std::string> grant;
        // Run as root: takes it back.
        std::vector<std::string> revoke;
    };

    // `dismiss` closes the window; without one, the view closes its own window.
    explicit KeyboardPermissionView(Commands commands, std::function<void()> dismiss = {},
                                    QWidget* parent = nullptr);

    // The commands as shown, one a line.
    QLabel& grantCommandsLabel() { return *grant_; }
    QLabel& revokeCommandsLabel() { return *revoke_; }
    // Each puts its commands, one a line, on the clipboard.
    QPushButton& copyGrantButton() { return *copyGrant_; }
    QPushButton& copyRevokeButton() { return *copyRevoke_; }
    QPushButton& closeButton() { return *close_; }

private:
    // Layout, in points.
    static constexpr int windowWidth = 460;
    static constexpr int inset = 20;
    static constexpr int rowSpacing = 12;

    QLabel* grant_;
    QLabel* revoke_;
    QPushButton* copyGrant_;
    QPushButton* copyRevoke_;
    QPushButton* close_;
    std::function<void()> dismiss_;
};

}  // namespace orvanta
