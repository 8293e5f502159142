// FrostedDisc: the blur, the veil and the rim.
#include "ui/enrollment/frosted_disc.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace orvanta {

namespace {

// The veil over the blurred picture, and how far the picture is shrunk to blur it.
const QColor veilColour(255, 255, 255, 115);
constexpr int blurSide = 8;

}  // namespace

FrostedDisc::FrostedDisc(const CameraPreview& preview, const std::shared_ptr<CameraManager>& camera, QWidget* parent)
    : FadingWidget(parent), preview_(preview) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    frameWatch_ = camera->currentFrame().subscribe([this] {
        if (isVisible()) update();
    });
}

QColor FrostedDisc::rimColour() { return QColor(52, 199, 89); }  // the system green

QImage FrostedDisc::frosted(const QImage& picture) {
    if (picture.isNull()) return {};
    // Shrinking to a few pixels and growing back smoothly, twice, is a soft, wide blur.
    QImage small = picture.scaled(blurSide, blurSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage middle = small.scaled(blurSide * 4, blurSide * 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return middle.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void FrostedDisc::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF rim(rect());
    const QRectF disc = rim.adjusted(rimGrowth / 2.0, rimGrowth / 2.0, -rimGrowth / 2.0, -rimGrowth / 2.0);

    QPainterPath circle;
    circle.addEllipse(disc);
    painter.save();
    painter.setClipPath(circle);
    const double ratio = painter.device()->devicePixelRatioF();
    const QImage picture = frosted(preview_.shownPicture(static_cast<int>(std::ceil(disc.width() * ratio))));
    if (picture.isNull()) {
        painter.fillPath(circle, Qt::black);
    } else {
        painter.drawImage(disc, picture);
    }
    painter.fillPath(circle, veilColour);
    painter.restore();

    // The rim is stroked inside the widget's bounds.
    painter.setPen(QPen(rimColour(), rimWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(rim.adjusted(rimWidth / 2, rimWidth / 2, -rimWidth / 2, -rimWidth / 2));
}

}  // namespace orvanta
