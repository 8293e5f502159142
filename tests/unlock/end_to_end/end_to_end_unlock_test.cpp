// Whole unlocks: the screen locks, the machine wakes, the coordinator arms a
// scan, the replayed camera shows a face, and the password is typed or not.
//
// Real: the unlock coordinator with its scan loop, the dlib face analyzer, the
// recognition pipeline on the stand-in model through the OpenCV runtime,
// liveness, the camera manager on the OpenCV replay source, AES-GCM through
// OpenSSL, the keyring daemon (the program runs under run_with_keyring.sh,
// which starts gnome-keyring on a private bus), the enrolled-face store and the
// session controller on the real file system in a temporary folder.
// Fakes: the session's lock and wake notifications (with the session's
// "screen is locked" answer set by the test), the keyboard that records what
// is posted, the keyboard permission, the presence confirmation, and the
// indicator's and flash's panels.
// A matched scan is also spoiled on purpose between its match and its last
// key: the keyboard permission taken away, the credential session closed by
// the keyboard after the first chunk, the screen unlocked when the scan says
// it is opening.
//
// Threads and time. The user-interface thread is the test's thread on virtual
// time (the manual executor): the 300 ms settle, the 250 ms arm delay, the
// 20 ms polls, the scan window, the 2 s wrong-face grace and the liveness
// window all count on it. Two things run on real threads: the replay source,
// which delivers the clip's frames on the camera's session queue at 15 frames a
// second of real time, and background jobs (the model warm-up, each frame's
// analysis, the typing), which run on a real pool of two threads. ReplayClock
// (replay_clock.h) moves the virtual clock in 20 ms steps and never ahead of
// the camera: past the instant at which the clip's next frame is due only once
// that frame has come, and, while the camera delivers nothing, only once no
// background job is in flight. While the password is being typed the clock
// stands still: the recording keyboard's pauses take no time, and neither does
// the rest of the typing, however long the thread takes to load the password.
// Every wait for a real thread is bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/linux/capture/linux_capture_system.h"
#include "platform/linux/core/openssl_crypto.h"
#include "platform/linux/keyring/libsecret_keychain_store.h"
#include "platform/linux/model/opencv_model_runtime.h"
#include "platform/linux/vision/dlib_face_analyzer.h"
#include "replay_clock.h"
#include "runtime/scoped_blocking_call.h"
#include "security/face_enrollment_store.h"
#include "security/keychain.h"
#include "security/secure_credential_manager.h"
#include "security/session_controller.h"
#include "support/photo_fixtures.h"
#include "support/scoped_platform_services.h"
#include "support/temporary_directory.h"
#include "support/test_environment.h"
#include "unlock/unlock_coordinator.h"
#include "unlock/unlock_hud.h"
#include "unlock_stand.h"

