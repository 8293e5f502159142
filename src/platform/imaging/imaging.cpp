// Image operations on OpenCV: integral crops, antialiased affine warps with a
// transparent outside, stretched resizes and grey conversion.
#include "platform/imaging/imaging.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>

namespace orvanta {

namespace {

// Bicubic interpolation can overshoot; in premultiplied BGRA a colour channel
// may never exceed alpha.
void clampToAlpha(cv::Mat& bgra) {
    // Each row is reached through ptr, so matrices with padded rows work too. Only B, G and R are
    // capped: a pixel with B = 210 and A = 200 gets B = 200.
    for (int row = 0; row < bgra.rows; ++row) {
        auto* px = bgra.ptr<cv::Vec4b>(row);
        for (int col = 0; col < bgra.cols; ++col) {
            const uchar alpha = px[col][3];
            for (int ch = 0; ch < 3; ++ch) px[col][ch] = std::min(px[col][ch], alpha);
        }
    }
}

// The warp checks both the transform and its inverse, because a finite transform with a tiny
// determinant can have an inverse that overflows.
bool isFinite(const AffineTransform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}

// The whole pixels of `image` that `rect` (continuous coordinates) touches.
cv::Rect integralPixelRect(const PixelRect& rect, cv::Size imageSize) {
    // Flooring the near edges and ceiling the far ones takes in every pixel the rectangle touches,
    // even partly: x = 1.2 with width 2.5 gives columns 1 to 3. The negated comparison also
    // returns an empty rectangle when a bound is NaN.
    const double left = std::max(0.0, std::floor(rect.x));
    const double top = std::max(0.0, std::floor(rect.y));
    const double right = std::min<double>(imageSize.width, std::ceil(rect.x + rect.width));
    const double bottom = std::min<double>(imageSize.height, std::ceil(rect.y + rect.height));
    if (!(right > left) || !(bottom > top)) return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

// OpenCV puts pixel centres at whole numbers; this system puts them at +0.5.
cv::Mat openCvMatrix(const AffineTransform& t) {
    // This pixel system puts pixel centre col at col + 0.5 and OpenCV puts it at col. The shift
    // turns T(p + 0.5) − 0.5 into one OpenCV matrix. The identity stays unchanged, while a scale
    // of 2 gets tx = 0.5.
    const double tx = t.tx + 0.5 * (t.a + t.c) - 0.5;
    const double ty = t.ty + 0.5 * (t.b + t.d) - 0.5;
    return (cv::Mat_<double>(2, 3) << t.a, t.c, tx, t.b, t.d, ty);
}

}  // namespace

// Non-finite values are rejected before integral rounding, which casts to int. A negative size is
// standardised first, and the crop shares pixels with the source.
std::optional<Image> cropImage(const Image& image, const PixelRect& rect) {
    if (image.isEmpty()) return std::nullopt;
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height))
        return std::nullopt;
    const cv::Rect pixels = integralPixelRect(rect.standardized(), image.size());
    if (pixels.empty()) return std::nullopt;
    return image.cropped(pixels);
}

// If the source is empty, the result is a fully transparent image of outputSize, not nullopt.
std::optional<Image> warpImage(const Image& source, const AffineTransform& sourceToOutput, cv::Size outputSize) {
    if (outputSize.width <= 0 || outputSize.height <= 0 || !isFinite(sourceToOutput)) return std::nullopt;
    const std::optional<AffineTransform> outputToSource = sourceToOutput.inverted();
    if (!outputToSource || !isFinite(*outputToSource)) return std::nullopt;

    cv::Mat output(outputSize, CV_8UC4, cv::Scalar::all(0));
    if (source.isEmpty()) return Image::fromMat(output);

    // Only the part of the source that the output can see takes part; with a
    // margin for the interpolation kernel.
    const std::array<cv::Point2d, 4> corners{cv::Point2d{0, 0}, cv::Point2d(outputSize.width, 0),
                                             cv::Point2d(0, outputSize.height),
                                             cv::Point2d(outputSize.width, outputSize.height)};
    // These are the bounds of the four output corners mapped back into the source, so only that
    // part is interpolated.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const cv::Point2d& corner : corners) {
        const cv::Point2d p = outputToSource->apply(corner);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // The scale is the square root of |det|, the transform's area factor. The margin is 3 source
    // pixels at scale 1 or more and grows when shrinking: at scale 0.25 it is 12 source pixels.
    const double scale = std::sqrt(std::abs(sourceToOutput.determinant()));
    const double margin = 3.0 / std::min(scale, 1.0);
    const cv::Rect region =
        integralPixelRect({minX - margin, minY - margin, maxX - minX + 2 * margin, maxY - minY + 2 * margin},
                          source.size());
    if (region.empty()) return Image::fromMat(output);

    // Shrinking by more than a little: average the source down first so the
    // warp itself works near scale 1 and does not alias.
    cv::Mat pixels = source.mat()(region);
    double fx = 1, fy = 1;
    // With a region of 400×300 at scale 0.25, the area average gives 100×75. fx and fy keep the
    // ratios after rounding, so the mapping stays exact.
    if (scale < 0.99) {
        const int width = std::max(1, static_cast<int>(std::lround(region.width * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(region.height * scale)));
        cv::Mat shrunk;
        cv::resize(pixels, shrunk, {width, height}, 0, 0, cv::INTER_AREA);
        fx = static_cast<double>(width) / region.width;
        fy = static_cast<double>(height) / region.height;
        pixels = shrunk;
    }
    // This maps pixels of the cropped and shrunk region back to source coordinates, by undoing the
    // shrink and adding the region origin.
    const AffineTransform pixelsToSource{1 / fx, 0, 0, 1 / fy, static_cast<double>(region.x),
                                         static_cast<double>(region.y)};
    const AffineTransform pixelsToOutput = pixelsToSource.followedBy(sourceToOutput);
    // Without WARP_INVERSE_MAP, warpAffine takes this forward matrix and inverts it itself. A zero
    // border leaves the outside transparent in premultiplied BGRA.
    cv::warpAffine(pixels, output, openCvMatrix(pixelsToOutput), outputSize, cv::INTER_CUBIC, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    clampToAlpha(output);
    return Image::fromMat(output);
}

std::optional<Image> resizeImage(const Image& image, cv::Size size) {
    if (image.isEmpty() || size.width <= 0 || size.height <= 0) return std::nullopt;
    cv::Mat resized;
    // Only a target that is no larger on both axes takes the area average. Requesting 320×600 from
    // 640×480 counts as enlarging, so it uses bicubic and then clamping.
    if (size.width <= image.width() && size.height <= image.height()) {
        cv::resize(image.mat(), resized, size, 0, 0, cv::INTER_AREA);
    } else {
        cv::resize(image.mat(), resized, size, 0, 0, cv::INTER_CUBIC);
        clampToAlpha(resized);
    }
    return Image::fromMat(resized);
}

// An empty image gives an empty Mat. Otherwise the result is a single-channel 8-bit matrix of the
// same size, and alpha is dropped.
cv::Mat grayscalePixels(const Image& image) {
    cv::Mat gray;
    if (!image.isEmpty()) cv::cvtColor(image.mat(), gray, cv::COLOR_BGRA2GRAY);
    return gray;
}

}  // namespace orvanta
