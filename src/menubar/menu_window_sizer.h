// Keeps the menu panel's window as large as the panel.
//
// The panel's height changes as its rows come and go (the checklist or the
// identity row, the lock-delay hint, the developer box, the header's error
// line and button). The panel measures itself (340 points wide) and, on every
// change of its size, updates a MenuWindowSizer made with that size, passing
// the invisible anchor view it keeps behind its content. The sizer resizes the
// anchor's window a little later, and only when the size really differs.
//
//   // in the panel's view, whenever its measured size changes:
//   MenuWindowSizer(panelSize).update(anchor);
//
// An update never resizes at once: it queues the resize on the user-interface
// thread, so it runs after the view layer's update pass, and compares against
// the window's size as it is then. Nothing is kept between updates; an update
// that finds no window (or a window without content) changes nothing and the
// next update tries again. User-interface thread only.
#pragma once

#include <memory>

#include "platform/ui/window_anchor.h"

namespace orvanta {

class MenuWindowSizer {
public:
    // How far the window's content may be from the panel's size, in either
    // dimension, before it is resized.
    static constexpr double tolerance = 1.0;

    explicit MenuWindowSizer(ContentSize size) : size_(size) {}

    // The panel's measured size.
    ContentSize size() const { return size_; }

    // The view layer updated the sizer: queues resizeWindow with `anchor` and
    // this size on the main executor, and does nothing else.
    void update(std::shared_ptr<WindowAnchor> anchor) const;

    // The resize rule. Nothing happens when the width or the height is not
    // greater than 0 (a size that is not a number included), when the anchor
    // is in no window, or when the window has no content view. Otherwise the
    // window's content is set to width × height when either dimension differs
    // from it by more than `tolerance`.
    static void resizeWindow(WindowAnchor& anchor, double width, double height);

private:
    ContentSize size_;
};

}  // namespace orvanta
