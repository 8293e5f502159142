// Makes the Qt panels of the indicator and the flash.
#include "ui/seams/qt_overlay_panel_factory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>

#include "ui/indicator/flash_window.h"
#include "ui/indicator/hud_view.h"
#include "ui/indicator/hud_window.h"
#include "ui/seams/qt_overlay_panel.h"

namespace orvanta {

QtOverlayPanelFactory::QtOverlayPanelFactory(const std::optional<std::filesystem::path>& menuBarIcon) {
    // The icon loads only when a path is given. A failed load leaves menuBarIcon_ a null QImage,
    // the same as passing no path.
    if (menuBarIcon) menuBarIcon_.load(QString::fromStdString(menuBarIcon->string()));
}

std::optional<ScreenRect> QtOverlayPanelFactory::mainScreenFrame() const {
    // primaryScreen() is null when no screen is attached, and the caller then gets no frame.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return std::nullopt;
    return toScreenRect(screen->geometry());
}

std::unique_ptr<OverlayPanel> QtOverlayPanelFactory::makeHUDWindow(const ScreenRect& contentRect,
                                                                   const HUDContent& content) {
    auto window = std::make_unique<HUDWindow>(toQRect(contentRect));
    // Every HUD window this factory makes gets the icon that was loaded once in the constructor.
    window->setContentView(new HUDView(content, menuBarIcon_));
    return std::make_unique<QtOverlayPanel>(std::move(window));
}

std::unique_ptr<OverlayPanel> QtOverlayPanelFactory::makeFlashWindow(const ScreenRect& contentRect) {
    // The flash window gets no content view, only its rectangle rounded by toQRect.
    return std::make_unique<QtOverlayPanel>(std::make_unique<FlashWindow>(toQRect(contentRect)));
}

}  // namespace orvanta
