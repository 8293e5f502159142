// The enrolled-face store: reloads on session changes (on the user-interface
// thread), the write guard, and every change with its notification rule.
#include "security/face_enrollment_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "face_fixtures.h"
#include "security/secure_face_store.h"
#include "security_fixture.h"
#include "support/fifo_guard.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using testing::identityNamed;
using testing::sampleWith;
using testing::StubEmbedder;

// Builds on the security fixture's runtime, session key control, paths, keychain and crypto
// doubles. The helpers here open and close the session and let the store's queued reloads run
// before a test reads the store.
class FaceEnrollmentStoreTest : public testing::SecurityFixture {
protected:
    // Opens the session as the user's confirmation does, and lets the store's reload run.
    void openAndSettle(std::uint8_t fill = 0x42) {
        // The store reacts to the session change only when its queued work runs, so runUntilIdle
        // must follow before any check.
        openSession(fill);
        runtime.ui.runUntilIdle();
    }
    void closeAndSettle() {
        // Clearing the session key closes the session; runUntilIdle lets the store react before
        // the test checks isLocked.
        SecureCredentialManager::setSessionKey(std::nullopt);
        runtime.ui.runUntilIdle();
    }
    // A face file written directly, as an earlier run left it.
    void writeFaceFile(const std::vector<FaceIdentity>& identities, std::uint8_t keyFill = 0x42) {
        // The file is sealed under a session opened with keyFill, so a store that later opens with
        // a different fill cannot read it.
        openSession(keyFill);
        // save is called under an allowance because this thread is the user-interface thread.
        allowBlocking([&] { SecureFaceStore::save(identities); });
        // Closing again leaves the test with no open session, and runUntilIdle drains whatever the
        // open and close queued.
        SecureCredentialManager::setSessionKey(std::nullopt);
        runtime.ui.runUntilIdle();
    }
    void countChanges(const ObservableBase& observable) {
        // The subscription is kept in the fixture so the counter stays subscribed for the whole
        // test; changes counts every notification.
        subscriptions.push_back(observable.subscribe([this] { ++changes; }));
    }

    // The tests expect identities built with this default stub to carry the model "sface-2021dec"
    // and dimension 128.
    StubEmbedder embedder;
    int changes = 0;
    std::vector<Subscription> subscriptions;
};

TEST_F(FaceEnrollmentStoreTest, CreatedWhileClosedItIsLockedEmptyAndTouchesNothing) {
    // With no session, the store reads neither the keychain nor the file, and does not even create
    // the data folder.
    auto store = FaceEnrollmentStore::create();
    EXPECT_TRUE(store->isLocked().get());
    EXPECT_TRUE(store->identities().get().empty());
    EXPECT_FALSE(store->hasLoadedSuccessfully().get());
    EXPECT_TRUE(keychain.calls().empty());
    EXPECT_EQ(crypto.openCalls, 0);
    EXPECT_FALSE(fs::exists(*paths.dataDir));
}

TEST_F(FaceEnrollmentStoreTest, OpeningWithoutAFaceFileGivesAnEmptyStoreThatTakesAFirstEnrollment) {
    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    EXPECT_FALSE(store->isLocked().get());
    EXPECT_TRUE(store->hasLoadedSuccessfully().get());
    // nullopt asks for a new identity; the identity returned is exactly what the file now holds.
    auto stored = store->upsertIdentity(std::nullopt, "나", {sampleWith(0.5f)}, embedder);
    ASSERT_TRUE(stored);
    EXPECT_EQ(allowBlocking([] { return SecureFaceStore::load(); }), std::vector<FaceIdentity>{*stored});
}

TEST_F(FaceEnrollmentStoreTest, TheReloadHappensOnTheUserInterfaceThreadAfterTheChange) {
    writeFaceFile({identityNamed("나", 1)});
    auto store = FaceEnrollmentStore::create();
    // The session opens on another thread, and the store's reload is only queued to the ui
    // executor. Until that reload runs, the store still reads locked and empty.
    std::thread([this] { openSession(); }).join();  // as the confirmation's background thread does
    EXPECT_TRUE(store->isLocked().get());           // not yet: the reload is queued
    EXPECT_TRUE(store->identities().get().empty());
    runtime.ui.runUntilIdle();
    EXPECT_FALSE(store->isLocked().get());
    EXPECT_EQ(store->identities().get(), std::vector<FaceIdentity>{identityNamed("나", 1)});
}

