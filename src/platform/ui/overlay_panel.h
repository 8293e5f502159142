// The frameless panels that Orvanta shows over everything else: the scan
// indicator's pill at the top of the screen and the white flash.
//
// A panel never takes the keyboard focus, never becomes the active window,
// lets every mouse click through to what lies below it and stays above
// ordinary windows. It is made once (OverlayPanelFactory) and then only
// moved, ordered in and ordered out; the controller that owns it keeps it
// for the life of the process.
//
//   std::unique_ptr<OverlayPanel> panel = factory.makeFlashWindow(*factory.mainScreenFrame());
//   panel->orderFrontRegardless();      // shows it, without activating Orvanta
//   panel->orderOut();                  // hides it; it can be shown again
//
// Geometry is in the desktop's logical pixels (the points of a high-density
// screen), with the origin at the top left of the virtual desktop and y
// growing downwards. User-interface thread only.
#pragma once

namespace orvanta {

// A rectangle on the desktop: its top-left corner and its size.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double midX() const { return x + width / 2; }
    bool operator==(const ScreenRect&) const = default;
};

class OverlayPanel {
public:
    virtual ~OverlayPanel() = default;

    // Where the panel is and how big it is.
    virtual ScreenRect frame() const = 0;
    // Moves the panel's top-left corner to (x, y), keeping its size.
    virtual void setFrameOrigin(double x, double y) = 0;
    // Moves and resizes the panel; it is redrawn when it is next shown.
    virtual void setFrame(const ScreenRect& frame) = 0;
    // Shows the panel above other windows, whether or not Orvanta is active.
    virtual void orderFrontRegardless() = 0;
    // Hides the panel.
    virtual void orderOut() = 0;
};

}  // namespace orvanta
