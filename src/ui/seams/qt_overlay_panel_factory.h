// The overlay panels as Qt Widgets windows, on the primary screen.
//
//   QApplication app(argc, argv);                       // first: widgets need it
//   QtOverlayPanelFactory panels(paths.resource("MenuBarIcon.png"));
//   services.setOverlayPanels(panels);
//
// The indicator's panel is a HUDWindow showing a HUDView of the indicator;
// the flash's is a FlashWindow. The main screen is the primary screen.
// Without the icon file the indicator leaves the icon's place empty.
// User-interface thread only, once a QApplication exists.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <QImage>

#include "platform/ui/overlay_panel_factory.h"

namespace orvanta {

class QtOverlayPanelFactory final : public OverlayPanelFactory {
public:
    // `menuBarIcon`: the template image the indicator shows beside its label.
    explicit QtOverlayPanelFactory(const std::optional<std::filesystem::path>& menuBarIcon);

    std::optional<ScreenRect> mainScreenFrame() const override;
    std::unique_ptr<OverlayPanel> makeHUDWindow(const ScreenRect& contentRect, const HUDContent& content) override;
    std::unique_ptr<OverlayPanel> makeFlashWindow(const ScreenRect& contentRect) override;

private:
    QImage menuBarIcon_;
};

}  // namespace orvanta