TEST_F(FaceEnrollmentStoreTest, ClosingMarksItLockedButKeepsTheIdentities) {
    writeFaceFile({identityNamed("나", 1)});
    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    closeAndSettle();
    EXPECT_TRUE(store->isLocked().get());
    EXPECT_EQ(store->identities().get().size(), 1u);
}

// The reload is queued as one post, and that post must not keep the store alive. When it runs
// after the store is gone it loads nothing, so no decryption call is made.
TEST_F(FaceEnrollmentStoreTest, AStoreGoneBeforeItsReloadRunsIsNotKeptAlive) {
    writeFaceFile({identityNamed("나", 1)});
    auto store = FaceEnrollmentStore::create();
    std::weak_ptr<FaceEnrollmentStore> weak = store;
    openSession();
    EXPECT_EQ(runtime.ui.pendingPosts(), 1u);  // the reload, queued
    store.reset();
    EXPECT_TRUE(weak.expired());
    const int opensBefore = crypto.openCalls;
    runtime.ui.runUntilIdle();
    EXPECT_EQ(crypto.openCalls, opensBefore);  // nothing was loaded for nobody
}

TEST_F(FaceEnrollmentStoreTest, BlankNamesAndNoSamplesStoreNothing) {
    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    // A name of only spaces, a tab, a newline and an ideographic space counts as blank. An empty
    // sample list also stores nothing, and no file is created.
    EXPECT_FALSE(store->upsertIdentity(std::nullopt, " \t\n\u3000", {sampleWith(0.5f)}, embedder));
    EXPECT_FALSE(store->upsertIdentity(std::nullopt, "나", {}, embedder));
    EXPECT_FALSE(fs::exists(faceFile()));
    EXPECT_TRUE(store->identities().get().empty());
}

TEST_F(FaceEnrollmentStoreTest, AnUnknownIdentifierAppendsANewIdentity) {
    writeFaceFile({identityNamed("나", 1)});
    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    // Fixing the wall clock lets createdAt be compared exactly.
    runtime.ui.setWallNow(Date{5000.25});
    const Uuid unknown = identityNamed("x", 9).id;
    // The id is unknown to the store, so it appends a new identity under a fresh id. The name
    // loses its surrounding whitespace, and the model comes from the embedder passed in.
    auto stored = store->upsertIdentity(unknown, "  나 · 밤 \n", {sampleWith(0.5f)}, StubEmbedder("other-model"));
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->id, unknown);
    EXPECT_EQ(stored->name, "나 · 밤");
    EXPECT_EQ(stored->modelIdentifier, "other-model");
    EXPECT_EQ(stored->embeddingDimension, 128);
    EXPECT_EQ(stored->createdAt, Date{5000.25});
    EXPECT_TRUE(stored->isEnabled);
    ASSERT_EQ(store->identities().get().size(), 2u);
    // New identities go at the end, after the one loaded from the file.
    EXPECT_EQ(store->identities().get()[1], *stored);
    EXPECT_EQ(allowBlocking([] { return SecureFaceStore::load(); }), store->identities().get());
}

TEST_F(FaceEnrollmentStoreTest, AMatchKeepsIdentityDateAndEnabledAndReplacesTheRest) {
    FaceIdentity disabled = identityNamed("나", 1, false);
    disabled.embeddingDimension = 512;
    disabled.modelIdentifier = "old";
    writeFaceFile({disabled, identityNamed("other", 2)});
    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    // A match by id keeps the id, createdAt and isEnabled (false here). It takes the name,
    // samples, model and dimension from this call, replacing 512 and "old".
    auto stored = store->upsertIdentity(disabled.id, "나2", {sampleWith(0.9f)}, embedder);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, disabled.id);
    EXPECT_EQ(stored->createdAt, disabled.createdAt);
    EXPECT_FALSE(stored->isEnabled);
    EXPECT_EQ(stored->name, "나2");
    EXPECT_EQ(stored->samples, std::vector<FaceSample>{sampleWith(0.9f)});
    EXPECT_EQ(stored->modelIdentifier, "sface-2021dec");
    EXPECT_EQ(stored->embeddingDimension, 128);
    EXPECT_EQ(store->identities().get()[0], *stored);
    EXPECT_EQ(store->identities().get()[1], identityNamed("other", 2));
}

