// The unlock coordinator as the enrollment window's host.
//
//   CoordinatorEnrollmentHost host(coordinator);     // holds the coordinator
//   auto* view = new EnrollmentView(host, session, haptics);
#pragma once

#include <memory>

#include "ui/enrollment/enrollment_host.h"
#include "unlock/unlock_coordinator.h"

namespace orvanta {

// Forwards each EnrollmentHost call unchanged to the coordinator, which the host keeps alive
// through its shared pointer.
class CoordinatorEnrollmentHost final : public EnrollmentHost {
public:
    explicit CoordinatorEnrollmentHost(std::shared_ptr<UnlockCoordinator> coordinator)
        : coordinator_(std::move(coordinator)) {}

    void cancelScan() override { coordinator_->cancelScan(); }
    std::shared_ptr<CameraManager> cameraManager() const override { return coordinator_->cameraManager(); }
    // Returns the coordinator's own observable by reference, so subscribers watch the
    // coordinator's value directly.
    const Observable<std::shared_ptr<const FaceRecognitionPipeline>>& pipeline() const override {
        return coordinator_->pipeline();
    }
    const Observable<bool>& enrollmentAddsEnvironment() const override {
        return coordinator_->enrollmentAddsEnvironment();
    }
    void setIsEnrolling(bool value) override { coordinator_->setIsEnrolling(value); }

    // The coordinator itself, for callers that need more than the host interface.
    const std::shared_ptr<UnlockCoordinator>& coordinator() const { return coordinator_; }

private:
    std::shared_ptr<UnlockCoordinator> coordinator_;
};

}  // namespace orvanta
