// The sealed face file: its location, atomic saves, loads and removal.
#include "security/secure_face_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>

#include "face_fixtures.h"
#include "platform/core/file_system.h"
#include "recognition/face_identity_json.h"
#include "security_fixture.h"
#include "support/fakes/fake_file_system.h"
#include "support/temporary_directory.h"
#include "support/texts_of.h"

namespace orvanta {
namespace {

using testing::errorText;

namespace fs = std::filesystem;
using testing::identityNamed;

class SecureFaceStoreTest : public testing::SecurityFixture {
protected:
    // The namespace may be called from any thread; these tests call it on their own thread.
    ScopedAllowBlocking allow{"the tests call the namespace directly"};
};

// fileURL both answers the path and creates the data folder on the way; checking for the folder
// before and after the call shows the creation comes from that first call.
TEST_F(SecureFaceStoreTest, TheFileLivesInTheDataFolderWhichItsFirstUseCreates) {
    EXPECT_FALSE(fs::exists(*paths.dataDir));
    ASSERT_EQ(SecureFaceStore::fileURL(), std::optional<fs::path>(*paths.dataDir / "face-identities.enc"));
    EXPECT_TRUE(fs::is_directory(*paths.dataDir));
}

TEST_F(SecureFaceStoreTest, WithTheSessionOpenAndNoFileTheListIsEmpty) {
    openSession();
    // With the session open, a face file that does not exist loads as an empty list rather than an
    // error.
    EXPECT_TRUE(SecureFaceStore::load().empty());
}

TEST_F(SecureFaceStoreTest, AFileThatIsThereButCannotBeReadFailsToLoadAndStays) {
    openSession();
    SecureFaceStore::save({identityNamed("나", 1)});
    const std::string before = testing::readText(faceFile());
    // The wrapper passes every call to the real file system except whole-file reads, and those
    // throw because failRead starts out true.
    testing::ReadFailingFileSystem failing(fileSystem());
    // The wrapper stays installed as the platform file system until unreadable goes out of scope
    // at the end of the test.
    testing::ScopedPlatformServices unreadable(services().setFileSystem(failing));
    EXPECT_THROW(SecureFaceStore::load(), FileSystemError);
    // A failed read must neither remove nor rewrite the file: its bytes still match what save
    // wrote.
    EXPECT_EQ(testing::readText(faceFile()), before);

    // The failing wrapper is still installed, so the empty result below shows that load checks
    // whether the file is there before it tries to read it.
    fs::remove(faceFile());
    EXPECT_TRUE(SecureFaceStore::load().empty());  // no file at all: nobody is enrolled
}

// Only a plain "no such file" means nobody is enrolled. Every path the
// system cannot look at fails the load. (Tests run as root here, which passes
// any folder permission, so the unsearchable folder only runs for other users.)
TEST_F(SecureFaceStoreTest, AFacePathTheSystemCannotLookAtFailsToLoad) {
    // Each case names itself for SCOPED_TRACE and builds one broken kind of path at the data
    // folder it is handed.
    struct Case {
        std::string name;
        std::function<void(const fs::path& folder)> arrange;
    };
    std::vector<Case> cases{
        {"a link to itself", [](const fs::path& folder) {
             fs::create_directories(folder);
             // The relative target points at the link itself, so resolving the face path loops
             // instead of finding nothing.
             fs::create_symlink("face-identities.enc", folder / "face-identities.enc");
         }},
        {"a link to a missing file", [this](const fs::path& folder) {
             fs::create_directories(folder);
             // The target sits under a folder that is never created, so the link dangles, which
             // must not count as an absent file.
             fs::create_symlink(temporaryDirectory() / "unmounted" / "face-identities.enc", folder / "face-identities.enc");
         }},
        {"a file where the data folder should be", [](const fs::path& folder) {
             fs::create_directories(folder.parent_path());
             // Only the parent exists, and a regular file takes the data folder's own name, so the
             // face path runs through something that is not a folder.
             std::ofstream(folder) << "not a folder";
         }},
    };
    if (geteuid() != 0) {
        cases.push_back({"a folder that may not be searched", [](const fs::path& folder) {
                             fs::create_directories(folder);
                             // Without the execute bit the folder's entries cannot be looked up,
                             // even though the folder itself exists.
                             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_write);
                         }});
    }
    openSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own fresh folder named after it, so what one case arranged cannot
        // affect the next.
        paths.dataDir = temporaryDirectory() / c.name / "Orvanta";
        c.arrange(*paths.dataDir);
        EXPECT_THROW(SecureFaceStore::load(), FileSystemError);
        std::error_code ignored;
        // Gives the owner full rights back so the temporary tree can be removed; the error_code
        // overload keeps a failure here, for example on a path that is only a link, from throwing.
        fs::permissions(*paths.dataDir, fs::perms::owner_all, fs::perm_options::add, ignored);
    }
}