// Removing an id that is not present still writes the file and sends one change notification.
TEST_F(FaceEnrollmentStoreTest, RemovingNothingStillWritesAndNotifies) {
    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    countChanges(store->identities());
    store->removeIdentity(identityNamed("x", 9).id);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(fs::exists(faceFile()));
}

TEST_F(FaceEnrollmentStoreTest, RemovingKeepsTheOthersInOrder) {
    writeFaceFile({identityNamed("a", 1), identityNamed("b", 2), identityNamed("c", 3)});
    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    store->removeIdentity(identityNamed("b", 2).id);
    const std::vector<FaceIdentity> expected{identityNamed("a", 1), identityNamed("c", 3)};
    EXPECT_EQ(store->identities().get(), expected);
    EXPECT_EQ(allowBlocking([] { return SecureFaceStore::load(); }), expected);
}

// The file is sealed under fill 0x01 but the session opens with 0x02, so the load fails. The store
// is then unlocked but empty, and not loaded successfully.
TEST_F(FaceEnrollmentStoreTest, AnUnreadableFaceFileIsNeverOverwrittenUntilEverythingIsDeleted) {
    writeFaceFile({identityNamed("나", 1)}, 0x01);  // sealed under another key
    const std::string before = testing::readText(faceFile());
    auto store = FaceEnrollmentStore::create();
    openAndSettle(0x02);
    EXPECT_FALSE(store->isLocked().get());
    EXPECT_TRUE(store->identities().get().empty());
    EXPECT_FALSE(store->hasLoadedSuccessfully().get());

    // Every write here (upsert, removeIdentity and persist) throws FaceEnrollmentStoreError after
    // a failed load, and the file's bytes stay as they were.
    const std::string unreadable =
        "Your enrolled faces couldn't be read, so nothing was saved — writing now would overwrite them.";
    try {
        store->upsertIdentity(std::nullopt, "나", {sampleWith(0.5f)}, embedder);
        ADD_FAILURE();
    } catch (const FaceEnrollmentStoreError& error) {
        EXPECT_EQ(error.what(), unreadable);
    }
    EXPECT_THROW(store->removeIdentity(identityNamed("나", 1).id), FaceEnrollmentStoreError);
    EXPECT_THROW(store->persist(), FaceEnrollmentStoreError);
    EXPECT_EQ(testing::readText(faceFile()), before);

    // deleteAll removes the file and counts as a successful load, after which an enrollment writes
    // a new file.
    store->deleteAll();
    EXPECT_FALSE(fs::exists(faceFile()));
    EXPECT_TRUE(store->hasLoadedSuccessfully().get());
    EXPECT_TRUE(store->upsertIdentity(std::nullopt, "나", {sampleWith(0.5f)}, embedder));
    EXPECT_TRUE(fs::exists(faceFile()));
}

TEST_F(FaceEnrollmentStoreTest, AFaceFileThatCannotBeReadIsNeverOverwritten) {
    writeFaceFile({identityNamed("나", 1)});
    const std::string before = testing::readText(faceFile());
    // Reads fail through this wrapped file system while the file stays on disk; the scoped
    // platform services limit the swap to this test.
    testing::ReadFailingFileSystem failing(fileSystem());
    testing::ScopedPlatformServices unreadable(services().setFileSystem(failing));

    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    EXPECT_FALSE(store->isLocked().get());
    EXPECT_TRUE(store->identities().get().empty());
    EXPECT_FALSE(store->hasLoadedSuccessfully().get());
    EXPECT_THROW(store->upsertIdentity(std::nullopt, "나", {sampleWith(0.5f)}, embedder), FaceEnrollmentStoreError);
    EXPECT_EQ(testing::readText(faceFile()), before);

    // Once the read failure is lifted, a reload by hand brings back the identities and the success
    // flag.
    failing.failRead = false;  // readable again: the next reload brings the faces back
    store->reload();
    EXPECT_EQ(store->identities().get(), std::vector<FaceIdentity>{identityNamed("나", 1)});
    EXPECT_TRUE(store->hasLoadedSuccessfully().get());
}

