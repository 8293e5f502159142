// Orvanta's windows, each opened by its identifier and never twice.
//
// The application declares its windows ("password", "enroll", "about") with
// a title and a function that builds the content. Opening one that is not
// open builds its content into a new window and shows it; opening one that
// is open brings that window forward (restored, raised, focused) with its
// content as it was. Closing a window destroys it and its content; the next
// opening builds both anew. The window follows its content's size: it can
// be resized only as far as the content allows.
//
//   WindowRegistry windows;
//   windows.declare("about", {"정보", [](std::function<void()> dismiss) { return new AboutView(dismiss); }});
//   windows.open("about");          // shown
//   windows.open("about");          // the same window, raised
//
// User-interface thread only, once a QApplication exists.
#pragma once

#include <functional>
#include <map>
#include <string>

#include <QPointer>
#include <QWidget>

namespace orvanta {

struct WindowScene {
    // The window's title.
    std::string title;
    // Builds the content; `dismiss` closes the window that shows it.
    std::function<QWidget*(std::function<void()> dismiss)> makeContent;
};

class WindowRegistry {
public:
    WindowRegistry() = default;
    ~WindowRegistry();
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    // Declares the window `id`; a second declaration of an id replaces the first.
    void declare(const std::string& id, WindowScene scene);

    // Opens the window `id`, or brings it forward when it is open, and
    // returns it. Throws std::invalid_argument for an id never declared.
    QWidget* open(const std::string& id);

    // The open window `id`, or nullptr.
    QWidget* openWindow(const std::string& id) const;

private:
    struct Entry {
        WindowScene scene;
        QPointer<QWidget> window;
    };

    static void bringForward(QWidget& window);

    std::map<std::string, Entry> entries_;
};

}  // namespace orvanta
