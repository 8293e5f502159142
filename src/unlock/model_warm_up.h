// Loads the face models before the first scan needs them.
//
// The first analysis of a frame would otherwise pay for loading the 68-point
// landmark model and the embedding network, which makes the first unlock of a
// run noticeably slower than the others. At start-up one background job runs
// a detection and a landmark fit on a blank image and one embedding of a blank
// 112 × 112 face; what they answer, and whether they fail, does not matter.
// Once the runner shuts down (the application is ending) the job leaves the
// steps it has not begun, so a quit waits at most for the one under way.
//
//   warmUpFaceModels(faceAnalyzer, coordinator->pipeline().get());   // the coordinator's analyzer
#pragma once

#include <memory>

#include "platform/vision/face_analyzer.h"
#include "recognition/face_recognition_pipeline.h"

namespace orvanta {

// Hands the warm-up to the background runner and returns at once. `analyzer`
// must outlive the job; `pipeline` may be empty (only the analyzer is warmed).
void warmUpFaceModels(FaceAnalyzer& analyzer, std::shared_ptr<const FaceRecognitionPipeline> pipeline);

}  // namespace orvanta
