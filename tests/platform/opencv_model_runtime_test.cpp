// The OpenCV model runtime's own logic: resource lookup, the input tensor it
// builds from a BGRA image, and the recycling of input buffers.
#include "platform/linux/model/opencv_model_runtime.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/recycling_input_pool.h"

namespace orvanta {
namespace {

// Each test gets its own directory, named from the run's random seed and the running test's name.
// It is emptied before creation so leftovers from an interrupted run cannot leak into a lookup,
// and it is deleted again when the object goes out of scope.
class TemporaryFolder {
public:
    TemporaryFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("orvanta-model-runtime-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

    // Only the file's existence matters to the lookups: missing parent folders are created first,
    // then a one-byte file is written.
    void write(const std::string& relative) const {
        std::filesystem::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative) << "x";
    }

private:
    std::filesystem::path path_;
};

// Folders are searched in the order given, so the build tree shadows the installed copy as soon as
// it has one. The second lookup on the same runtime sees the new file, so the runtime does not
// cache answers.
TEST(OpenCvModelRuntimeTest, FindsAResourceInTheFirstFolderThatHasIt) {
    TemporaryFolder buildTree;
    TemporaryFolder installed;
    installed.write("models/SFace.onnx");
    OpenCvModelRuntime onlyInstalled({buildTree.path(), installed.path()});
    EXPECT_EQ(onlyInstalled.locateResource("models/SFace.onnx"), installed.path() / "models/SFace.onnx");

    buildTree.write("models/SFace.onnx");
    EXPECT_EQ(onlyInstalled.locateResource("models/SFace.onnx"), buildTree.path() / "models/SFace.onnx");
}

// A directory at the resource's path does not count as the resource.
TEST(OpenCvModelRuntimeTest, FindsNothingForAMissingResourceOrAFolderOfThatName) {
    TemporaryFolder resources;
    std::filesystem::create_directories(resources.path() / "models/SFace.onnx");
    OpenCvModelRuntime runtime({resources.path()});
    EXPECT_EQ(runtime.locateResource("models/SFace.onnx"), std::nullopt);
    EXPECT_EQ(runtime.locateResource("models/Other.onnx"), std::nullopt);
}

// Pixel (y, x) holds B = 10y + x, G = 100 + that and R = 200 + that, with alpha 7. The tensor is 1
// × 3 × rows × columns float in R, G, B plane order, with raw 0…255 values and no alpha. For
// example, at (1, 2) the base is 12, so the red plane holds 212, green 112 and blue 12.
TEST(OpenCvModelRuntimeTest, InputTensorHoldsRawRgbPlanes) {
    cv::Mat bgra(2, 3, CV_8UC4);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            bgra.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uchar>(10 * y + x), static_cast<uchar>(100 + 10 * y + x),
                                                 static_cast<uchar>(200 + 10 * y + x), 7);
        }
    }
    const cv::Mat tensor = rgbInputTensor(bgra);

    ASSERT_EQ(tensor.dims, 4);
    EXPECT_EQ(tensor.size[0], 1);
    EXPECT_EQ(tensor.size[1], 3);
    EXPECT_EQ(tensor.size[2], 2);
    EXPECT_EQ(tensor.size[3], 3);
    EXPECT_EQ(tensor.type(), CV_32F);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const float base = static_cast<float>(10 * y + x);
            EXPECT_EQ(tensor.at<float>(cv::Vec4i(0, 0, y, x)), 200 + base);  // red
            EXPECT_EQ(tensor.at<float>(cv::Vec4i(0, 1, y, x)), 100 + base);  // green
            EXPECT_EQ(tensor.at<float>(cv::Vec4i(0, 2, y, x)), base);        // blue
        }
    }
}

// Only four-channel 8-bit images are accepted.
TEST(OpenCvModelRuntimeTest, InputTensorRefusesAnotherPixelType) {
    EXPECT_THROW(rgbInputTensor(cv::Mat(2, 2, CV_8UC3)), ModelRuntimeError);
}

// A taken buffer goes back to the idle list when it is destroyed at the end of the block. The next
// take reuses that memory, and a take with nothing idle allocates fresh pixels.
TEST(RecyclingInputPoolTest, HandsOutBuffersOfItsSizeAndReusesReturnedOnes) {
    auto pool = RecyclingInputPool::make(112, 112);
    ASSERT_NE(pool, nullptr);
    const uchar* first = nullptr;
    {
        auto buffer = pool->take();
        ASSERT_TRUE(buffer.has_value());
        EXPECT_EQ(buffer->pixels().type(), CV_8UC4);
        EXPECT_EQ(buffer->pixels().size(), cv::Size(112, 112));
        first = buffer->pixels().data;
        EXPECT_EQ(pool->idleCount(), 0u);
    }
    EXPECT_EQ(pool->idleCount(), 1u);

    auto again = pool->take();
    auto another = pool->take();
    ASSERT_TRUE(again && another);
    EXPECT_EQ(again->pixels().data, first);
    EXPECT_NE(another->pixels().data, first);
}

// A zero or negative dimension gives no pool at all rather than an empty one.
TEST(RecyclingInputPoolTest, RefusesAnEmptySize) {
    EXPECT_EQ(RecyclingInputPool::make(0, 112), nullptr);
    EXPECT_EQ(RecyclingInputPool::make(112, -1), nullptr);
}

}  // namespace
}  // namespace orvanta
