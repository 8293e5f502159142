// Face detection through the face-analysis seam.
#include "recognition/detected_face.h"

#include <cstddef>

#include "platform/core/platform_services.h"

namespace orvanta {

std::vector<DetectedFace> DetectedFace::detect(const Image& image) {
    // Same as the two-argument form, using the analyzer installed in platformServices().
    return detect(image, platformServices().faceAnalyzer());
}

std::vector<DetectedFace> DetectedFace::detect(const Image& image, FaceAnalyzer& analyzer) {
    const std::vector<FaceRectangle> rectangles = analyzer.detectFaceRectangles(image);
    // With no rectangles there are no faces, so analyzeFaces is never called with an empty list.
    if (rectangles.empty()) return {};
    const FaceDetails details = analyzer.analyzeFaces(image, rectangles);

    const cv::Size2d imageSize(image.width(), image.height());
    std::vector<DetectedFace> faces;
    faces.reserve(rectangles.size());
    for (std::size_t i = 0; i < rectangles.size(); ++i) {
        const FaceRectangle& rectangle = rectangles[i];
        DetectedFace face;
        face.boundingBox = toPixels(rectangle.normalizedBox, imageSize);
        face.normalizedBoundingBox = rectangle.normalizedBox;
        // Details are matched to rectangles by index; when a details list is shorter, the face
        // keeps its quality unset or its landmarks null instead of failing.
        if (i < details.captureQualities.size()) face.quality = details.captureQualities[i];
        face.yaw = rectangle.yaw;
        face.roll = rectangle.roll;
        face.pitch = rectangle.pitch;
        if (i < details.landmarks.size()) face.landmarks = details.landmarks[i];
        // Kept with the face so later landmark conversions use the same pixel size as boundingBox.
        face.imageSize = imageSize;
        faces.push_back(std::move(face));
    }
    return faces;
}

}  // namespace orvanta
