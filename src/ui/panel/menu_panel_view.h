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
// The header and the footer stay while the rows between them are rebuilt: the
// footer's menu can be open while the state changes, and the header animates
// its changes over 0.25 s whenever the status title changes (the symbol
// replaced, the title and its line cross-faded); a rebuild that leaves the
// title as it was changes the header at once. User-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "menubar/menu_panel_model.h"
#include "platform/ui/window_anchor.h"
#include "runtime/clock.h"
#include "runtime/subscription.h"

class QMenu;
class QVBoxLayout;

namespace orvanta {
class CrossFadeLabel;
class ReplacingSymbol;
class StatusRing;
}

namespace orvanta {

class MenuPanelView final : public QWidget {
public:
    static constexpr int panelWidth = 340;
    static constexpr int padding = 16;
    static constexpr int rowSpacing = 14;
    // How long the header takes to animate a change of status.
    static constexpr Duration headerAnimation = std::chrono::milliseconds(250);

    explicit MenuPanelView(std::shared_ptr<MenuPanelModel> model, QWidget* parent = nullptr);
    ~MenuPanelView() override;

    MenuPanelModel& model() const { return *model_; }
    // The size measured at the last rebuild (zero before the first).
    ContentSize panelSize() const { return panelSize_; }
    // Rebuilds at once instead of on the next turn. A hidden panel rebuilds
    // only when it is about to show (its window's popUp calls this): the
    // status reads the time, and a hidden panel has nothing to redraw.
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
    // Shows the status in the header, animated when its title changed.
    void updateHeader();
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
    // The header is kept across rebuilds, so that its changes animate.
    QWidget* header_ = nullptr;
    StatusRing* headerRing_ = nullptr;
    ReplacingSymbol* headerSymbol_ = nullptr;
    CrossFadeLabel* headerTitle_ = nullptr;
    CrossFadeLabel* headerDetail_ = nullptr;
    QVBoxLayout* headerTexts_ = nullptr;
    // The touch-ID button and the error line under the texts, made afresh each time.
    QPointer<QWidget> headerExtras_;
    QMenu* moreMenu_ = nullptr;
    ContentSize panelSize_;
    bool rebuildPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<Subscription> watch_;
};

}  // namespace orvanta
