// The enrolled-face store: reloads on session changes, the write guard, and
// the changes made by enrollment.
#include "security/face_enrollment_store.h"

#include <algorithm>

#include "runtime/executor.h"
#include "runtime/notification_hub.h"
#include "runtime/process_shared.h"
#include "runtime/scoped_blocking_call.h"
#include "security/secure_credential_error.h"
#include "security/secure_credential_manager.h"
#include "security/secure_face_store.h"
#include "security/trimmed_text.h"

namespace orvanta {

namespace {

// Every write of the store is synchronous: its caller learns on return whether
// the faces were written, and the list in memory changes only after a write.
void writeFaceFile(const std::vector<FaceIdentity>& identities) {
    ScopedAllowBlocking allow("the enrolled-face store's writes are synchronous");
    SecureFaceStore::save(identities);
}

// The application's store once made, until the run's end.
ProcessShared<FaceEnrollmentStore>& sharedInstance() {
    static ProcessShared<FaceEnrollmentStore> instance("the enrolled-face store");
    return instance;
}

}  // namespace

std::shared_ptr<FaceEnrollmentStore> FaceEnrollmentStore::shared() {
    ORVANTA_ASSERT_MAIN_THREAD();
    return sharedInstance().get([] { return create(); });
}

void FaceEnrollmentStore::endShared() {
    ORVANTA_ASSERT_MAIN_THREAD();
    sharedInstance().end();
}

void FaceEnrollmentStore::resetSharedForTesting() {
    ORVANTA_ASSERT_MAIN_THREAD();
    sharedInstance().reset();
}

std::shared_ptr<FaceEnrollmentStore> FaceEnrollmentStore::create() {
    ORVANTA_ASSERT_MAIN_THREAD();
    std::shared_ptr<FaceEnrollmentStore> store(new FaceEnrollmentStore());
    store->reload();
    // Runs on whichever thread changed the session (a background thread after
    // the user confirmed); it only hands the reload to the user-interface thread.
    std::weak_ptr<FaceEnrollmentStore> weak = store;
    store->sessionChanges_ = notificationHub().observe(SecureCredentialManager::sessionDidChange, [weak] {
        mainExecutor().post([weak] {
            if (auto self = weak.lock()) self->reload();
        });
    });
    return store;
}

std::vector<FaceIdentity> FaceEnrollmentStore::enabledIdentities() const {
    std::vector<FaceIdentity> enabled;
    for (const FaceIdentity& identity : identities_.get()) {
        if (identity.isEnabled) enabled.push_back(identity);
    }
    return enabled;
}

void FaceEnrollmentStore::reload() {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (!SecureCredentialManager::isUnlocked()) {
        isLocked_.set(true);
        return;
    }
    try {
        std::vector<FaceIdentity> loaded;
        {
            // Like its writes, the store's loads are synchronous: the list is
            // read right after a reload.
            ScopedAllowBlocking allow("the enrolled-face store loads synchronously");
            loaded = SecureFaceStore::load();
        }
        identities_.set(std::move(loaded));
        hasLoadedSuccessfully_.set(true);
    } catch (const SecureFaceStoreError&) {
        // The session closed after the test above; its own reload follows.
        isLocked_.set(true);
        return;
    } catch (const SecureCredentialError& error) {
        if (error.kind() == SecureCredentialError::Kind::sessionLocked) {
            isLocked_.set(true);
            return;
        }
        identities_.set({});
        hasLoadedSuccessfully_.set(false);
    } catch (const std::exception&) {
        // The file exists but cannot be opened or decoded: keep it, and keep
        // writes closed until it loads or everything is deleted, also when an
        // earlier load in this run succeeded.
        identities_.set({});
        hasLoadedSuccessfully_.set(false);
    }
    isLocked_.set(false);
}

void FaceEnrollmentStore::persist() {
    ORVANTA_ASSERT_MAIN_THREAD();
    if (!hasLoadedSuccessfully_.get()) throw FaceEnrollmentStoreError(FaceEnrollmentStoreError::Kind::storeUnreadable);
    writeFaceFile(identities_.get());
}

std::optional<FaceIdentity> FaceEnrollmentStore::upsertIdentity(const std::optional<Uuid>& id,
                                                                const std::string& name,
                                                                std::vector<FaceSample> samples,
                                                                const FaceEmbedder& embedder) {
    ORVANTA_ASSERT_MAIN_THREAD();
    const std::string trimmed = trimmedWhitespaceAndNewlines(name);
    if (trimmed.empty() || samples.empty()) return std::nullopt;
    if (!hasLoadedSuccessfully_.get()) throw FaceEnrollmentStoreError(FaceEnrollmentStoreError::Kind::storeUnreadable);

    std::vector<FaceIdentity> updated = identities_.get();
    auto match = updated.end();
    if (id) match = std::find_if(updated.begin(), updated.end(), [&](const FaceIdentity& i) { return i.id == *id; });

    FaceIdentity* stored = nullptr;
    if (match != updated.end()) {
        match->name = trimmed;
        match->samples = std::move(samples);
        match->modelIdentifier = embedder.modelIdentifier();
        match->embeddingDimension = storedEmbeddingDimension;
        stored = &*match;
    } else {
        Uuid fresh = Uuid::random();
        while (id && fresh == *id) fresh = Uuid::random();
        updated.push_back(FaceIdentity{fresh, trimmed, std::move(samples), embedder.modelIdentifier(),
                                       storedEmbeddingDimension, mainExecutor().wallNow(), true});
        stored = &updated.back();
    }
    FaceIdentity result = *stored;

    writeFaceFile(updated);
    identities_.set(std::move(updated));
    return result;
}

void FaceEnrollmentStore::removeIdentity(const Uuid& id) {
    ORVANTA_ASSERT_MAIN_THREAD();
    std::vector<FaceIdentity> remaining = identities_.get();
    std::erase_if(remaining, [&](const FaceIdentity& identity) { return identity.id == id; });
    identities_.setNotifyingAlways(std::move(remaining));
    persist();
}

void FaceEnrollmentStore::deleteAll() {
    ORVANTA_ASSERT_MAIN_THREAD();
    identities_.setNotifyingAlways({});
    SecureFaceStore::deleteFile();
    hasLoadedSuccessfully_.set(true);
}

}  // namespace orvanta
