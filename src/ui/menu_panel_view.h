// The tray panel's content: status header, the face-unlock switch, the set-up
// checklist or the enrolled face, the lock-delay hint, the developer box and
// the footer with its "…" menu.
//
// The view draws what its MenuPanelModel answers and hands every click to
// it. It is 340 wide with 16 of padding and its rows 14 apart; whenever a
// value it reads changes it rebuilds its rows on the next turn of the
// user-interface thread, measures itself, and (through MenuWindowSizer)
// resizes the window it sits in to that size.
//
//   auto* view = new MenuPanelView(model);
//   MenuPanelWindow window(view);         // or any window that is a ContentWindow
//
// The footer stays while the rows are rebuilt, so its menu can be open while
// the state changes. User-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "menubar/menu_panel_model.h"
#include "platform/ui/window_anchor.h"
#include "runtime/subscription.h"

class QMenu;
class QVBoxLayout;

namespace orvanta {
class StatusRing;
}

namespace orvanta {

class MenuPanelView final : public QWidget {
public:
    static constexpr int panelWidth = 340;
    static constexpr int padding = 16;
    static constexpr int rowSpacing = 14;

    explicit MenuPanelView(std::shared_ptr<MenuPanelModel> model, QWidget* parent = nullptr);
    ~MenuPanelView() override;

    MenuPanelModel& model() const { return *model_; }
    // The size measured at the last rebuild (zero before the first).
    ContentSize panelSize() const { return panelSize_; }
    // Rebuilds at once instead of on the next turn.
    void rebuildNow();
    // The "…" menu; filled afresh each time it opens.
    QMenu* moreMenu() const { return moreMenu_; }
    // Fills the "…" menu from the model's items as they are now.
    void fillMoreMenu();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRebuild();
    void measure();

    QWidget* header();
    QWidget* enableRow();
    QWidget* setupChecklist();
    QWidget* identityRow();
    QWidget* lockDelayHint();
    QWidget* developerBox();
    QWidget* footer();

    std::shared_ptr<MenuPanelModel> model_;
    std::shared_ptr<WindowAnchor> anchor_;
    QVBoxLayout* rows_ = nullptr;
    QWidget* content_ = nullptr;
    // Kept across rebuilds, so that a change of its fill eases.
    QPointer<StatusRing> headerRing_;
    QMenu* moreMenu_ = nullptr;
    ContentSize panelSize_;
    bool rebuildPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<Subscription> watch_;
};

}  // namespace orvanta
