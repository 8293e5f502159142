// The commit of a finished enrollment into the real enrolled-face store (on
// the in-memory keyring and a temporary face file): the user's own identity,
// added day and night environments with their numbering, the removal of other
// models' identities, the failures and the store's write guard.
#include <gtest/gtest.h>

#include <cstdlib>

#include "enrollment/enrollment_controller.h"
#include "enrollment/environment_name.h"
#include "security/face_enrollment_store.h"
#include "security/face_fixtures.h"
#include "security/secure_credential_manager.h"
#include "security/secure_face_store.h"
#include "security/security_fixture.h"
#include "support/fakes/fake_haptics.h"

namespace orvanta::testing {
namespace {

using Phase = EnrollmentController::Phase;
using namespace std::chrono_literals;

// Runs the test in a fixed time zone, nine hours east of UTC without summer time.
class FixedTimeZone {
public:
    // Tests how a finished enrollment is written into FaceEnrollmentStore, which saves through
    // SecureFaceStore to the encrypted face file provided by SecurityFixture. A plain commit
    // stores or replaces the current model's "나" identity in place, keeping its id, creation time
    // and enabled flag, and drops "나 · …" entries and entries of other models. An environment
    // commit adds a name built from the local hour and a free number, and only drops other models.
    // A commit before the end, without a pipeline, with the session closed or after a failed load
    // stores nothing and sets an error message. FixedTimeZone pins the local hour that names
    // depend on.
    explicit FixedTimeZone(const char* zone) {
        // Keeps the caller's TZ so the destructor can restore it.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restores the earlier zone, or clears TZ if there was none.
    ~FixedTimeZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

// A date at the given local time of the fixed zone (UTC+9) on 2026-03-02.
Date localTime(int hour, int minute) {
    const double midnightUtc = 1772409600.0;  // 2026-03-02 00:00:00 UTC
    // Subtracts the zone's nine hours: localTime(21, 30) is 12:30 UTC, and localTime(5, 59) falls
    // on the previous UTC day but is still 05:59 local on 2026-03-02.
    return Date::fromUnixSeconds(midnightUtc + (hour - 9) * 3600.0 + minute * 60.0);
}

FaceIdentity identityOfModel(const std::string& name, std::uint8_t idByte, const std::string& model) {
    FaceIdentity identity = identityNamed(name, idByte);
    identity.modelIdentifier = model;
    return identity;
}

class EnrollmentCommitTest : public SecurityFixture {
protected:
    // The store after a successful load of a face file holding `identities`.
    void loadStore(const std::vector<FaceIdentity>& identities) {
        // The session key must be open for the save. reload, followed by a UI pass, publishes the
        // loaded identities and the success flag.
        openSession();
        allowBlocking([&] { SecureFaceStore::save(identities); });
        store->reload();
        runtime.ui.runUntilIdle();
        ASSERT_TRUE(store->hasLoadedSuccessfully().get());
    }
    // The pass under way, positioned and completed with four front samples.
    void finishPass() {
        // Eight frontal frames complete positioning, and four scanning frames 300 ms apart of
        // virtual time fill the samples.
        for (int i = 0; i < 8; ++i) controller->handlePositioningFrame(frontal());
        for (int i = 0; i < 4; ++i) {
            runtime.ui.advance(300ms);
            controller->handleScanningFrame(frontal());
        }
        // Ends the pass with only four samples instead of a full circle.
        controller->acceptPartialCircle();
    }
    // Both passes, each completed with four front samples.
    void finishBothPasses() {
        controller->startPositioning();
        finishPass();
        controller->continueToSecondPass();
        finishPass();
        ASSERT_EQ(controller->phase().get(), Phase::done);
        ASSERT_EQ(controller->samples().get().size(), 8u);
    }
    static EnrollmentFrameAnalysis frontal() {
        DetectedFace face;
        face.normalizedBoundingBox = {0.35, 0.35, 0.3, 0.3};
        face.quality = 0.8f;
        face.yaw = 0.0f;
        face.pitch = 0.0f;
        FaceRecognitionResult recognition;
        // A 128-long embedding with a single 1 at index 2, and a measure of yaw 0 and pitch 0
        // matching the face.
        recognition.embedding = Embedding(128, 0.0f);
        recognition.embedding[2] = 1.0f;
        recognition.face = face;
        return {face, FaceMeasure{0, 0}, recognition};
    }
    std::vector<std::string> storedNames() const {
        std::vector<std::string> names;
        for (const FaceIdentity& identity : store->identities().get()) names.push_back(identity.name);
        return names;
    }
    std::vector<FaceIdentity> storedOnDisk() {
        return allowBlocking([] { return SecureFaceStore::load(); });
    }

    // Members are built in declaration order, so the zone is fixed before the controller and store
    // exist and restored only after they are gone.
    FixedTimeZone zone{"KST-9"};
    FakeHaptics haptics;
    std::shared_ptr<EnrollmentController> controller = EnrollmentController::create(haptics);
    std::shared_ptr<FaceEnrollmentStore> store = FaceEnrollmentStore::create();
    std::shared_ptr<const FaceRecognitionPipeline> pipeline =
        std::make_shared<FaceRecognitionPipeline>(std::make_shared<StubEmbedder>(), RecognitionModel::sface);
};

TEST_F(EnrollmentCommitTest, AFirstEnrollmentStoresOneIdentityWithBothPasses) {
    loadStore({});
    finishBothPasses();
    // false means replace "나" rather than add an environment.
    ASSERT_TRUE(controller->commit(pipeline, false, *store));
    ASSERT_EQ(store->identities().get().size(), 1u);
    const FaceIdentity& me = store->identities().get()[0];
    EXPECT_EQ(me.name, "나");
    // The stored model identifier is "sface-2021dec", not the enum's text "sface".
    EXPECT_EQ(me.modelIdentifier, "sface-2021dec");
    EXPECT_EQ(me.samples, controller->samples().get());
    // Index 4 is the first sample of the second pass.
    EXPECT_EQ(me.samples[4].pose, "front-2");
    EXPECT_EQ(storedOnDisk().size(), 1u);
    EXPECT_EQ(log.messages().back(), "enrollment committed as '나': 8 samples (sface-2021dec) + 0 (-)");
    EXPECT_EQ(controller->phase().get(), Phase::done);
    // The controller stays in done with its samples, so a second commit is possible, as the
    // environment test shows.
    EXPECT_EQ(controller->samples().get().size(), 8u);  // not cleared
}

TEST_F(EnrollmentCommitTest, AReEnrollmentReplacesTheSamplesOfTheSameIdentityAndDropsTheRest) {
    // Created disabled; the replaced identity must keep that flag.
    const FaceIdentity me = identityNamed("나", 1, false);
    loadStore({identityNamed("나 · 밤", 2), me, identityOfModel("old", 3, "arcface"), identityNamed("나 · 낮 2", 4),
               identityNamed("친구", 5)});
    finishBothPasses();
    ASSERT_TRUE(controller->commit(pipeline, false, *store));
    // The kept "나" keeps its identity; the "나 · …" entries and the other model's identity are
    // dropped, and an unrelated name survives.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"나", "친구"}));
    const FaceIdentity& replaced = store->identities().get()[0];
    EXPECT_EQ(replaced.id, me.id);
    EXPECT_EQ(replaced.createdAt.secondsSinceReference, me.createdAt.secondsSinceReference);
    EXPECT_FALSE(replaced.isEnabled);
    EXPECT_EQ(replaced.samples.size(), 8u);
    EXPECT_EQ(storedOnDisk().size(), 2u);
}

TEST_F(EnrollmentCommitTest, ANaOfAnotherModelIsReplacedByANewOne) {
    const FaceIdentity old = identityOfModel("나", 1, "arcface");
    loadStore({old});
    finishBothPasses();
    ASSERT_TRUE(controller->commit(pipeline, false, *store));
    ASSERT_EQ(store->identities().get().size(), 1u);
    EXPECT_EQ(store->identities().get()[0].name, "나");
    // A "나" of another model is not reused: the new entry has a new id.
    EXPECT_NE(store->identities().get()[0].id, old.id);
    EXPECT_EQ(store->identities().get()[0].modelIdentifier, "sface-2021dec");
}

TEST_F(EnrollmentCommitTest, AnAddedEnvironmentIsNamedByTheLocalHourAndNumbered) {
    struct Case {
        int hour, minute;
        std::vector<std::string> stored;
        const char* expected;
    };
    // Hours 6 to 17 give "나 · 낮" and 18 to 5 give "나 · 밤". A taken name gets the next free number,
    // so two taken night names lead to "나 · 밤 3", while a taken night name leaves the day name
    // free.
    const Case cases[] = {
        {17, 59, {}, "나 · 낮"},
        {18, 0, {}, "나 · 밤"},
        {5, 59, {}, "나 · 밤"},
        {6, 0, {}, "나 · 낮"},
        {23, 0, {"나 · 밤", "나 · 밤 2"}, "나 · 밤 3"},
        {12, 0, {"나 · 밤"}, "나 · 낮"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<FaceIdentity> identities;
        std::uint8_t id = 10;
        for (const std::string& name : c.stored) identities.push_back(identityNamed(name, id++));
        // localHour reads the hour in the process's zone, which the fixture pins to UTC+9.
        EXPECT_EQ(localHour(localTime(c.hour, c.minute)), c.hour);
        EXPECT_EQ(environmentName(identities, localHour(localTime(c.hour, c.minute))), c.expected);
    }
}

TEST_F(EnrollmentCommitTest, EnvironmentNamesAreTakenWhateverTheCaseDiacriticsOrModel) {
    EXPECT_TRUE(equalIgnoringCaseAndDiacritics("Café", "CAFE"));
    // The two sides are different byte sequences that look the same, and they must compare equal.
    EXPECT_TRUE(equalIgnoringCaseAndDiacritics("나 · 밤", "나 · 밤"));  // precomposed and jamo
    EXPECT_FALSE(equalIgnoringCaseAndDiacritics("나 · 밤", "나 · 낮"));
    const std::vector<FaceIdentity> taken{identityOfModel("나 · 밤", 1, "arcface")};
    // A name held by another model still counts as taken.
    EXPECT_EQ(environmentName(taken, 22), "나 · 밤 2");
}

TEST_F(EnrollmentCommitTest, AnAddedEnvironmentKeepsEveryoneButOtherModels) {
    loadStore({identityNamed("나", 1), identityNamed("나 · 밤", 2), identityOfModel("old", 3, "arcface")});
    // The commit reads the UI executor's wall clock, and 21:30 local falls in the night range.
    runtime.ui.setWallNow(localTime(21, 30));
    finishBothPasses();
    ASSERT_TRUE(controller->commit(pipeline, true, *store));
    // The other-model identity is removed; both "나" entries stay, and the new one is numbered
    // after the taken "나 · 밤".
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"나", "나 · 밤", "나 · 밤 2"}));
    EXPECT_EQ(log.messages().back(), "enrollment committed as '나 · 밤 2': 8 samples (sface-2021dec) + 0 (-)");
    // A second commit of the same controller adds the next number.
    ASSERT_TRUE(controller->commit(pipeline, true, *store));
    // The second commit sees the environment the first one added and takes the next number.
    EXPECT_EQ(storedNames().back(), "나 · 밤 3");
}

TEST_F(EnrollmentCommitTest, ACommitBeforeTheEndOrWithoutAModelStoresNothing) {
    loadStore({});
    controller->startPositioning();
    finishPass();
    ASSERT_EQ(controller->phase().get(), Phase::firstPassComplete);
    // The first pass alone is not the end, so nothing is stored and the error is set.
    EXPECT_FALSE(controller->commit(pipeline, false, *store));
    EXPECT_EQ(controller->errorMessage().get(), "얼굴 스캔을 마친 뒤 저장해 주세요.");
    EXPECT_TRUE(store->identities().get().empty());

    controller->continueToSecondPass();
    finishPass();
    // A null pipeline is refused with its own message.
    EXPECT_FALSE(controller->commit(nullptr, false, *store));
    EXPECT_EQ(controller->errorMessage().get(), "모델 없음");
    EXPECT_TRUE(store->identities().get().empty());
    EXPECT_TRUE(storedOnDisk().empty());
    // rfind at position 0 is a prefix test: no commit line may have been logged.
    for (const std::string& line : log.messages()) EXPECT_EQ(line.rfind("enrollment committed", 0), std::string::npos);
}

TEST_F(EnrollmentCommitTest, AClosedSessionCommitsNothingAndSaysWhy) {
    loadStore({identityNamed("나 · 밤", 2)});
    finishBothPasses();
    // The store still holds its loaded identities in memory, but the save cannot go through.
    SecureCredentialManager::setSessionKey(std::nullopt);  // closed: the store still holds the faces in memory
    ASSERT_FALSE(controller->commit(pipeline, false, *store));
    ASSERT_TRUE(controller->errorMessage().get());
    EXPECT_FALSE(controller->errorMessage().get()->empty());
    // The in-memory list is unchanged after the refused commit.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"나 · 밤"}));
    EXPECT_EQ(controller->phase().get(), Phase::done);
    // The session is reopened only to read the file back.
    openSession();
    EXPECT_EQ(storedOnDisk().size(), 1u);  // the file is as it was
    EXPECT_EQ(storedOnDisk()[0].name, "나 · 밤");
}

TEST_F(EnrollmentCommitTest, AFaceFileThatFailedToLoadIsNotOverwritten) {
    openSession();
    allowBlocking([] { SecureFaceStore::save({identityNamed("나", 1)}); });
    // Reads through this file system fail, so the reload below ends without a successful load.
    ReadFailingFileSystem failing(fileSystem());
    {
        ScopedPlatformServices unreadable(services().setFileSystem(failing));
        store->reload();
        ASSERT_FALSE(store->hasLoadedSuccessfully().get());
        finishBothPasses();
        // A store that never loaded refuses to commit, so the unread file is never replaced by a
        // list holding only the new entry.
        ASSERT_FALSE(controller->commit(pipeline, false, *store));
    }
    EXPECT_EQ(controller->errorMessage().get(),
              std::string(FaceEnrollmentStoreError(FaceEnrollmentStoreError::Kind::storeUnreadable).what()));
    ASSERT_EQ(storedOnDisk().size(), 1u);
    // The file still holds the identity written above with its original samples, not the eight new
    // ones.
    EXPECT_EQ(storedOnDisk()[0].samples.size(), 2u);
}

}  // namespace
}  // namespace orvanta::testing
