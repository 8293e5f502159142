// The start-up job that loads the face analyzer's and the embedder's models.
#include "unlock/model_warm_up.h"

#include <opencv2/core.hpp>

#include "runtime/background_runner.h"

namespace orvanta {

namespace {

constexpr int blankSide = 160;
constexpr int embedderSide = 112;

void warmAnalyzer(FaceAnalyzer& analyzer) {
    const Image blank = Image::filled(blankSide, blankSide, cv::Scalar(128, 128, 128, 255));
    // A blank image has no face, so the landmark fit is asked for directly: it
    // is what loads the landmark model.
    analyzer.detectFaceRectangles(blank);
    FaceRectangle centre;
    centre.normalizedBox = NormalizedRect{0.25, 0.25, 0.5, 0.5};
    analyzer.analyzeFaces(blank, {centre});
}

void warmEmbedder(const FaceRecognitionPipeline& pipeline) {
    const Image blank = Image::filled(embedderSide, embedderSide, cv::Scalar(128, 128, 128, 255));
    pipeline.embedder().embed(blank);
}

}  // namespace

void warmUpFaceModels(FaceAnalyzer& analyzer, std::shared_ptr<const FaceRecognitionPipeline> pipeline) {
    backgroundRunner().submit([&analyzer, pipeline = std::move(pipeline)] {
        try {
            warmAnalyzer(analyzer);
        } catch (...) {
            // A scan reports a broken analyzer itself.
        }
        if (!pipeline) return;
        try {
            warmEmbedder(*pipeline);
        } catch (...) {
            // Likewise for the embedder.
        }
    });
}

}  // namespace orvanta
