// Orvanta's icon in the desktop's tray (a StatusNotifierItem on desktops
// that have a watcher for them, else the X11 system tray).
//
// The icon is the template image "MenuBarIcon": black shapes on
// transparency that the system tints. Linux trays do not tint, and a panel
// may be dark or light, so the shapes are drawn in the desktop palette's text
// colour over a thin halo of its window colour, which shows on either. The
// whole icon is then drawn at the opacity the application sets (the
// MenuBarIconOpacity rule). Clicking the icon calls `onActivate`.
//
//   TrayIcon tray(QImage(path), [&] { panel.toggle(); });
//   tray.setOpacity(0.55);
//   tray.show();
//
// User-interface thread only, once a QApplication exists.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QImage>
#include <QPalette>
#include <QRect>

class QSystemTrayIcon;

namespace orvanta {

class TrayIcon {
public:
    TrayIcon(QImage templateIcon, std::function<void()> onActivate);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Draws the icon anew at `opacity` (0…1).
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    // The image the tray shows now.
    const QImage& renderedIcon() const { return rendered_; }

    void show();
    bool isVisible() const;
    // Where the icon is on screen, in global coordinates; empty where the
    // tray does not say (StatusNotifierItem hosts do not).
    QRect iconArea() const;
    // A passing notification from the icon (a warning when `isError`).
    void showNotice(const std::string& text, bool isError);

    // The template tinted for `palette`, drawn at `opacity`.
    static QImage render(const QImage& templateIcon, double opacity, const QPalette& palette);

private:
    QImage template_;
    QImage rendered_;
    double opacity_ = 1.0;
    std::function<void()> onActivate_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

}  // namespace orvanta
