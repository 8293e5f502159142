// The commit of a finished enrollment into the enrolled-face store: the
// user's own identity "나" (replacing its samples and dropping the extra
// environments) or one more environment, and the removal of identities made
// with another recognition model.
#include <exception>

#include "core/app_log.h"
#include "enrollment/enrollment_controller.h"
#include "enrollment/environment_name.h"
#include "runtime/executor.h"

namespace orvanta {

namespace {

// This is the name of the user's primary identity. Environment identities are named with the
// prefix below, and commit removes them when the primary identity is enrolled again.
constexpr const char* primaryName = "나";
constexpr std::string_view environmentPrefix = "나 ·";

}  // namespace

// Returns the first identity with the primary name and the embedder's current model identifier. A
// primary identity made with another model does not count.
std::optional<Uuid> EnrollmentController::existingPrimaryIdentityID(const FaceEmbedder& embedder,
                                                                    const FaceEnrollmentStore& store) {
    const std::string model = embedder.modelIdentifier();
    for (const FaceIdentity& identity : store.identities().get()) {
        if (identity.name == primaryName && identity.modelIdentifier == model) return identity.id;
    }
    return std::nullopt;
}

bool EnrollmentController::commit(const std::shared_ptr<const FaceRecognitionPipeline>& pipeline,
                                  bool addsEnvironment) {
    return commit(pipeline, addsEnvironment, *FaceEnrollmentStore::shared());
}

bool EnrollmentController::commit(const std::shared_ptr<const FaceRecognitionPipeline>& pipeline, bool addsEnvironment,
                                  FaceEnrollmentStore& store) {
    // Commit works only after both passes are done. Every failure sets errorMessage_ and returns
    // false.
    if (phase_.get() != Phase::done) {
        errorMessage_.set(std::string(commitTooEarlyText));
        return false;
    }
    if (!pipeline) {
        errorMessage_.set(std::string(noModelText));
        return false;
    }
    const FaceEmbedder& embedder = pipeline->embedder();
    const std::string model = embedder.modelIdentifier();
    std::string name = primaryName;
    std::optional<Uuid> replaced;
    // An added environment gets a new name from the existing identities and the local hour, with
    // no identity to replace. A primary commit replaces the current primary identity for this
    // model, if there is one.
    if (addsEnvironment) {
        name = environmentName(store.identities().get(), localHour(mainExecutor().wallNow()));
    } else {
        replaced = existingPrimaryIdentityID(embedder, store);
    }

    try {
        // A false return from the store means the samples gave it nothing to store.
        if (!store.upsertIdentity(replaced, name, samples_.get(), embedder)) {
            errorMessage_.set(std::string(nothingToStoreText));
            return false;
        }
        if (!addsEnvironment) {
            // The identity list is copied before removing, because removeIdentity changes the
            // store while the loop runs. A primary commit removes every environment identity.
            const std::vector<FaceIdentity> identities = store.identities().get();
            for (const FaceIdentity& identity : identities) {
                if (identity.name.starts_with(environmentPrefix)) store.removeIdentity(identity.id);
            }
        }
        // In both cases, every identity whose model identifier differs from the current embedder's
        // is removed.
        const std::vector<FaceIdentity> identities = store.identities().get();
        for (const FaceIdentity& identity : identities) {
            if (identity.modelIdentifier != model) store.removeIdentity(identity.id);
        }
    } catch (const std::exception& error) {
        errorMessage_.set(std::string(error.what()));
        return false;
    }
    AppLog::log("enrollment committed as '" + name + "': " + std::to_string(samples_.get().size()) + " samples (" +
                model + ") + 0 (-)");
    return true;
}

}  // namespace orvanta
