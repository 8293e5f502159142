// Where the generated embedder test models are, and what the linear one
// computes, so a test can check its embedding exactly.
//
// Each case is one ONNX file (see models/make_test_models.py, which must agree
// with linearModelOutput below).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace orvanta::testing {

inline std::filesystem::path embedderTestModel(const std::string& modelCase) {
    return std::filesystem::path(ORVANTA_EMBEDDER_TEST_MODELS) / (modelCase + ".onnx");
}

// The weight of block mean i in output j.
inline double linearModelWeight(int i, int j) { return static_cast<double>(((i * 31 + j * 17) % 11) - 5) / 8.0; }

// What the "linear" model gives for a BGRA image, before normalisation: the
// means of the 8 × 8 blocks of the R, G and B planes (raw 0…255 values, in
// plane, row, column order) times the weights.
inline std::vector<double> linearModelOutput(const cv::Mat& bgra, int outputs = 128) {
    constexpr int side = 112;
    constexpr int block = 8;
    constexpr int blocks = side / block;
    std::vector<double> means;
    for (int plane = 0; plane < 3; ++plane) {
        const int channel = 2 - plane;  // R, G, B planes from B, G, R, A pixels
        for (int by = 0; by < blocks; ++by) {
            for (int bx = 0; bx < blocks; ++bx) {
                double sum = 0;
                for (int y = 0; y < block; ++y) {
                    for (int x = 0; x < block; ++x) sum += bgra.at<cv::Vec4b>(by * block + y, bx * block + x)[channel];
                }
                means.push_back(sum / (block * block));
            }
        }
    }
    std::vector<double> result(outputs, 0.0);
    for (int j = 0; j < outputs; ++j) {
        for (int i = 0; i < static_cast<int>(means.size()); ++i) result[j] += means[i] * linearModelWeight(i, j);
    }
    return result;
}

}  // namespace orvanta::testing
