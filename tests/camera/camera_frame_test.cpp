// CameraFrame::cropNative on real buffers: the image-to-buffer mapping,
// clipping, rounding out to whole pixels and the 8-pixel minimum.
#include "camera/camera_frame.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// A 1280×720 BGRA buffer in which every pixel tells where it is.
cv::Mat positionCoded(int width, int height) {
    // Encodes position in the channels: blue is x mod 256, green is y mod 256, red is x/256 +
    // 8·(y/256), and alpha is 255. For example, (300, 600) gives (44, 88, 1 + 16 = 17, 255). This
    // is unique for widths below 2048, so any misplaced byte changes the comparison.
    cv::Mat pixels(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uchar>(x % 256), static_cast<uchar>(y % 256),
                                                   static_cast<uchar>(x / 256 + 8 * (y / 256)), 255);
        }
    }
    return pixels;
}

class CropNativeTest : public ::testing::Test {
protected:
    // The native buffer is 1280×720 under a 640×360 image, so each axis maps by exactly 2.
    cv::Mat nativePixels = positionCoded(1280, 720);
    // The displayed image is all black, so a crop that matches the coded pixels can only have come
    // from the native buffer.
    CameraFrame frame{1, Image::filled(640, 360, cv::Scalar(0, 0, 0, 255)),
                      std::make_shared<MatPixelBuffer>(nativePixels, PixelFormat::bgra32), ContinuousInstant{}};

    // The crop must equal the native pixels under `expected`.
    void expectCropOf(const std::optional<Image>& crop, const cv::Rect& expected) {
        ASSERT_TRUE(crop.has_value());
        ASSERT_EQ(crop->width(), expected.width);
        ASSERT_EQ(crop->height(), expected.height);
        // NORM_INF is the largest difference in any channel, so 0 means every byte matches.
        EXPECT_EQ(cv::norm(crop->mat(), nativePixels(expected), cv::NORM_INF), 0.0);
    }
};

struct CropCase {
    std::string name;
    PixelRect rectInImage;
    // No native rectangle means cropNative must give no image at all.
    std::optional<cv::Rect> nativeRect;
};

// Lets gtest print the case name, instead of raw bytes, when a case fails.
void PrintTo(const CropCase& c, std::ostream* os) { *os << c.name; }

class CropNativeCaseTest : public CropNativeTest, public ::testing::WithParamInterface<CropCase> {};

TEST_P(CropNativeCaseTest, CutsTheMappedClippedRoundedRectangle) {
    const CropCase& c = GetParam();
    const std::optional<Image> crop = frame.cropNative(c.rectInImage);
    if (!c.nativeRect) {
        EXPECT_FALSE(crop.has_value());
        return;
    }
    expectCropOf(crop, *c.nativeRect);
}

