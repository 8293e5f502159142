// The window that says the desktop has no tray for Orvanta's icon, what to
// install to get one, and offers the panel meanwhile.
//
//   ┌──────────────────────────────────────────────┐
//   │ [symbol] 트레이 아이콘이 보이지 않아요       │   460 wide, 16 inset,
//   │          오르반은 켜져 있지만 …             │   the panel's colours,
//   │ ┌ 트레이를 켜는 방법 ──────────────────────┐ │   fonts and cards
//   │ │ GNOME: AppIndicator 확장을 …             │ │
//   │ │ sudo apt install gnome-shell-extension-… │ │   commands selectable
//   │ │ KDE Plasma, Xfce, …                      │ │
//   │ └──────────────────────────────────────────┘ │
//   │ 그때까지는 …                                 │
//   │                          [닫기] [패널 열기]  │
//   └──────────────────────────────────────────────┘
//
// "패널 열기" (the default button) closes the window and calls `openPanel`;
// "닫기" only closes it. The window deletes itself when closed.
//
//   auto* window = new NoTrayWindow([&] { app.showPanel(); });
//   window->show();
//
// User-interface thread only.
#pragma once

#include <functional>

#include <QPushButton>
#include <QWidget>

namespace orvanta {

class NoTrayWindow final : public QWidget {
public:
    static constexpr int windowWidth = 460;

    explicit NoTrayWindow(std::function<void()> openPanel, QWidget* parent = nullptr);

    QPushButton& openPanelButton() { return *openPanelButton_; }
    QPushButton& closeButton() { return *closeButton_; }

private:
    // Layout, in points.
    static constexpr int inset = 16;
    static constexpr int rowSpacing = 14;

    std::function<void()> openPanel_;
    QPushButton* openPanelButton_;
    QPushButton* closeButton_;
};

}  // namespace orvanta
