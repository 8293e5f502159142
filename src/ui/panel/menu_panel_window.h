// The frameless popup that holds the tray panel, dropped under the tray icon.
//
// The window is exactly as large as the panel: the panel measures itself and
// sizes the window through MenuWindowSizer, which reaches the window as a
// ContentWindow. `popUp` places it next to the tray icon's area, inside the
// screen, below the icon when the icon is in a top bar and above it when it is
// in a bottom one. Clicking outside closes it, as a menu would.
//
//   auto* window = new MenuPanelWindow(new MenuPanelView(model));
//   window->popUp(trayIcon.geometry());
//
// User-interface thread only.
#pragma once

#include <optional>

#include <QRect>
#include <QWidget>

#include "platform/ui/window_anchor.h"

namespace orvanta {

class MenuPanelView;

class MenuPanelWindow final : public QWidget, public ContentWindow {
public:
    // Takes ownership of `panel`.
    explicit MenuPanelWindow(MenuPanelView* panel, QWidget* parent = nullptr);

    MenuPanelView& panel() const { return *panel_; }

    // Shows the window beside `iconArea` (global coordinates); an empty area
    // puts it at the top right of the screen the cursor is on.
    void popUp(const QRect& iconArea);
    // Where the window goes for an icon at `iconArea` on a screen whose free
    // area is `screen`, at the window's current size.
    QPoint placement(const QRect& iconArea, const QRect& screen) const;

    std::optional<ContentSize> contentViewSize() const override;
    void setContentSize(ContentSize size) override;

private:
    MenuPanelView* panel_;
    QRect iconArea_;
};

}  // namespace orvanta
