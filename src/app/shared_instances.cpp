// SharedInstances: each shared instance ended, the indicator first.
#include "app/shared_instances.h"

#include "security/face_enrollment_store.h"
#include "unlock/flash_probe.h"
#include "unlock/unlock_hud.h"

namespace orvanta {

SharedInstances::~SharedInstances() {
    UnlockHUD::endShared();
    FlashProbe::endShared();
    FaceEnrollmentStore::endShared();
}

}  // namespace orvanta