namespace orvanta {

void PrintTo(HUDPhase phase, std::ostream* out) {
    constexpr const char* names[] = {"hidden", "scanning", "success", "failure"};
    *out << names[static_cast<int>(phase)];
}

namespace {

using namespace std::chrono_literals;
using namespace orvanta::testing;
using Record = FakeKeyboardEventPoster::Record;

// 28 UTF-16 units: typed as a chunk of 20 and one of 8.
const std::u16string password = u"kettle-Ω-harbour-7319-violet";
const std::string passwordUtf8 = "kettle-Ω-harbour-7319-violet";

Record key(KeyboardKey k, bool down, KeyFlags flags = KeyFlags::none) { return Record::posted(k, down, flags); }
Record text(std::u16string units, bool down) {
    return Record::posted(KeyboardKey::textCarrier, down, KeyFlags::none, std::move(units));
}
Record pause(std::chrono::microseconds d) { return Record::paused(d); }

// What the scan shows between its match and the end of the typing.
const std::string openingStatus = "인식됨 — 여는 중…";

// What typing the password posts: End; Shift+Home and BackSpace; the text in
// chunks of at most 20 units; Return; with the pauses between.
std::vector<Record> typedPassword() {
    std::vector<Record> log{
        key(KeyboardKey::end, true),   pause(12ms), key(KeyboardKey::end, false), pause(12ms),
        key(KeyboardKey::shift, true, KeyFlags::shift), pause(12ms),
        key(KeyboardKey::home, true, KeyFlags::shift),  pause(12ms),
        key(KeyboardKey::home, false, KeyFlags::shift), pause(12ms),
        key(KeyboardKey::shift, false), pause(12ms),
        key(KeyboardKey::backSpace, true), pause(12ms), key(KeyboardKey::backSpace, false), pause(12ms),
    };
    for (std::u16string chunk : {password.substr(0, 20), password.substr(20)}) {
        log.insert(log.end(), {text(chunk, true), pause(4ms), text(chunk, false), pause(4ms)});
    }
    log.insert(log.end(), {key(KeyboardKey::returnKey, true), pause(12ms), key(KeyboardKey::returnKey, false)});
    return log;
}

// What typing posts up to the moment it notices, after the first chunk, that
// it must stop: the field cleared and the first chunk, with its pauses.
std::vector<Record> typedUntilFirstChunk() {
    std::vector<Record> log = typedPassword();
    const auto firstUp = std::find(log.begin(), log.end(), text(password.substr(0, 20), false));
    log.erase(firstUp + 2, log.end());
    return log;
}

// The case name of the run's "scan outcome=" line, if one was written.
std::optional<std::string> loggedOutcome(const std::vector<std::string>& messages) {
    const std::string prefix = "scan outcome=";
    std::optional<std::string> outcome;
    for (const std::string& line : messages) {
        if (line.starts_with(prefix)) outcome = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
    }
    return outcome;
}

std::size_t linesStartingWith(const std::vector<std::string>& messages, const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
}

// The lines of the injection step: how it ended, when it ran.
std::vector<std::string> injectionLines(const std::vector<std::string>& messages) {
    std::vector<std::string> lines;
    for (const std::string& line : messages) {
        if (line.starts_with("inject") || line.starts_with("password injected")) lines.push_back(line);
    }
    return lines;
}

// The run wrote one "scan outcome=" line, of the shape
// "scan outcome=<case> unlock=<true|false> lastSim=<similarity as %.3f>".
void expectOutcomeLine(const std::vector<std::string>& messages, const std::string& outcome, bool unlock,
                       std::optional<float> lastSimilarity) {
    ASSERT_EQ(linesStartingWith(messages, "scan outcome="), 1u);
    const std::string line = *std::find_if(messages.begin(), messages.end(),
                                           [](const std::string& m) { return m.starts_with("scan outcome="); });
    static const std::regex shape(R"(scan outcome=(\w+) unlock=(true|false) lastSim=(0\.\d{3}))");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, shape)) << line;
    EXPECT_EQ(parts[1], outcome);
    EXPECT_EQ(parts[2], unlock ? "true" : "false");
    ASSERT_TRUE(lastSimilarity.has_value()) << line;
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.3f", static_cast<double>(*lastSimilarity));
    EXPECT_EQ(parts[3], expected);
}

