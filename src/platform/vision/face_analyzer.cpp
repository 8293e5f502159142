// The face-analysis seam's default for backends that cannot detect rectangles.
#include "platform/vision/face_analyzer.h"

namespace orvanta {

std::vector<DetectedRectangle> FaceAnalyzer::detectRectangles(const Image&, const RectangleDetectionRequest&) {
    throw FaceAnalysisError("rectangle detection is not available");
}

}  // namespace orvanta
