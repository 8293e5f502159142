// The OpenCV model runtime's own logic: resource lookup, the input tensor it
// builds from a BGRA image, and the recycling of input buffers.
#include "platform/linux/model/opencv_model_runtime.h"

#include <gtest/gtest.h>

#include "platform/model/recycling_input_pool.h"
#include "support/fakes/fake_app_paths.h"

namespace orvanta {
namespace {

// The fake paths map one relative name to an absolute path; a name missing from that map yields
// nullopt rather than a guessed location.
TEST(OpenCvModelRuntimeTest, FindsResourcesThroughTheApplicationPaths) {
    testing::FakeAppPaths paths;
    paths.resources["models/SFace.onnx"] = "/usr/share/orvanta/models/SFace.onnx";
    OpenCvModelRuntime runtime(paths);
    EXPECT_EQ(runtime.locateResource("models/SFace.onnx"),
              std::filesystem::path("/usr/share/orvanta/models/SFace.onnx"));
    EXPECT_EQ(runtime.locateResource("models/Other.onnx"), std::nullopt);
}

// Loading a missing file must raise ModelRuntimeError with the path in its message; the streamed
// what() shows the real message if the check fails.
TEST(OpenCvModelRuntimeTest, UnreadableModelFailsWithTheRuntimeDescription) {
    testing::FakeAppPaths paths;
    OpenCvModelRuntime runtime(paths);
    try {
        runtime.loadModel("/nonexistent/SFace.onnx");
        ADD_FAILURE() << "loaded a missing file";
    } catch (const ModelRuntimeError& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/SFace.onnx"), std::string::npos) << error.what();
    }
}

TEST(OpenCvModelRuntimeTest, InputTensorHoldsRawRgbPlanes) {
    // Two rows by three columns of four-channel 8-bit pixels, stored in OpenCV's B, G, R, A order.
    cv::Mat bgra(2, 3, CV_8UC4);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Each channel encodes its position: blue is 10y+x, green 100 more and red 200 more,
            // with alpha 7. So pixel (1,2) is B 12, G 112, R 212; every value differs, and a
            // swapped channel or transposed axis would show.
            bgra.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uchar>(10 * y + x), static_cast<uchar>(100 + 10 * y + x),
                                                 static_cast<uchar>(200 + 10 * y + x), 7);
        }
    }
    const cv::Mat tensor = rgbInputTensor(bgra);

    // The expected shape is 1, 3, 2, 3: one image, three colour planes, height 2, width 3, in
    // float.
    ASSERT_EQ(tensor.dims, 4);
    EXPECT_EQ(tensor.size[0], 1);
    EXPECT_EQ(tensor.size[1], 3);
    EXPECT_EQ(tensor.size[2], 2);
    EXPECT_EQ(tensor.size[3], 3);
    EXPECT_EQ(tensor.type(), CV_32F);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const float base = static_cast<float>(10 * y + x);
            // Plane 0 is red, so the BGR order comes out reversed, and values stay unscaled: pixel
            // (1,2) reads 212 here. Alpha appears in no plane.
            EXPECT_EQ(tensor.at<float>(cv::Vec4i(0, 0, y, x)), 200 + base);  // red
            EXPECT_EQ(tensor.at<float>(cv::Vec4i(0, 1, y, x)), 100 + base);  // green
            EXPECT_EQ(tensor.at<float>(cv::Vec4i(0, 2, y, x)), base);        // blue
        }
    }
}

TEST(OpenCvModelRuntimeTest, InputTensorRefusesAnotherPixelType) {
    // Only CV_8UC4 is accepted; a three-channel image throws rather than being read as BGRA.
    EXPECT_THROW(rgbInputTensor(cv::Mat(2, 2, CV_8UC3)), ModelRuntimeError);
}

TEST(RecyclingInputPoolTest, HandsOutBuffersOfItsSizeAndReusesReturnedOnes) {
    auto pool = RecyclingInputPool::make(112, 112);
    ASSERT_NE(pool, nullptr);
    const uchar* first = nullptr;
    {
        // The buffer lives only in this block. Leaving the block hands it back to the pool, so
        // idleCount goes from 0 to 1.
        auto buffer = pool->take();
        ASSERT_TRUE(buffer.has_value());
        EXPECT_EQ(buffer->pixels().type(), CV_8UC4);
        EXPECT_EQ(buffer->pixels().size(), cv::Size(112, 112));
        first = buffer->pixels().data;
        EXPECT_EQ(pool->idleCount(), 0u);
    }
    EXPECT_EQ(pool->idleCount(), 1u);

    // The first take reuses the idle buffer, with the same data pointer; with none idle, the
    // second gets different memory.
    auto again = pool->take();
    auto another = pool->take();
    ASSERT_TRUE(again && another);
    EXPECT_EQ(again->pixels().data, first);
    EXPECT_NE(another->pixels().data, first);
}

TEST(RecyclingInputPoolTest, RefusesAnEmptySize) {
    // A zero or negative dimension makes make return null instead of a pool.
    EXPECT_EQ(RecyclingInputPool::make(0, 112), nullptr);
    EXPECT_EQ(RecyclingInputPool::make(112, -1), nullptr);
}

}  // namespace
}  // namespace orvanta
