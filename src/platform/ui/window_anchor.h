// The window a view sits in, for a view that sizes its own window.
//
// The menu panel measures itself and resizes the window it is shown in. It
// reaches that window through an invisible view placed behind its content: a
// WindowAnchor. The anchor leads to its window while it is in one, and the
// window tells and sets the size of its content.
//
//   if (ContentWindow* window = anchor.window()) {
//       if (std::optional<ContentSize> now = window->contentViewSize())
//           if (now->height != 480) window->setContentSize({340, 480});
//   }
//
// Sizes are in the desktop's logical pixels (the points of a high-density
// screen). User-interface thread only.
#pragma once

#include <optional>

namespace orvanta {

// A width and a height, in points.
struct ContentSize {
    double width = 0;
    double height = 0;

    bool operator==(const ContentSize&) const = default;
};

// A window whose content area can be sized.
class ContentWindow {
public:
    virtual ~ContentWindow() = default;

    // The size of the window's content view; nothing while it has none.
    virtual std::optional<ContentSize> contentViewSize() const = 0;
    // Resizes the window so that its content area is `size`.
    virtual void setContentSize(ContentSize size) = 0;
};

// An invisible view that leads to the window it is placed in.
class WindowAnchor {
public:
    virtual ~WindowAnchor() = default;

    // The window the view is in; nullptr while it is in none.
    virtual ContentWindow* window() = 0;
};

}  // namespace orvanta
