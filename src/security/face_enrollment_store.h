// The enrolled identities, in memory for the whole application and kept in
// step with the sealed face file.
//
// One shared store loads the face file whenever the session opens (it
// watches "SecureCredentialManager.sessionDidChange" and reloads on the
// user-interface thread), marks itself locked when a reload finds the session
// closed, and writes the whole list back after every change. It refuses to
// write until a load of the file has succeeded in this run (or all data was
// deleted), so a face file that could not be read is never overwritten.
//
//   auto store = FaceEnrollmentStore::shared();
//   Subscription s = store->identities().subscribe([&] { redraw(store->identities().get()); });
//   auto stored = store->upsertIdentity(std::nullopt, "나", samples, embedder);  // FaceEnrollmentStoreError, ...
//
// Confined to the user-interface thread.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recognition/face_embedder.h"
#include "recognition/face_identity.h"
#include "runtime/observable.h"
#include "runtime/subscription.h"

namespace orvanta {

class FaceEnrollmentStoreError : public std::exception {
public:
    enum class Kind { storeUnreadable };

    explicit FaceEnrollmentStoreError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    const char* what() const noexcept override {
        return "Your enrolled faces couldn't be read, so nothing was saved — writing now would overwrite them.";
    }

private:
    Kind kind_;
};

class FaceEnrollmentStore : public std::enable_shared_from_this<FaceEnrollmentStore> {
public:
    // The application's store, made on first use (on the user-interface
    // thread) and kept until endShared(). Throws std::logic_error after that.
    static std::shared_ptr<FaceEnrollmentStore> shared();
    // A store of its own, made the same way (tests; shared() is one of these).
    static std::shared_ptr<FaceEnrollmentStore> create();
    // Lets go of the application's store, which goes with the last of its
    // users; made no more in this run. main calls it before the services go.
    static void endShared();
    // Lets go of the application's store, also after endShared(), so the next
    // shared() makes a new one. Tests only, between tests.
    static void resetSharedForTesting();

    FaceEnrollmentStore(const FaceEnrollmentStore&) = delete;
    FaceEnrollmentStore& operator=(const FaceEnrollmentStore&) = delete;

    // The identities in file order (new ones at the end).
    const Observable<std::vector<FaceIdentity>>& identities() const { return identities_; }
    // True until a reload with the session open; true again after a reload with it closed.
    const Observable<bool>& isLocked() const { return isLocked_; }
    // Whether the list may be written to the file.
    const Observable<bool>& hasLoadedSuccessfully() const { return hasLoadedSuccessfully_; }

    // The identities taking part in matching, in list order.
    std::vector<FaceIdentity> enabledIdentities() const;

    // Loads the face file if the session is open, else marks the store locked. Never fails.
    void reload();
    // Writes the whole list. Fails with FaceEnrollmentStoreError or SecureFaceStore::save's errors.
    void persist();
    // Replaces the samples (and name, model) of the identity with `id`, or adds a new
    // identity; returns it, or nothing when the trimmed name or the samples are empty.
    // Fails like persist(); the list is unchanged then.
    std::optional<FaceIdentity> upsertIdentity(const std::optional<Uuid>& id, const std::string& name,
                                               std::vector<FaceSample> samples, const FaceEmbedder& embedder);
    // Removes every identity with `id` and writes the list; the removal stays in
    // memory when the write fails. Fails like persist().
    void removeIdentity(const Uuid& id);
    // Empties the list, removes the face file and allows writing again. Never fails.
    void deleteAll();

    static constexpr int storedEmbeddingDimension = 128;

private:
    FaceEnrollmentStore() = default;

    Observable<std::vector<FaceIdentity>> identities_;
    Observable<bool> isLocked_{true};
    Observable<bool> hasLoadedSuccessfully_{false};
    Subscription sessionChanges_;
};

}  // namespace orvanta