// Something put at the face file's path that is no file to read whole: a
// FIFO (no writer would ever come), a link to one, or a file larger than the
// store reads. The reload neither waits nor reads it, and counts it unreadable
// as it does a damaged file: no write replaces it.
TEST_F(FaceEnrollmentStoreTest, AFifoOrAnOversizedFaceFileIsUnreadableWithoutHoldingTheReload) {
    // Each case places something at the face file's path that the load must refuse without
    // blocking.
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> put;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const fs::path& file) { testing::makeFifo(file); }},
        {"a link to a FIFO",
         [this](const fs::path& file) {
             // The FIFO itself lives in the temporary directory; only the link sits at the face
             // file's path.
             testing::makeFifo(temporaryDirectory() / "pipe");
             fs::create_symlink(temporaryDirectory() / "pipe", file);
         }},
        {"a file past the limit",
         [](const fs::path& file) {
             std::ofstream(file).close();
             // One byte past maxFileBytes, so the size alone must make the load refuse the file.
             fs::resize_file(file, SecureFaceStore::maxFileBytes + 1);  // sparse: costs no disk
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is fetched under an allowance on this user-interface thread. The file and any
        // pipe left by the previous case are removed first.
        const fs::path file = *allowBlocking([] { return SecureFaceStore::fileURL(); });
        fs::remove(file);
        fs::remove(temporaryDirectory() / "pipe");
        c.put(file);
        auto store = FaceEnrollmentStore::create();
        // Fails if opening and settling blocks on the path, as opening a FIFO for reading with no
        // writer would.
        EXPECT_TRUE(testing::returnsWithoutWaitingOn(file, [&] { openAndSettle(); }));
        EXPECT_FALSE(store->isLocked().get());
        EXPECT_TRUE(store->identities().get().empty());
        EXPECT_FALSE(store->hasLoadedSuccessfully().get());
        EXPECT_THROW(store->upsertIdentity(std::nullopt, "나", {sampleWith(0.5f)}, embedder), FaceEnrollmentStoreError);
        // Passes unless a small regular file now sits at the path, which is what a fresh write
        // would have left.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(file)) && fs::file_size(file) < 1024)
            << "not replaced by a new face file";
        // Closing before the next case lets that case's openAndSettle trigger a fresh reload.
        closeAndSettle();
    }
}

// The face file is a link into a folder that is gone for a moment (a disk
// not mounted yet). The load cannot say whether anyone is enrolled, so the
// next enrollment must not replace the link with a file of its own.
TEST_F(FaceEnrollmentStoreTest, AFaceFileBehindALinkThatLeadsNowhereIsNeverReplaced) {
    const fs::path disk = temporaryDirectory() / "disk";
    const fs::path away = temporaryDirectory() / "unmounted";
    // The file is first written into disk; dataDir then points back under the temporary directory,
    // and a link at the face file's path leads into disk.
    paths.dataDir = disk;
    writeFaceFile({identityNamed("나", 1)});
    paths.dataDir = temporaryDirectory() / "share" / "Orvanta";
    SecureFaceStore::fileURL();
    fs::create_symlink(disk / "face-identities.enc", faceFile());
    // Renaming the folder away leaves the link dangling, as if its disk were unmounted.
    fs::rename(disk, away);

    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    EXPECT_FALSE(store->isLocked().get());
    EXPECT_TRUE(store->identities().get().empty());
    EXPECT_FALSE(store->hasLoadedSuccessfully().get());
    EXPECT_THROW(store->upsertIdentity(std::nullopt, "밤", {sampleWith(0.5f)}, embedder), FaceEnrollmentStoreError);
    // The face file's path is still a link, so the failed upsert did not replace it with a file.
    EXPECT_TRUE(fs::is_symlink(faceFile()));

    fs::rename(away, disk);  // back again: the next reload finds the faces
    store->reload();
    EXPECT_EQ(store->identities().get(), std::vector<FaceIdentity>{identityNamed("나", 1)});
    EXPECT_TRUE(store->hasLoadedSuccessfully().get());
}