bool contains(const std::string& haystack, const std::string& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The password as bytes the way it could end up in a file: UTF-8 and UTF-16 (little endian).
std::vector<std::string> passwordEncodings() {
    std::string utf16;
    for (char16_t unit : password) {
        utf16.push_back(static_cast<char>(unit & 0xff));
        utf16.push_back(static_cast<char>(unit >> 8));
    }
    return {passwordUtf8, utf16};
}

// Every regular file under `folder`, read whole, with the paths that hold the password.
std::vector<std::string> filesHoldingPassword(const std::filesystem::path& folder, std::size_t& filesRead) {
    std::vector<std::string> holding;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        if (!it->is_regular_file(error)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ++filesRead;
        for (const std::string& encoded : passwordEncodings())
            if (contains(bytes, encoded)) holding.push_back(it->path().string());
    }
    return holding;
}

// Puts a background runner in place for the life of the object.
class ScopedBackgroundRunner {
public:
    ScopedBackgroundRunner(BackgroundRunner& runner, BackgroundRunner& previous) : previous_(previous) {
        installBackgroundRunner(&runner);
    }
    ~ScopedBackgroundRunner() { installBackgroundRunner(&previous_); }
    ScopedBackgroundRunner(const ScopedBackgroundRunner&) = delete;
    ScopedBackgroundRunner& operator=(const ScopedBackgroundRunner&) = delete;

private:
    BackgroundRunner& previous_;
};

class EndToEndUnlockTest : public ::testing::Test {
protected:
    EndToEndUnlockTest() {
        env.paths.resources["models/SFace.onnx"] = standinRecognitionModel();
        env.accessibility.setTrusted(true);
        // The keyring daemon lives for the whole program: start each test without the items.
        ScopedAllowBlocking allow("the test clears the keyring before it starts");
        for (const char* account : {Keychain::sessionKeyAccount, Keychain::encryptedPasswordAccount}) {
            try {
                Keychain::deleteItem(account);
            } catch (const std::exception&) {
                // Not there.
            }
        }
    }

    ~EndToEndUnlockTest() override {
        phaseWatch.reset();
        statusWatch.reset();
        if (coordinator) {
            coordinator->cancelScan();
            coordinator->camera().stopAndWait(std::nullopt);
            env.runtime.ui.runUntilIdle();
        }
        clock.reset();
        coordinator.reset();
    }

    // The coordinator over a camera that replays `source`, with the feature on.
    void makeCoordinator(ReplaySource source) {
        capture = std::make_unique<LinuxCaptureSystem>(std::move(source));
        coordinator = UnlockCoordinator::create(env.sessionEvents, *capture, modelRuntime, env.accessibility,
                                                &env.keyboard, faceAnalyzer);
        ASSERT_TRUE(coordinator->pipeline().get()) << coordinator->pipelineError().get().value_or("");
        coordinator->setIsEnabled(true);
        clock = std::make_unique<ReplayClock>(env.runtime.ui, pool, coordinator->camera());
        clock->holdWhile([this] { return coordinator->statusMessage().get() == openingStatus; });
        const UnlockHUD& hud = UnlockHUD::shared();
        phaseWatch = hud.phase().subscribe([this, &hud] { phases.push_back(hud.phase().get()); });
    }

    // Opens the session and stores the password as the password window does,
    // then enrolls the clip's person as the enrollment window does.
    void storePasswordAndEnroll() {
        auto session = SessionController::create(env.accessibility);
        std::optional<bool> stored;
        spawn(savePassword(session, &stored));
        ASSERT_TRUE(clock->runUntil([&] { return stored.has_value(); }, 5s));
        ASSERT_TRUE(*stored) << session->errorMessage().get().value_or("");
        ASSERT_TRUE(SecureCredentialManager::isUnlocked());
        ASSERT_TRUE(clock->runUntil([] { return FaceEnrollmentStore::shared()->hasLoadedSuccessfully().get(); }, 1s));

        const FaceIdentity me =
            enrollClipPerson(*coordinator->pipeline().get(), *FaceEnrollmentStore::shared(), clipEnrollmentFrames);
        EXPECT_GE(me.samples.size(), 4u);
        ASSERT_TRUE(coordinator->hasEnrollmentForCurrentModel());
    }

    static Task<void> savePassword(std::shared_ptr<SessionController> session, std::optional<bool>* stored) {
        SecureBytes bytes(passwordUtf8.begin(), passwordUtf8.end());
        const bool ok = co_await session->savePassword(std::move(bytes));
        *stored = ok;
    }

    // The screen locks (nothing is armed: scanning on lock is off), then the
    // machine wakes with it still locked; runs until the scan has been recorded.
    void lockThenWake() {
        env.sessionEvents.setScreenLocked(true);
        env.sessionEvents.deliver(SessionEvent::screenLocked);
        clock->runUntil([] { return false; }, 1s);
        ASSERT_FALSE(coordinator->hasArmedForCurrentLock().get());
        ASSERT_FALSE(coordinator->isScanning().get());

        env.sessionEvents.deliver(SessionEvent::didWake);
        ASSERT_TRUE(clock->runUntil([&] { return coordinator->lastAttemptSucceeded().get().has_value(); }, 15s))
            << "status: " << coordinator->statusMessage().get();
        EXPECT_FALSE(coordinator->isScanning().get());
        EXPECT_GT(clock->framesDelivered(), 0u);
    }

    // A test scan from the panel while the screen is unlocked; runs until the
    // scan has been recorded.
    void testScanWhileUnlocked() {
        {
            ScopedAllowBlocking allow("the test asks the session itself whether its screen is open");
            ASSERT_FALSE(env.sessionEvents.isScreenLocked());
        }
        coordinator->startScan(false);
        ASSERT_TRUE(clock->runUntil([&] { return coordinator->lastAttemptSucceeded().get().has_value(); }, 15s))
            << "status: " << coordinator->statusMessage().get();
        EXPECT_FALSE(coordinator->isScanning().get());
        EXPECT_GT(clock->framesDelivered(), 0u);
    }

    // No trace of the password in the captured log, nor in any file under the
    // run's temporary folders (the data and log folders, the replayed frames,
    // and under the keyring wrapper its home and runtime folders).
    void expectPasswordNowhere() {
        const std::string logged = env.log.consoleText() + env.log.fileText() + env.console.text();
        for (const std::string& encoded : passwordEncodings())
            EXPECT_FALSE(contains(logged, encoded)) << "the log holds the password";

        std::vector<std::filesystem::path> folders{env.temporaryDirectory(), clips.path()};
        if (std::getenv("ORVANTA_PRIVATE_BUS")) {
            for (const char* variable : {"HOME", "XDG_RUNTIME_DIR"})
                if (const char* folder = std::getenv(variable)) folders.emplace_back(folder);
        }
        std::size_t filesRead = 0;
        for (const auto& folder : folders) EXPECT_EQ(filesHoldingPassword(folder, filesRead), std::vector<std::string>{});
        EXPECT_GT(filesRead, 0u);
        // The face file is among them, and it was written.
        EXPECT_TRUE(std::filesystem::exists(*env.paths.dataDir / "face-identities.enc"));
    }

    TestEnvironment env{{.realFileSystem = true}};
    OpenSslCrypto crypto;
    LibsecretKeychainStore keyring{env.presence};
    DlibFaceAnalyzer faceAnalyzer;
    ScopedPlatformServices realServices{env.services().setCrypto(crypto).setKeychain(keyring).setFaceAnalyzer(faceAnalyzer)};
    TrackedPool pool{2};
    ScopedBackgroundRunner runner{pool, env.runtime.background};
    OpenCvModelRuntime modelRuntime{env.paths};
    TemporaryDirectory clips;
    std::unique_ptr<LinuxCaptureSystem> capture;
    std::shared_ptr<UnlockCoordinator> coordinator;
    std::unique_ptr<ReplayClock> clock;
    // The indicator's phases, one entry per change.
    std::vector<HUDPhase> phases;
    Subscription phaseWatch;
    Subscription statusWatch;
};

TEST_F(EndToEndUnlockTest, TheEnrolledUserInFrontOfTheCameraIsLetInWithTheStoredPassword) {
    ASSERT_NO_FATAL_FAILURE(makeCoordinator({webcamClip(), ReplayPacing::clipTime}));
    ASSERT_NO_FATAL_FAILURE(storePasswordAndEnroll());
    ASSERT_NO_FATAL_FAILURE(lockThenWake());

    EXPECT_EQ(env.keyboard.log(), typedPassword());
    EXPECT_EQ(env.keyboard.sourcesOpened(), 1u);
    EXPECT_EQ(env.keyboard.sourcesClosed(), 1u);

    const std::vector<std::string> messages = env.log.messages();
    EXPECT_EQ(loggedOutcome(messages), "matched");
    EXPECT_EQ(injectionLines(messages), std::vector<std::string>{"password injected"});
    expectOutcomeLine(messages, "matched", true, coordinator->lastSimilarity().get());
    EXPECT_EQ(phases, (std::vector<HUDPhase>{HUDPhase::scanning, HUDPhase::success}));
    EXPECT_EQ(linesStartingWith(messages, "flash"), 0u);
    ASSERT_TRUE(coordinator->lastOutcome().get().has_value());
    EXPECT_TRUE(coordinator->lastOutcome().get()->starts_with("Matched 나 at ")) << *coordinator->lastOutcome().get();
    EXPECT_EQ(coordinator->lastAttemptSucceeded().get(), true);
    EXPECT_EQ(coordinator->statusMessage().get(), "인식됨 — 오르반");
    ASSERT_TRUE(coordinator->lastSimilarity().get().has_value());
    EXPECT_GE(*coordinator->lastSimilarity().get(), 0.62f);
    // Light liveness confirms after three analysed frames: the scan is over well before its window.
    ASSERT_TRUE(coordinator->lastAttemptSeconds().get().has_value());
    EXPECT_LT(*coordinator->lastAttemptSeconds().get(), 3.0);

    expectPasswordNowhere();
}

// What spoils a matched unlock scan between its match and its last key.
enum class Interference {
    none,
    keyboardPermissionMissing,     // the process may not post keys
    sessionClosedAfterFirstChunk,  // the panel's lock closes the credential session while the keys go out
    screenUnlockedAtMatch,         // the user opens the screen by hand as the scan starts opening it
};

// The clip's person in front of the camera, and a scan that matches but types
// no whole password.
struct MatchedScan {
    const char* name;
    bool unlock;  // an unlock scan after a wake; otherwise the panel's test scan with the screen open
    Interference interference;
    const char* outcome;
    std::string status;
    bool succeeded;
    // The injection step's log lines.
    std::vector<std::string> injection;
    // The indicator's phases from the scan's start.
    std::vector<HUDPhase> phases;
    // How many times a test scan's flash fired.
    std::size_t flashesFired;
    // The field cleared and the first chunk typed, Return never; otherwise nothing typed.
    bool typesFirstChunk;
};

void PrintTo(const MatchedScan& scan, std::ostream* out) { *out << scan.name; }

class MatchedScanTest : public EndToEndUnlockTest, public ::testing::WithParamInterface<MatchedScan> {
protected:
    void interfere(Interference interference) {
        switch (interference) {
            case Interference::none: break;
            case Interference::keyboardPermissionMissing: env.accessibility.setTrusted(false); break;
            case Interference::sessionClosedAfterFirstChunk:
                // On the typing thread, as the panel's lock would from the user-interface thread.
                env.keyboard.setAfterPost([](const Record& posted) {
                    if (posted.key == KeyboardKey::textCarrier && !posted.keyDown)
                        SecureCredentialManager::setSessionKey(std::nullopt);
                });
                break;
            case Interference::screenUnlockedAtMatch:
                statusWatch = coordinator->statusMessage().subscribe([this] {
                    if (coordinator->statusMessage().get() == openingStatus) env.sessionEvents.setScreenLocked(false);
                });
                break;
        }
    }
};

TEST_P(MatchedScanTest, EndsWithoutAWholePasswordTyped) {
    const MatchedScan& scan = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeCoordinator({webcamClip(), ReplayPacing::clipTime}));
    ASSERT_NO_FATAL_FAILURE(storePasswordAndEnroll());
    interfere(scan.interference);
    if (scan.unlock) {
        ASSERT_NO_FATAL_FAILURE(lockThenWake());
    } else {
        ASSERT_NO_FATAL_FAILURE(testScanWhileUnlocked());
    }

    EXPECT_EQ(coordinator->statusMessage().get(), scan.status);
    EXPECT_EQ(coordinator->lastAttemptSucceeded().get(), scan.succeeded);
    ASSERT_TRUE(coordinator->lastOutcome().get().has_value());
    EXPECT_TRUE(coordinator->lastOutcome().get()->starts_with("Matched 나 at ")) << *coordinator->lastOutcome().get();
    EXPECT_EQ(phases, scan.phases);

    const std::vector<std::string> messages = env.log.messages();
    expectOutcomeLine(messages, scan.outcome, scan.unlock, coordinator->lastSimilarity().get());
    EXPECT_GE(*coordinator->lastSimilarity().get(), 0.62f);
    EXPECT_EQ(injectionLines(messages), scan.injection);
    // The flash showed once per firing and was taken away when the scan ended.
    EXPECT_EQ(linesStartingWith(messages, "flash: fired"), scan.flashesFired);
    std::size_t flashesShown = 0;
    for (const FakeOverlayPanel* flash : env.overlayPanels.flashWindows()) {
        flashesShown += flash->ordersFront();
        EXPECT_FALSE(flash->isVisible());
    }
    EXPECT_EQ(flashesShown, scan.flashesFired);

    if (scan.typesFirstChunk) {
        EXPECT_EQ(env.keyboard.log(), typedUntilFirstChunk());
        EXPECT_EQ(env.keyboard.sourcesOpened(), 1u);
    } else {
        EXPECT_EQ(env.keyboard.log(), std::vector<Record>{});
        EXPECT_EQ(env.keyboard.sourcesOpened(), 0u);
    }
    EXPECT_EQ(env.keyboard.sourcesClosed(), env.keyboard.sourcesOpened());
    for (const Record& posted : env.keyboard.posted()) EXPECT_NE(posted.key, KeyboardKey::returnKey);

    expectPasswordNowhere();
}

