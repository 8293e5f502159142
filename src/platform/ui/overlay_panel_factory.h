// Makes the overlay panels of the scan indicator and of the flash, and tells
// where the main screen is.
//
// The controllers of the indicator and of the flash are free of any window
// system; they ask this factory, once each, for their panel and afterwards
// only move it and order it in and out (overlay_panel.h).
//
//   OverlayPanelFactory& factory = platformServices().overlayPanels();
//   std::unique_ptr<OverlayPanel> hud = factory.makeHUDWindow({0, 0, 280, 56}, indicator);
//   if (std::optional<ScreenRect> screen = factory.mainScreenFrame())
//       hud->setFrameOrigin(screen->midX() - 140, screen->y + 40);
//
// The main screen is the primary screen of the desktop (the one with the
// panel or menu bar); nothing when the desktop has no screen at all.
// User-interface thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/hud_content.h"
#include "platform/ui/overlay_panel.h"

namespace orvanta {

class OverlayPanelFactory {
public:
    virtual ~OverlayPanelFactory() = default;

    // The frame of the main screen, or nothing when there is no screen.
    virtual std::optional<ScreenRect> mainScreenFrame() const = 0;

    // The indicator's panel at `contentRect`: transparent, without shadow,
    // showing the indicator's view of `content`, which must outlive it.
    virtual std::unique_ptr<OverlayPanel> makeHUDWindow(const ScreenRect& contentRect,
                                                        const HUDContent& content) = 0;
    // The flash's panel at `contentRect`: opaque white, without content.
    virtual std::unique_ptr<OverlayPanel> makeFlashWindow(const ScreenRect& contentRect) = 0;
};

}  // namespace orvanta