TEST_F(SecureFaceStoreTest, AFolderThatMayNotBeSearchedFailsToLoad) {
    testing::FakeFileSystem unsearchable;
    // Reads fail and so do look-ups, so the load cannot tell whether the file exists and must
    // report that rather than an empty list.
    unsearchable.failRead = true;
    unsearchable.failLookUp = true;
    testing::ScopedPlatformServices scope(services().setFileSystem(unsearchable));
    openSession();
    try {
        SecureFaceStore::load();
        ADD_FAILURE() << "no error";
    } catch (const FileSystemError& error) {
        // The error must carry the permission reason itself, not only a generic failure.
        EXPECT_NE(std::string(error.what()).find("Permission denied"), std::string::npos) << error.what();
    }
    unsearchable.failLookUp = false;  // nothing there after all
    // failRead is still set, so this empty result shows that a file reported as absent is never
    // read.
    EXPECT_TRUE(SecureFaceStore::load().empty());
}

TEST_F(SecureFaceStoreTest, AMissingDataFolderIsStillNobodyEnrolled) {
    openSession();
    // fileURL creates the folder, and the whole folder is then removed; a missing parent still
    // means nobody is enrolled, unlike a parent that is a file.
    SecureFaceStore::fileURL();
    fs::remove_all(*paths.dataDir);
    EXPECT_TRUE(SecureFaceStore::load().empty());
}

TEST_F(SecureFaceStoreTest, AnEmptyListIsOneBlobOfTheText) {
    openSession();
    SecureFaceStore::save({});
    const std::string stored = testing::readText(faceFile());
    // The exact size pins the blob to the two bytes of "[]" plus the fixed sealing overhead, so
    // any extra framing around the JSON would change it.
    ASSERT_EQ(stored.size(), 30u);
    const SecureBytes plain = SecureCredentialManager::decrypt(bytesOf(stored));
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "[]");
    EXPECT_TRUE(SecureFaceStore::load().empty());
}

TEST_F(SecureFaceStoreTest, SavedIdentitiesLoadBackInOrder) {
    openSession();
    // Two identities built with different arguments, so a load that reordered or merged them would
    // fail the equality check.
    const std::vector<FaceIdentity> identities{identityNamed("나", 1), identityNamed("나 · 밤", 2, false)};
    SecureFaceStore::save(identities);
    EXPECT_EQ(SecureFaceStore::load(), identities);
    // The plaintext is the identities' JSON form, nothing around it.
    const SecureBytes plain = SecureCredentialManager::decrypt(bytesOf(testing::readText(faceFile())));
    EXPECT_EQ(std::string(plain.begin(), plain.end()), encodeFaceIdentities(identities));
}

TEST_F(SecureFaceStoreTest, SavingWhileClosedLeavesTheFileByteForByte) {
    openSession();
    SecureFaceStore::save({identityNamed("나", 1)});
    const std::string before = testing::readText(faceFile());
    // Clearing the in-memory key closes the session; both save and load must then refuse with the
    // locked message.
    SecureCredentialManager::setSessionKey(std::nullopt);
    EXPECT_EQ(errorText([] { SecureFaceStore::save({}); }),
              "Session is locked. Authenticate to access enrolled faces.");
    EXPECT_EQ(errorText([] { SecureFaceStore::load(); }),
              "Session is locked. Authenticate to access enrolled faces.");
    // The refused save left the earlier file untouched.
    EXPECT_EQ(testing::readText(faceFile()), before);
}

