// TrayIcon: the tinted template icon at its opacity, and its clicks.
#include "app/tray_icon.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QSystemTrayIcon>

#include <algorithm>
#include <utility>

#include "runtime/thread_checks.h"

namespace orvanta {

namespace {

// The template's shapes in one colour, keeping their transparency.
QImage tinted(const QImage& templateIcon, const QColor& colour) {
    QImage image(templateIcon.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage(0, 0, templateIcon);
    // SourceIn keeps each pixel's coverage and replaces its colour, so a template edge at 50%
    // alpha becomes the colour at 50% alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    return image;
}

}  // namespace

TrayIcon::TrayIcon(QImage templateIcon, std::function<void()> onActivate)
    : template_(std::move(templateIcon)), onActivate_(std::move(onActivate)), tray_(std::make_unique<QSystemTrayIcon>()) {
    // A left click (Trigger) and a right click (Context) both activate; double and middle clicks
    // are ignored.
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
            if (onActivate_) onActivate_();
        }
    });
    // Draws the first image at the default opacity of 1.0, so the tray has an icon before anyone
    // sets one.
    setOpacity(opacity_);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setOpacity(double opacity) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // Out-of-range values are pinned, e.g. 1.4 becomes 1.0 and -0.2 becomes 0.0.
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    // The palette is read on every call, so a change in desktop colours shows at the next
    // setOpacity.
    rendered_ = render(template_, opacity_, QApplication::palette());
    tray_->setIcon(QIcon(QPixmap::fromImage(rendered_)));
}

void TrayIcon::show() { tray_->show(); }

bool TrayIcon::isVisible() const { return tray_->isVisible(); }

void TrayIcon::showNotice(const std::string& text, bool isError) {
    ORVANTA_ASSERT_MAIN_THREAD();
    // The last argument asks the tray to show the notice for 8000 ms.
    tray_->showMessage(QStringLiteral("오르반"), QString::fromStdString(text),
                       isError ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information, 8000);
}

QRect TrayIcon::iconArea() const { return tray_->geometry(); }

QImage TrayIcon::render(const QImage& templateIcon, double opacity, const QPalette& palette) {
    // Converted first, so tinting and compositing work on premultiplied pixels whatever the source
    // format.
    const QImage shape = templateIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage icon(shape.size(), QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    // A null template gives an empty, transparent icon instead of drawing.
    if (shape.isNull()) return icon;

    // The halo: the shapes in the window colour, moved one step each way.
    QImage composed(shape.size(), QImage::Format_ARGB32_Premultiplied);
    composed.fill(Qt::transparent);
    {
        QPainter painter(&composed);
        const QImage halo = tinted(shape, palette.color(QPalette::Window));
        // The halo's offset grows with the icon: widths up to 43 give 1 pixel, 44 to 65 give 2, 66
        // gives 3.
        const int step = std::max(1, shape.width() / 22);
        // This draws eight copies around the shape, skipping the centre (0, 0).
        for (int dx = -step; dx <= step; dx += step) {
            for (int dy = -step; dy <= step; dy += step) {
                if (dx != 0 || dy != 0) painter.drawImage(dx, dy, halo);
            }
        }
        // The text-coloured shapes go on top at the centre, so the halo shows only as a rim.
        painter.drawImage(0, 0, tinted(shape, palette.color(QPalette::WindowText)));
    }
    QPainter painter(&icon);
    // Opacity is applied once to the finished image, so the halo and shapes fade together and the
    // halo never shows through the shapes.
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, composed);
    return icon;
}

}  // namespace orvanta
