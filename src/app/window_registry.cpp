// WindowRegistry: single-instance windows built from their declared content.
#include "app/window_registry.h"

#include <QLayout>
#include <QString>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

#include "runtime/thread_checks.h"

namespace orvanta {

// Only windows still open are deleted; a closed window deleted itself on close, and its QPointer
// reads null.
WindowRegistry::~WindowRegistry() {
    for (auto& [id, entry] : entries_) {
        if (entry.window) delete entry.window.data();
    }
}

void WindowRegistry::declare(const std::string& id, WindowScene scene) {
    // operator[] makes the entry when needed. Redeclaring an id leaves an open window as it is and
    // replaces only the builder used next time.
    entries_[id].scene = std::move(scene);
}

QWidget* WindowRegistry::open(const std::string& id) {
    ORVANTA_ASSERT_MAIN_THREAD();
    auto found = entries_.find(id);
    if (found == entries_.end()) throw std::invalid_argument("no window is declared as \"" + id + "\"");
    Entry& entry = found->second;
    // The QPointer turns null once the window has closed and deleted itself, so the next opening
    // builds anew.
    if (entry.window) {
        bringForward(*entry.window);
        return entry.window;
    }

    auto* window = new QWidget(nullptr, Qt::Window);
    // Closing deletes the window and, as its child, the content.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QString::fromStdString(id));
    window->setWindowTitle(QString::fromStdString(entry.scene.title));
    // The guard makes a `dismiss` called after the window is gone do nothing.
    QPointer<QWidget> guard(window);
    QWidget* content = entry.scene.makeContent([guard] {
        if (guard) guard->close();
    });
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window's smallest and largest size are the content's.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    // A null content leaves an empty window.
    if (content) layout->addWidget(content);
    entry.window = window;
    window->show();
    // Shown first, then raised and focused.
    bringForward(*window);
    return window;
}

QWidget* WindowRegistry::openWindow(const std::string& id) const {
    auto found = entries_.find(id);
    if (found == entries_.end()) return nullptr;
    // This is null for an id never opened or a window since closed.
    return found->second.window.data();
}

void WindowRegistry::bringForward(QWidget& window) {
    // A minimized window is restored before it is raised, or raising would not show it.
    if (window.isMinimized()) window.showNormal();
    if (!window.isVisible()) window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace orvanta