TEST_F(SecureFaceStoreTest, ADamagedFileFailsToLoadAndStays) {
    openSession();
    SecureFaceStore::save({identityNamed("나", 1)});
    std::string damaged = testing::readText(faceFile());
    // Flipping one bit of the last byte makes authenticated decryption reject the whole blob.
    damaged.back() = static_cast<char>(damaged.back() ^ 0x01);
    std::ofstream(faceFile(), std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_EQ(errorText([] { SecureFaceStore::load(); }), "Decryption failed. The stored credential may be corrupted.");
    // A file that fails to decrypt is left exactly as it was, not removed or replaced.
    EXPECT_EQ(testing::readText(faceFile()), damaged);
}

TEST_F(SecureFaceStoreTest, AFileSealedUnderAnotherKeyFailsToLoad) {
    // The file is sealed under a key filled with 1 and then read with a key filled with 2.
    openSession(1);
    SecureFaceStore::save({identityNamed("나", 1)});
    SecureCredentialManager::setSessionKey(testKey(2));
    EXPECT_EQ(errorText([] { SecureFaceStore::load(); }), "Decryption failed. The stored credential may be corrupted.");
}

TEST_F(SecureFaceStoreTest, AFileThatOpensButDoesNotDecodeFailsToLoadAndStays) {
    openSession();
    // Called only so the data folder exists before the stream writes into it.
    SecureFaceStore::fileURL();
    // Sealed with the current key, so decryption succeeds and only decoding fails, which raises
    // FaceIdentityDecodingError rather than FileSystemError.
    const Bytes blob = SecureCredentialManager::encrypt(bytesOf(R"([{"id":"not-a-uuid"}])"));
    std::ofstream(faceFile(), std::ios::binary) << std::string(blob.begin(), blob.end());
    EXPECT_THROW(SecureFaceStore::load(), FaceIdentityDecodingError);
    EXPECT_EQ(testing::readText(faceFile()), std::string(blob.begin(), blob.end()));
}

TEST_F(SecureFaceStoreTest, DeletingTwiceIsQuiet) {
    openSession();
    SecureFaceStore::save({});
    SecureFaceStore::deleteFile();
    EXPECT_FALSE(fs::exists(faceFile()));
    // The second delete finds no file and must still not throw.
    EXPECT_NO_THROW(SecureFaceStore::deleteFile());
}

TEST_F(SecureFaceStoreTest, WithoutADataFolderThereIsNoFaceFile) {
    // With no data folder configured, fileURL yields nothing; load is empty, save throws and
    // delete does nothing.
    paths.dataDir.reset();
    openSession();
    EXPECT_FALSE(SecureFaceStore::fileURL());
    EXPECT_TRUE(SecureFaceStore::load().empty());
    EXPECT_THROW(SecureFaceStore::save({}), FileSystemError);
    EXPECT_NO_THROW(SecureFaceStore::deleteFile());
    // Saving failed, so nothing counts as encrypted data afterwards.
    EXPECT_FALSE(SecureCredentialManager::hasEncryptedData());
}

// A write that fails half-way (here: the file-size limit hit while the new
// content is written) leaves the old file complete and readable.
TEST_F(SecureFaceStoreTest, AFailedWriteLeavesTheOldFileReadable) {
    openSession();
    const std::vector<FaceIdentity> old{identityNamed("나", 1)};
    SecureFaceStore::save(old);
    const std::string before = testing::readText(faceFile());

    std::vector<FaceIdentity> bigger;
    // Twenty identities against one make the new content clearly larger than the old file.
    for (std::uint8_t i = 0; i < 20; ++i) bigger.push_back(identityNamed("나 " + std::to_string(i), i));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the size limit raises SIGXFSZ, whose default action ends the process; ignoring it
    // turns the overrun into a failed write instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = before.size() + 64;  // room for the old size, not for the new one
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string failure = errorText([&] { SecureFaceStore::save(bigger); });
    // Limit and handler are restored before any expectation runs, so a failing check cannot leave
    // the process limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    // errorText yields "(no error)" when nothing is thrown, so this checks that the save did fail.
    EXPECT_NE(failure, "(no error)");
    EXPECT_EQ(testing::readText(faceFile()), before);
    EXPECT_EQ(SecureFaceStore::load(), old);
    // Nothing half-written is left next to it.
    std::size_t entries = 0;
    // Exactly one entry, the face file, shows that the temporary file used for the atomic write
    // was cleaned up.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(*paths.dataDir)) ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace orvanta
