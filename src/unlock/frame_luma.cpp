// FrameLuma: the 160-pixel-wide copy and one pass over it, splitting the pixels
// into face (upper and lower half) and background.
#include "unlock/frame_luma.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/imaging/imaging.h"

namespace orvanta::FrameLuma {

namespace {

// Pixel sums of one class of pixels.
struct Tally {
    double sum = 0;
    std::int64_t count = 0;

    void add(float luma) {
        sum += luma;
        ++count;
    }
    float mean() const { return count == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(count)); }
};

// ITU-R BT.601 luma, in 32-bit floats.
float luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

}  // namespace

std::optional<Sample> sample(const Image& image, const PixelRect& face) {
    if (image.isEmpty() || image.width() <= 0) return std::nullopt;
    const int width = image.width();
    const int height = image.height();
    const int copyHeight = std::max(1, static_cast<int>(std::int64_t{height} * copyWidth / width));

    // The copy, stretched to fit; an opaque or premultiplied image keeps its
    // colour bytes as drawing into a premultiplied bitmap would leave them.
    const std::optional<Image> copy = resizeImage(image, {copyWidth, copyHeight});
    if (!copy) return std::nullopt;

    // The face rectangle in pixels of the copy, clipped to it and grown outwards to whole pixels.
    const double sx = static_cast<double>(copyWidth) / width;
    const double sy = static_cast<double>(copyHeight) / height;
    const PixelRect rect = face.standardized();
    const double left = std::max(rect.x * sx, 0.0);
    const double top = std::max(rect.y * sy, 0.0);
    const double right = std::min((rect.x + rect.width) * sx, static_cast<double>(copyWidth));
    const double bottom = std::min((rect.y + rect.height) * sy, static_cast<double>(copyHeight));
    if (!(right > left) || !(bottom > top)) return std::nullopt;  // no overlap (or not a number)
    const int x0 = static_cast<int>(std::floor(left));
    const int y0 = static_cast<int>(std::floor(top));
    const int x1 = static_cast<int>(std::ceil(right));
    const int y1 = static_cast<int>(std::ceil(bottom));
    if (x1 - x0 < 2 || y1 - y0 < 2) return std::nullopt;
    const int yMid = (y0 + y1) / 2;

    Tally upper, lower, background;
    const cv::Mat& pixels = copy->mat();
    for (int j = 0; j < copyHeight; ++j) {
        const std::uint8_t* row = pixels.ptr<std::uint8_t>(j);
        for (int i = 0; i < copyWidth; ++i) {
            const std::uint8_t* px = row + 4 * i;  // B, G, R, A
            const float y = luma(static_cast<float>(px[2]), static_cast<float>(px[1]), static_cast<float>(px[0]));
            if (x0 <= i && i < x1 && y0 <= j && j < y1) {
                (j < yMid ? upper : lower).add(y);
            } else {
                background.add(y);
            }
        }
    }

    const std::int64_t faceCount = upper.count + lower.count;
    if (faceCount == 0 || background.count == 0) return std::nullopt;
    Sample result;
    result.face = static_cast<float>((upper.sum + lower.sum) / static_cast<double>(faceCount));
    result.background = background.mean();
    result.faceTop = upper.mean();
    result.faceBottom = lower.mean();
    result.faceFraction = static_cast<float>(faceCount) / static_cast<float>(faceCount + background.count);
    return result;
}

}  // namespace orvanta::FrameLuma
