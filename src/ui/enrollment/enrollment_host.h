// What the enrollment window needs from the unlock flow around it.
//
// The window cancels a running scan when it opens, runs the enrollment on the
// flow's camera manager with its recognition pipeline, shows the
// add-environment caption from its flag and tells it while enrolling. The
// application hands the window the unlock coordinator through
// CoordinatorEnrollmentHost; the window's tests may stand in a small host of
// their own.
//
//   CoordinatorEnrollmentHost host(coordinator);
//   auto* view = new EnrollmentView(host, session, haptics);
#pragma once

#include <memory>

#include "camera/camera_manager.h"
#include "recognition/face_recognition_pipeline.h"
#include "runtime/observable.h"

namespace orvanta {

class EnrollmentHost {
public:
    virtual ~EnrollmentHost() = default;

    // Stops any pending or running scan and releases the camera it holds.
    virtual void cancelScan() = 0;
    virtual std::shared_ptr<CameraManager> cameraManager() const = 0;
    // Absent while no recognition model could be loaded.
    virtual const Observable<std::shared_ptr<const FaceRecognitionPipeline>>& pipeline() const = 0;
    // True: the enrollment adds an environment to the existing faces.
    virtual const Observable<bool>& enrollmentAddsEnvironment() const = 0;
    virtual void setIsEnrolling(bool value) = 0;
};

}  // namespace orvanta
