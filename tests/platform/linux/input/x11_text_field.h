// A one-line text field in a plain X window, for tests that type into it:
// it takes the keyboard focus and decodes every key press that arrives the
// way a toolkit would (XLookupString for the symbol under the event's
// modifier state and group, then the symbol's character), with End, Home,
// Shift selection, BackSpace and Return.
//
//   X11TextField field(display, U"stale", 2);     // text, caret
//   ... type through XTEST ...
//   field.receive();
//   EXPECT_EQ(field.text(), U"typed");
//   EXPECT_EQ(field.submitted(), std::vector<std::u32string>{U"typed"});
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::testing {

class X11TextField {
public:
    X11TextField(const std::string& display, std::u32string text, std::size_t caret);
    ~X11TextField();
    X11TextField(const X11TextField&) = delete;
    X11TextField& operator=(const X11TextField&) = delete;

    // Handles every event the server has sent so far.
    void receive();

    const std::u32string& text() const { return text_; }
    std::size_t caret() const { return caret_; }
    // The field's text at each Return, in order.
    const std::vector<std::u32string>& submitted() const { return submitted_; }
    std::size_t keyPresses() const { return keyPresses_; }

private:
    void handleKeyPress(XKeyEvent& event);
    void moveCaret(std::size_t to, bool extendSelection);
    void deleteSelection();

    Display* display_ = nullptr;
    Window window_ = 0;
    std::u32string text_;
    std::size_t caret_ = 0;
    std::optional<std::size_t> anchor_;
    std::vector<std::u32string> submitted_;
    std::size_t keyPresses_ = 0;
};

// UTF-8 to UTF-32, for comparing with the field.
std::u32string utf32(const std::string& utf8);

}  // namespace orvanta::testing