TEST_F(FaceEnrollmentStoreTest, AFailedReloadAfterAGoodOneClosesWritesAgain) {
    writeFaceFile({identityNamed("나", 1)});
    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    ASSERT_TRUE(store->hasLoadedSuccessfully().get());

    // The file is damaged behind the store's back; the next reload cannot read it.
    std::string damaged = testing::readText(faceFile());
    // XOR with 0x10 flips one bit of byte 20, so the sealed content no longer opens.
    damaged[20] = static_cast<char>(damaged[20] ^ 0x10);
    std::ofstream(faceFile(), std::ios::binary | std::ios::trunc) << damaged;
    store->reload();
    EXPECT_TRUE(store->identities().get().empty());
    EXPECT_FALSE(store->hasLoadedSuccessfully().get());
    // After a good load, a failed reload empties the list and closes writes again, and the damaged
    // bytes stay untouched.
    EXPECT_THROW(store->upsertIdentity(std::nullopt, "나", {sampleWith(0.5f)}, embedder), FaceEnrollmentStoreError);
    EXPECT_EQ(testing::readText(faceFile()), damaged);
}

TEST_F(FaceEnrollmentStoreTest, WritesWhileClosedFailInTheFaceFile) {
    writeFaceFile({identityNamed("a", 1), identityNamed("b", 2)});
    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    const std::string before = testing::readText(faceFile());
    closeAndSettle();

    // With the session closed, writes fail with SecureFaceStoreError carrying this message, not
    // with the store's own FaceEnrollmentStoreError.
    const std::string locked = "Session is locked. Authenticate to access enrolled faces.";
    try {
        store->upsertIdentity(std::nullopt, "c", {sampleWith(0.5f)}, embedder);
        ADD_FAILURE();
    } catch (const SecureFaceStoreError& error) {
        EXPECT_EQ(error.what(), locked);
    }
    // The failed upsert leaves memory unchanged. The failed remove, however, has already dropped
    // "a" from memory, while the file still holds both identities.
    EXPECT_EQ(store->identities().get().size(), 2u);  // an upsert leaves memory unchanged

    EXPECT_THROW(store->removeIdentity(identityNamed("a", 1).id), SecureFaceStoreError);
    EXPECT_EQ(store->identities().get(), std::vector<FaceIdentity>{identityNamed("b", 2)});  // a removal stays
    EXPECT_EQ(testing::readText(faceFile()), before);
}

TEST_F(FaceEnrollmentStoreTest, NotifyRules) {
    writeFaceFile({identityNamed("a", 1)});
    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    countChanges(store->identities());
    // A reload that yields an equal list sends no notification. Each deleteAll notifies, even when
    // the list was already empty.
    store->reload();  // the same list again: no change
    EXPECT_EQ(changes, 0);
    store->deleteAll();
    store->deleteAll();  // empty to empty: told every time
    EXPECT_EQ(changes, 2);

    int lockedChanges = 0;
    Subscription s = store->isLocked().subscribe([&] { ++lockedChanges; });
    // A reload with the session still open sends no isLocked notification; closing the session
    // sends exactly one.
    store->reload();
    EXPECT_EQ(lockedChanges, 0);
    closeAndSettle();
    EXPECT_EQ(lockedChanges, 1);
}

TEST_F(FaceEnrollmentStoreTest, DeleteAllLeavesTheSessionAndTheLockAlone) {
    writeFaceFile({identityNamed("a", 1)});
    auto store = FaceEnrollmentStore::create();
    // deleteAll works with the session closed: it removes the file and marks the load successful,
    // without unlocking the session or the store.
    store->deleteAll();  // while closed
    EXPECT_TRUE(store->isLocked().get());
    EXPECT_FALSE(SecureCredentialManager::isUnlocked());
    EXPECT_FALSE(fs::exists(faceFile()));
    EXPECT_TRUE(store->hasLoadedSuccessfully().get());
}

TEST_F(FaceEnrollmentStoreTest, EnabledIdentitiesKeepTheOrder) {
    writeFaceFile({identityNamed("a", 1), identityNamed("b", 2, false), identityNamed("c", 3)});
    auto store = FaceEnrollmentStore::create();
    openAndSettle();
    const std::vector<FaceIdentity> expected{identityNamed("a", 1), identityNamed("c", 3)};
    // Disabled identities are left out, and the others keep their order from the file.
    EXPECT_EQ(store->enabledIdentities(), expected);
}

}  // namespace
}  // namespace orvanta