// Scale 2 on each axis. {100,50,40,30} maps to (200,100,80,60). {10.25,10.25,5,5} maps to
// 20.5..30.5 and grows out to 20..31, 11 wide. {-10,-10,30,30} maps to (-20,-20,60,60) and clips
// to (0,0,40,40). {636.5,100,20,20} starts at x 1273 and clips at 1280 to 7 wide, under the
// 8-pixel minimum.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, CropNativeCaseTest,
    ::testing::Values(
        CropCase{"twiceTheSizeOnTheFullBuffer", {100, 50, 40, 30}, cv::Rect(200, 100, 80, 60)},
        CropCase{"standardisedFromNegativeSizes", {140, 80, -40, -30}, cv::Rect(200, 100, 80, 60)},
        CropCase{"clippedAtTheBottomRight", {620, 340, 40, 40}, cv::Rect(1240, 680, 40, 40)},
        CropCase{"clippedAtTheTopLeft", {-10, -10, 30, 30}, cv::Rect(0, 0, 40, 40)},
        CropCase{"grownOutToWholePixels", {10.25, 10.25, 5, 5}, cv::Rect(20, 20, 11, 11)},
        CropCase{"eightPixelsIsEnough", {100, 100, 4, 4}, cv::Rect(200, 200, 8, 8)},
        CropCase{"sevenPixelsWideIsTooSmall", {100, 100, 3.5, 20}, std::nullopt},
        CropCase{"sevenPixelsHighIsTooSmall", {100, 100, 20, 3.5}, std::nullopt},
        CropCase{"clippedToSevenPixelsIsTooSmall", {636.5, 100, 20, 20}, std::nullopt},
        CropCase{"entirelyOutside", {700, 10, 20, 20}, std::nullopt},
        CropCase{"empty", {100, 100, 0, 0}, std::nullopt},
        CropCase{"notANumber", {std::nan(""), 10, 20, 20}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(CameraFrameTest, MapsOnTheRatioOfEachAxis) {
    cv::Mat native = positionCoded(1000, 750);
    CameraFrame frame(1, Image::filled(640, 480, cv::Scalar::all(0)),
                      std::make_shared<MatPixelBuffer>(native, PixelFormat::bgra32), ContinuousInstant{});
    // 1000/640 = 1.5625 and 750/480 = 1.5625: (64, 48, 64, 48) → (100, 75, 100, 75)
    const std::optional<Image> crop = frame.cropNative({64, 48, 64, 48});
    ASSERT_TRUE(crop.has_value());
    EXPECT_EQ(crop->width(), 100);
    EXPECT_EQ(crop->height(), 75);
    EXPECT_EQ(cv::norm(crop->mat(), native(cv::Rect(100, 75, 100, 75)), cv::NORM_INF), 0.0);
}

TEST(CameraFrameTest, ReadsRowsWithTheBuffersOwnStride) {
    // The buffer is the middle of a wider matrix, so each row is followed by padding.
    cv::Mat wide = positionCoded(1400, 720);
    // native is a view into wide, so each of its rows is 1400 × 4 bytes apart, not 1280 × 4.
    cv::Mat native = wide(cv::Rect(60, 0, 1280, 720));
    CameraFrame frame(1, Image::filled(640, 360, cv::Scalar::all(0)),
                      std::make_shared<MatPixelBuffer>(native, PixelFormat::bgra32), ContinuousInstant{});
    const std::optional<Image> crop = frame.cropNative({10, 10, 20, 20});
    ASSERT_TRUE(crop.has_value());
    // {10,10,20,20} doubles to (20,20,40,40). A crop that ignored the stride would drift by 120 ×
    // 4 bytes on each row.
    EXPECT_EQ(cv::norm(crop->mat(), native(cv::Rect(20, 20, 40, 40)), cv::NORM_INF), 0.0);
}

TEST(CameraFrameTest, NeverCropsABufferThatIsNotBgra) {
    // Three-channel pixels, marked as bgr24.
    cv::Mat bgr(720, 1280, CV_8UC3, cv::Scalar(1, 2, 3));
    CameraFrame frame(1, Image::filled(640, 360, cv::Scalar::all(0)),
                      std::make_shared<MatPixelBuffer>(bgr, PixelFormat::bgr24), ContinuousInstant{});
    EXPECT_FALSE(frame.cropNative({100, 50, 40, 30}).has_value());
}

// A buffer that reports a size but has no memory to show.
class UnreadableBuffer final : public PixelBuffer {
public:
    // Claims a readable 1280×720 BGRA buffer, so the crop gets as far as locking before it finds
    // no memory.
    int width() const override { return 1280; }
    int height() const override { return 720; }
    std::size_t bytesPerRow() const override { return 4 * 1280; }
    PixelFormat pixelFormat() const override { return PixelFormat::bgra32; }
    const std::uint8_t* lockBaseAddressReadOnly() const override {
        ++locks;
        return nullptr;
    }
    void unlockBaseAddressReadOnly() const override { ++unlocks; }
    // Mutable because lock and unlock are const overrides.
    mutable int locks = 0;
    mutable int unlocks = 0;
};

TEST(CameraFrameTest, ABufferWithoutPixelsGivesNoCropAndIsUnlocked) {
    auto buffer = std::make_shared<UnreadableBuffer>();
    CameraFrame frame(1, Image::filled(640, 360, cv::Scalar::all(0)), buffer, ContinuousInstant{});
    EXPECT_FALSE(frame.cropNative({100, 50, 40, 30}).has_value());
    EXPECT_EQ(buffer->locks, 1);
    // One lock and one unlock: the buffer is unlocked even though its address was null and no crop
    // came back.
    EXPECT_EQ(buffer->unlocks, 1);
}

TEST(CameraFrameTest, ACropIsACopyOfItsOwn) {
    cv::Mat native = positionCoded(1280, 720);
    CameraFrame frame(1, Image::filled(640, 360, cv::Scalar::all(0)),
                      std::make_shared<MatPixelBuffer>(native, PixelFormat::bgra32), ContinuousInstant{});
    const std::optional<Image> crop = frame.cropNative({0, 0, 10, 10});
    ASSERT_TRUE(crop.has_value());
    // A different data pointer shows the crop owns its pixels. Continuity shows its rows are
    // packed without the source's stride.
    EXPECT_NE(crop->mat().data, native.data);
    EXPECT_TRUE(crop->mat().isContinuous());
}

}  // namespace
}  // namespace orvanta
