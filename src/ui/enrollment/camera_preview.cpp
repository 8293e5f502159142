// CameraPreview: choosing the pixels to show, mirroring them and painting them.
#include "ui/enrollment/camera_preview.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "core/app_log.h"
#include "platform/imaging/image_coordinates.h"

namespace orvanta {

namespace {

// The centred part of a width × height picture with the widget's aspect (a square).
PixelRect fillingSquare(int width, int height) {
    // For a 640 × 480 picture the side is 480 and the square starts at (80, 0); for a square
    // picture it is the whole picture.
    const double side = std::min(width, height);
    return PixelRect{(width - side) / 2, (height - side) / 2, side, side};
}

// Wraps BGRA pixels, premultiplied, as Qt reads them on a little-endian machine.
QImage wrapBgra(const Image& image) {
    const cv::Mat& pixels = image.mat();
    // The QImage wraps the matrix's own buffer without copying, so it is valid only while `image`
    // lives; both callers copy it at once. `step[0]` passes the row stride in bytes, so padded
    // rows are read correctly.
    return QImage(pixels.data, pixels.cols, pixels.rows, static_cast<qsizetype>(pixels.step[0]),
                  QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

CameraPreview::CameraPreview(std::shared_ptr<CameraManager> camera, QWidget* parent)
    : FadingWidget(parent), camera_(std::move(camera)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    applyMirroring();
    // Every new frame only schedules a repaint; the picture is built lazily in paintEvent, so
    // frames that arrive between paints are never processed.
    frameWatch_ = camera_->currentFrame().subscribe([this] { frameChanged(); });
}

void CameraPreview::setCornerRadius(double radius) {
    // The look animation sets the radius on every tick, and the exact comparison skips repaints
    // when it has not changed.
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    update();
}

void CameraPreview::applyMirroring() {
    // Mirroring only ever turns on, so the log line is written at most once per preview.
    if (mirrored_) return;
    mirrored_ = true;
    AppLog::log("enroll preview: mirroring applied");
    update();
}

void CameraPreview::frameChanged() { update(); }

QImage CameraPreview::shownPicture(int sidePixels) const {
    const std::optional<CameraFrame>& frame = camera_->currentFrame().get();
    if (!frame || frame->image().isEmpty() || sidePixels <= 0) return {};
    // The cache is keyed on frame id, side and mirroring. Repaints of the same frame, such as
    // opacity or radius changes, reuse the scaled picture. `cachedFrameId_` starts empty, so the
    // first call always builds one.
    if (cachedFrameId_ == frame->id() && cachedSide_ == sidePixels && cachedMirrored_ == mirrored_) {
        return cachedPicture_;
    }

    const Image& image = frame->image();
    const PixelRect square = fillingSquare(image.width(), image.height());
    QImage picture;
    // Where the analysis image is too small for the widget, cut the square from the full-size pixels.
    if (sidePixels > square.width && frame->native() &&
        std::min(frame->native()->width(), frame->native()->height()) > square.width) {
        // The copy detaches the picture from the cropped Image, which is destroyed at the end of
        // this statement.
        if (std::optional<Image> native = frame->cropNative(square)) picture = wrapBgra(*native).copy();
    }
    // Used when there is no native frame, the widget needs no more pixels, or cropNative returned
    // nothing.
    if (picture.isNull()) {
        const QRect part(static_cast<int>(square.x), static_cast<int>(square.y), static_cast<int>(square.width),
                         static_cast<int>(square.height));
        picture = wrapBgra(image).copy(part);
    }
    picture = picture.scaled(sidePixels, sidePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (mirrored_) picture = picture.mirrored(true, false);

    cachedPicture_ = picture;
    cachedFrameId_ = frame->id();
    cachedSide_ = sidePixels;
    cachedMirrored_ = mirrored_;
    return picture;
}

void CameraPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    QPainterPath shape;
    // The radius is capped at half the shorter side: a 280-wide widget asked for 300 uses 140,
    // which gives a circle.
    const double radius = std::min(cornerRadius_, std::min(area.width(), area.height()) / 2);
    shape.addRoundedRect(area, radius, radius);
    painter.setClipPath(shape);

    const double ratio = painter.device()->devicePixelRatioF();
    // The side is in device pixels: 280 logical pixels at ratio 2.0 ask for 560. Rounding up
    // avoids a picture one pixel short.
    const int side = static_cast<int>(std::ceil(std::min(area.width(), area.height()) * ratio));
    const QImage picture = shownPicture(side);
    if (picture.isNull()) {
        painter.fillPath(shape, Qt::black);
        return;
    }
    // The device-pixel picture is drawn into the logical rectangle, so on high-density screens it
    // is shown at full resolution.
    painter.drawImage(area, picture);
}

}  // namespace orvanta
