// The process-wide weak reference to the coordinator, apart from the rest of
// the coordinator so that resetting it pulls in nothing else.
#include "unlock/unlock_coordinator.h"

namespace orvanta {

namespace {

std::weak_ptr<UnlockCoordinator>& currentCoordinator() {
    static std::weak_ptr<UnlockCoordinator> coordinator;
    return coordinator;
}

}  // namespace

std::shared_ptr<UnlockCoordinator> UnlockCoordinator::current() { return currentCoordinator().lock(); }

void UnlockCoordinator::setCurrent(const std::shared_ptr<UnlockCoordinator>& coordinator) {
    currentCoordinator() = coordinator;
}

void UnlockCoordinator::resetCurrentForTesting() { currentCoordinator().reset(); }

}  // namespace orvanta