using enum HUDPhase;

INSTANTIATE_TEST_SUITE_P(
    ClipPerson, MatchedScanTest,
    ::testing::Values(
        MatchedScan{"test scan with the screen open", false, Interference::none, "matched",
                    "테스트: 본인으로 인식됨", true, {}, {scanning, success}, 1, false},
        MatchedScan{"keyboard permission missing", true, Interference::keyboardPermissionMissing,
                    "matchedButNotInjected", "키보드 입력 권한이 없어 비밀번호를 입력할 수 없습니다.", false,
                    {"inject skipped: accessibility not trusted"}, {scanning, success, failure}, 0, false},
        MatchedScan{"session closed after the first chunk", true, Interference::sessionClosedAfterFirstChunk,
                    "matchedButNotInjected", "중단: 입력 도중 조건이 바뀌었습니다.", false,
                    {"inject aborted mid-typing"}, {scanning, success, failure}, 0, true},
        MatchedScan{"screen unlocked by hand at the match", true, Interference::screenUnlockedAtMatch,
                    "matchedButNotInjected", "건너뜀: 화면이 실제로는 잠겨 있지 않습니다.", false,
                    {"inject skipped: screen not actually locked"}, {scanning, success, failure}, 0, false}),
    [](const ::testing::TestParamInfo<MatchedScan>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// Other people in front of the camera, from dlib's `johns` set (150 × 150
// photos of five men), replayed as an image sequence at 15 frames a second.
struct OtherPeople {
    const char* name;
    // Photos under the set's folder; empty: every photo of the set, person after person.
    std::vector<std::string> photos;
    std::size_t frames;
    // How the scan may end; never with a match.
    std::vector<std::string> outcomes;
};

void PrintTo(const OtherPeople& people, std::ostream* out) { *out << people.name; }

class OtherPeopleTest : public EndToEndUnlockTest, public ::testing::WithParamInterface<OtherPeople> {};

TEST_P(OtherPeopleTest, GetNothingTyped) {
    const OtherPeople& people = GetParam();
    std::vector<std::filesystem::path> photos;
    for (const std::string& photo : people.photos) photos.push_back(dlibExamples / "johns" / photo);
    if (photos.empty()) photos = johnsPhotos();
    const std::filesystem::path sequence = writePhotoSequence(clips.path() / "people", photos, people.frames, 150);
    ASSERT_NO_FATAL_FAILURE(makeCoordinator({sequence, ReplayPacing::clipTime, 15}));
    ASSERT_NO_FATAL_FAILURE(storePasswordAndEnroll());
    ASSERT_NO_FATAL_FAILURE(lockThenWake());

    EXPECT_EQ(env.keyboard.log(), std::vector<Record>{});
    EXPECT_EQ(env.keyboard.sourcesOpened(), 0u);

    const std::vector<std::string> messages = env.log.messages();
    const std::optional<std::string> outcome = loggedOutcome(messages);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_NE(std::find(people.outcomes.begin(), people.outcomes.end(), *outcome), people.outcomes.end()) << *outcome;
    EXPECT_EQ(linesStartingWith(messages, "password injected"), 0u);
    EXPECT_EQ(coordinator->lastAttemptSucceeded().get(), false);
    // Faces were found and ranked, and none came near the enrolled user.
    EXPECT_GT(linesStartingWith(messages, "sim "), 0u);
    ASSERT_TRUE(coordinator->lastSimilarity().get().has_value());
    EXPECT_LT(*coordinator->lastSimilarity().get(), 0.62f);
    std::cout << people.name << ": outcome " << *outcome << " after " << linesStartingWith(messages, "sim ")
              << " ranked frames of " << clock->framesDelivered() << " delivered, last similarity "
              << *coordinator->lastSimilarity().get() << "\n";

    expectPasswordNowhere();
}

INSTANTIATE_TEST_SUITE_P(
    Johns, OtherPeopleTest,
    ::testing::Values(
        // Photos without the specular highlights that the glare cue stops: the
        // faces keep failing the match rule until the wrong-face time is up
        // (or, on a slow machine, the three seconds of photos run out first).
        OtherPeople{"five men without highlights",
                    {"John_Salley/000190_02159501.jpg", "John_Savage/000274_01099061.jpg",
                     "John_Schneider/000288_00925786.jpg", "John_Shimkus/000375_03227651.jpg",
                     "John_Simm/000300_00470148.jpg", "John_Salley/000194_02159572.jpg",
                     "John_Savage/000277_01099000.jpg", "John_Schneider/000302_00925785.jpg",
                     "John_Shimkus/000376_02340068.jpg", "John_Simm/000304_00470122.jpg"},
                    45,
                    {"consistentlyWrongFace", "noResolution"}},
        // The whole set: many of its photos carry studio highlights, and the
        // glare cue may deny them before the wrong-face time is up.
        OtherPeople{"every photo of the set", {}, 55, {"spoofSuspected", "consistentlyWrongFace", "noResolution"}}),
    [](const ::testing::TestParamInfo<OtherPeople>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

}  // namespace
}  // namespace orvanta
