// An OverlayPanelFactory whose main screen the test sets, and the panels it
// makes, which only remember where they are and whether they show.
//
//   FakeOverlayPanelFactory panels;
//   panels.setMainScreen(ScreenRect{0, 0, 1920, 1080});      // or std::nullopt: no screen
//   auto hud = UnlockHUD::create(panels, power, [] { return false; });
//   hud->showScanning();
//   FakeOverlayPanel& panel = *panels.hudWindows().at(0);
//   EXPECT_TRUE(panel.isVisible());
//   EXPECT_EQ(panel.frame(), (ScreenRect{820, 40, 280, 56}));
//
// The panels belong to whoever asked for them; the factory keeps plain
// pointers to them, so declare the factory before the objects that own them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/overlay_panel.h"
#include "platform/ui/overlay_panel_factory.h"

namespace orvanta::testing {

class FakeOverlayPanel final : public OverlayPanel {
public:
    FakeOverlayPanel(const ScreenRect& frame, const HUDContent* content) : frame_(frame), content_(content) {}

    ScreenRect frame() const override { return frame_; }
    void setFrameOrigin(double x, double y) override {
        frame_.x = x;
        frame_.y = y;
        ++frameChanges_;
    }
    void setFrame(const ScreenRect& frame) override {
        frame_ = frame;
        ++frameChanges_;
    }
    void orderFrontRegardless() override {
        visible_ = true;
        ++ordersFront_;
    }
    void orderOut() override {
        visible_ = false;
        ++ordersOut_;
    }

    bool isVisible() const { return visible_; }
    // What the indicator's view of this panel reads (nullptr for the flash).
    const HUDContent* content() const { return content_; }
    std::size_t frameChanges() const { return frameChanges_; }
    std::size_t ordersFront() const { return ordersFront_; }
    std::size_t ordersOut() const { return ordersOut_; }

private:
    ScreenRect frame_;
    const HUDContent* content_;
    bool visible_ = false;
    std::size_t frameChanges_ = 0;
    std::size_t ordersFront_ = 0;
    std::size_t ordersOut_ = 0;
};

class FakeOverlayPanelFactory final : public OverlayPanelFactory {
public:
    // A 1920 × 1080 main screen until the test sets another or none.
    FakeOverlayPanelFactory() = default;

    std::optional<ScreenRect> mainScreenFrame() const override { return mainScreen_; }

    std::unique_ptr<OverlayPanel> makeHUDWindow(const ScreenRect& contentRect, const HUDContent& content) override {
        auto panel = std::make_unique<FakeOverlayPanel>(contentRect, &content);
        hudWindows_.push_back(panel.get());
        return panel;
    }
    std::unique_ptr<OverlayPanel> makeFlashWindow(const ScreenRect& contentRect) override {
        auto panel = std::make_unique<FakeOverlayPanel>(contentRect, nullptr);
        flashWindows_.push_back(panel.get());
        return panel;
    }

    void setMainScreen(std::optional<ScreenRect> frame) { mainScreen_ = frame; }

    // Every panel made so far, in order.
    const std::vector<FakeOverlayPanel*>& hudWindows() const { return hudWindows_; }
    const std::vector<FakeOverlayPanel*>& flashWindows() const { return flashWindows_; }

private:
    std::optional<ScreenRect> mainScreen_ = ScreenRect{0, 0, 1920, 1080};
    std::vector<FakeOverlayPanel*> hudWindows_;
    std::vector<FakeOverlayPanel*> flashWindows_;
};

}  // namespace orvanta::testing
