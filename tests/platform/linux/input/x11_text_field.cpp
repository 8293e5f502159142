// The receiving text field of the XTEST tests.
#include "x11_text_field.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <stdexcept>

namespace orvanta::testing {

// Opens the display, maps a small window and waits for MapNotify and then FocusIn, so keys sent
// afterwards reach this window; throws when the display cannot be opened.
X11TextField::X11TextField(const std::string& display, std::u32string text, std::size_t caret)
    : text_(std::move(text)), caret_(caret) {
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) throw std::runtime_error("cannot open display " + display);
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 200, 40, 0,
                                  BlackPixel(display_, screen), WhitePixel(display_, screen));
    XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
    XMapWindow(display_, window_);
    XEvent event;
    // Other events are dropped while waiting; focus is set only once the window is mapped.
    do {
        XNextEvent(display_, &event);
    } while (event.type != MapNotify);
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    do {
        XNextEvent(display_, &event);
    } while (event.type != FocusIn);
}

X11TextField::~X11TextField() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

// Meant to be called after keys are sent: XSync waits for the server, then every queued event is
// drained, and only KeyPress events change the field.
void X11TextField::receive() {
    // Events sent before the reply to this round trip are queued when it returns.
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress) handleKeyPress(event.xkey);
    }
}

void X11TextField::handleKeyPress(XKeyEvent& event) {
    // Counts every press, modifiers included, before any keysym handling.
    ++keyPresses_;
    char bytes[32];
    KeySym keysym = NoSymbol;
    XLookupString(&event, bytes, sizeof bytes, &keysym, nullptr);
    const bool shift = (event.state & ShiftMask) != 0;
    switch (keysym) {
    // End and Home move the caret; with Shift held they extend a selection instead of dropping it.
    case XK_End: moveCaret(text_.size(), shift); return;
    case XK_Home: moveCaret(0, shift); return;
    // A non-empty selection is deleted; otherwise the character before the caret goes, and at
    // caret 0 nothing changes.
    case XK_BackSpace:
        if (anchor_ && *anchor_ != caret_) {
            deleteSelection();
        } else if (caret_ > 0) {
            text_.erase(caret_ - 1, 1);
            --caret_;
        }
        anchor_.reset();
        return;
    // Records the current text as a submission and leaves the field unchanged.
    case XK_Return: submitted_.push_back(text_); return;
    default: break;
    }
    const char32_t character = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
    // Keysyms that convert below 0x20, modifiers among them, insert nothing.
    if (character < 0x20) return;  // modifier keys and other keys without a character
    // Typing replaces a selection. Example: text "abc" with anchor 3 and caret 0 after Shift+Home;
    // typing x erases 0..3, then gives "x" with the caret at 1.
    if (anchor_ && *anchor_ != caret_) deleteSelection();
    anchor_.reset();
    text_.insert(caret_, 1, character);
    ++caret_;
}

void X11TextField::moveCaret(std::size_t to, bool extendSelection) {
    if (extendSelection) {
        // The anchor is set at the first shifted move and kept across later shifted moves; an
        // unshifted move clears it.
        if (!anchor_) anchor_ = caret_;
    } else {
        anchor_.reset();
    }
    caret_ = to;
}

void X11TextField::deleteSelection() {
    const std::size_t from = std::min(*anchor_, caret_);
    const std::size_t to = std::max(*anchor_, caret_);
    text_.erase(from, to - from);
    caret_ = from;
    anchor_.reset();
}

// Reads the sequence length from the lead byte (below 0x80 one byte, below 0xE0 two, below 0xF0
// three, else four) and keeps the lead's payload bits. Example: bytes C3 A4 give (0xC3 & 0x1F) <<
// 6 | (0xA4 & 0x3F) = 0xC0 | 0x24 = 0xE4.
std::u32string utf32(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(value);
        i += length;
    }
    return out;
}

}  // namespace orvanta::testing
