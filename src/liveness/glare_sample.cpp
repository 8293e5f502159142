// Glare measure: counts bright, near-neutral pixels (BT.601 luma and chroma)
// and how many of them fall into the fullest cell of an 8 x 8 grid.
#include "liveness/glare_sample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace orvanta {

namespace {

constexpr int gridSize = 8;

// BT.601 luma and chroma, each evaluated left to right in 32-bit floats.
bool isSpecular(float r, float g, float b) {
    const float y = (0.299f * r + 0.587f * g) + 0.114f * b;
    if (!(y >= 235.0f)) return false;
    const float cb = ((-0.168736f * r - 0.331264f * g) + 0.5f * b) + 128.0f;
    if (!(std::fabs(cb - 128.0f) <= 10.0f)) return false;
    const float cr = ((0.5f * r - 0.418688f * g) - 0.081312f * b) + 128.0f;
    return std::fabs(cr - 128.0f) <= 10.0f;
}

}  // namespace

int GlareSample::gridCell(int row, int column, int width, int height) {
    const int rowBand = std::min(static_cast<int>((std::int64_t{gridSize} * row) / height), gridSize - 1);
    const int columnBand = std::min(static_cast<int>((std::int64_t{gridSize} * column) / width), gridSize - 1);
    return gridSize * rowBand + columnBand;
}

std::optional<GlareSample> GlareSample::measure(const Image& image) {
    const int width = image.width();
    const int height = image.height();
    if (width < 1 || height < 1) return std::nullopt;

    // The pixels are premultiplied BGRA; the measure reads the stored colour
    // bytes as they are, the way drawing into a premultiplied RGBA bitmap
    // would leave them.
    const cv::Mat& pixels = image.mat();
    std::array<std::int64_t, gridSize * gridSize> cells{};
    std::int64_t specular = 0;
    for (int i = 0; i < height; ++i) {
        const std::uint8_t* row = pixels.ptr<std::uint8_t>(i);
        for (int k = 0; k < width; ++k) {
            const std::uint8_t* px = row + 4 * k;
            if (!isSpecular(static_cast<float>(px[2]), static_cast<float>(px[1]), static_cast<float>(px[0]))) {
                continue;
            }
            ++specular;
            ++cells[static_cast<std::size_t>(gridCell(i, k, width, height))];
        }
    }

    GlareSample sample;
    sample.cropPixelWidth = static_cast<double>(width);
    sample.specularFraction =
        static_cast<float>(specular) / static_cast<float>(std::int64_t{width} * std::int64_t{height});
    if (specular > 0) {
        const std::int64_t fullest = *std::max_element(cells.begin(), cells.end());
        sample.specularClusterRatio = static_cast<float>(fullest) / static_cast<float>(specular);
    }
    return sample;
}

}  // namespace orvanta
