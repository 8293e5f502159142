// The start-up job that loads the face analyzer's and the embedder's models.
#include "unlock/model_warm_up.h"

#include <opencv2/core.hpp>

#include "runtime/background_runner.h"

namespace orvanta {

namespace {

constexpr int blankSide = 160;
constexpr int embedderSide = 112;

// Runs `step`; a failure is left for the scan to meet and report.
template <class Step>
void ignoringFailure(Step step) {
    try {
        step();
    } catch (...) {
    }
}

Image blankImage(int side) { return Image::filled(side, side, cv::Scalar(128, 128, 128, 255)); }

}  // namespace

void warmUpFaceModels(FaceAnalyzer& analyzer, std::shared_ptr<const FaceRecognitionPipeline> pipeline) {
    BackgroundRunner& runner = backgroundRunner();
    runner.submit([&analyzer, pipeline = std::move(pipeline), shutdown = runner.shutdownToken()] {
        const Image blank = blankImage(blankSide);
        ignoringFailure([&] { analyzer.detectFaceRectangles(blank); });
        if (shutdown.stop_requested()) return;
        // A blank image has no face, so the landmark fit is asked for directly:
        // it is what loads the landmark model.
        ignoringFailure([&] {
            FaceRectangle centre;
            centre.normalizedBox = NormalizedRect{0.25, 0.25, 0.5, 0.5};
            analyzer.analyzeFaces(blank, {centre});
        });
        if (shutdown.stop_requested() || !pipeline) return;
        ignoringFailure([&] { pipeline->embedder().embed(blankImage(embedderSide)); });
    });
}

}  // namespace orvanta
