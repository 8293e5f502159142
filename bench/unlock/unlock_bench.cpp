// How long a whole unlock takes, in real time: from the wake notification to
// the last key of the password, through the real coordinator on the
// application's Qt executor and a real background pool, the dlib face
// analyzer, the stand-in recognition model, liveness in light mode and the
// camera replaying kphotoalbum's webcam clip at 15 frames a second, with every
// real delay (the 300 ms settle, the 250 ms arm delay, the 20 ms polls and the
// typing pauses, which the keyboard here really sleeps).
//
// Two unlocks: the first after the coordinator is created (which warms the
// face models on a background job; the benchmark waits a few seconds before it
// locks, as a user would), and a later one. For each it prints the total and
// where the time went: arming, the camera's start, the first frame, each
// frame's face analysis and embedding, the match and the typing. Separately,
// the median of analyzeFrame over the clip's frames on one core.
//
// The enrollment samples and the per-frame median are computed in child
// processes, so that this process's face models are touched first by the
// coordinator's own warm-up and scan; each child does its work on a thread of
// its own, off the user-interface thread, as the application analyses frames
// on a background job. The session, the keyring and the keyboard are the
// test environment's fakes (the keyboard records every key with its time);
// the password is sealed with the real cipher.
//
// With --smallest (smallest_run.h) it waits only until the warm-up is done
// before it locks, unlocks once (and stops soon after), and times
// analyzeFrame on three clip frames.
//
//   build/default/bench/unlock/unlock_bench
//   build/default/bench/unlock/unlock_bench --smallest
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "platform/capture/pixel_buffer.h"
#include "platform/linux/capture/linux_capture_system.h"
#include "platform/linux/model/opencv_model_runtime.h"
#include "platform/linux/vision/dlib_face_analyzer.h"
#include "recognition/sface_embedder.h"
#include "runtime/background_runner.h"
#include "runtime/executor.h"
#include "runtime/qt/qt_executor.h"
#include "runtime/scoped_blocking_call.h"
#include "security/face_enrollment_store.h"
#include "security/keychain.h"
#include "security/secure_credential_manager.h"
#include "support/fakes/fake_app_paths.h"
#include "support/photo_fixtures.h"
#include "support/test_environment.h"
#include "unlock/frame_analysis.h"
#include "unlock/unlock_coordinator.h"
#include "smallest_run.h"
#include "unlock_stand.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string password = "kettle-Ω-harbour-7319-violet";

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// ---- child processes -----------------------------------------------------------------

// Runs `work` in a forked child, on a thread of the child's own (this
// process's user-interface thread may do no blocking work such as loading a
// model), and answers the bytes it produced.
std::string inChildProcess(const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        close(fds[0]);
        int status = 0;
        try {
            std::string out;
            std::exception_ptr failure;
            std::thread worker([&] {
                try {
                    out = work();
                } catch (...) {
                    failure = std::current_exception();
                }
            });
            worker.join();
            if (failure) std::rethrow_exception(failure);
            std::size_t written = 0;
            while (written < out.size()) {
                const ssize_t n = write(fds[1], out.data() + written, out.size() - written);
                if (n <= 0) break;
                written += static_cast<std::size_t>(n);
            }
        } catch (const std::exception& error) {
            std::cerr << "child: " << error.what() << "\n";
            status = 1;
        }
        close(fds[1]);
        _exit(status);
    }
    close(fds[1]);
    std::string out;
    char buffer[65536];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the child process failed");
    return out;
}

// A recognition pipeline on the stand-in model, of the child's own.
struct ChildRecognition {
    testing::FakeAppPaths paths;
    std::unique_ptr<OpenCvModelRuntime> runtime;
    std::unique_ptr<FaceRecognitionPipeline> pipeline;
    ChildRecognition() {
        paths.resources["models/SFace.onnx"] = testing::standinRecognitionModel();
        runtime = std::make_unique<OpenCvModelRuntime>(paths);
        pipeline = std::make_unique<FaceRecognitionPipeline>(std::make_shared<SFaceEmbedder>(*runtime),
                                                             RecognitionModel::sface);
    }
};

// The enrollment samples, as quality and embedding floats.
std::string enrollmentSamplesBytes() {
    ChildRecognition recognition;
    DlibFaceAnalyzer analyzer;
    std::string out;
    for (const FaceSample& sample :
         testing::clipPersonSamples(*recognition.pipeline, analyzer, testing::clipEnrollmentFrames, Date{})) {
        const float quality = sample.quality.value_or(-1);
        out.append(reinterpret_cast<const char*>(&quality), sizeof quality);
        out.append(reinterpret_cast<const char*>(sample.embedding.data()), sample.embedding.size() * sizeof(float));
    }
    return out;
}

std::vector<FaceSample> samplesFromBytes(const std::string& bytes, Date capturedAt) {
    const std::size_t each = sizeof(float) * 129;
    std::vector<FaceSample> samples;
    for (std::size_t at = 0; at + each <= bytes.size(); at += each) {
        float values[129];
        std::memcpy(values, bytes.data() + at, each);
        Embedding embedding(values + 1, values + 129);
        samples.emplace_back(std::move(embedding), "front", capturedAt,
                             values[0] < 0 ? std::nullopt : std::optional<float>(values[0]));
    }
    return samples;
}

// How many clip frames frameAnalysisFigures times (--smallest: three).
std::size_t timedClipFrames = SIZE_MAX;

// analyzeFrame over every clip frame, pinned to one core, as the scan calls it
// (the tracked box carried on); after one untimed frame that loads the models.
std::string frameAnalysisFigures() {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) throw std::runtime_error("cannot pin to one core");
    ChildRecognition recognition;
    DlibFaceAnalyzer analyzer;
    const std::vector<Image> clip = testing::webcamClipFrames();
    auto cameraFrame = [](const Image& image, std::uint64_t id) {
        return CameraFrame(id, image, std::make_shared<MatPixelBuffer>(image.mat(), PixelFormat::bgra32),
                           ContinuousInstant{});
    };
    const auto wallNow = [] { return Date{}; };
    analyzeFrame(cameraFrame(clip.front(), 0), std::nullopt, *recognition.pipeline, analyzer, wallNow);

    std::optional<NormalizedRect> tracked;
    std::vector<double> times;
    int recognized = 0;
    for (std::size_t i = 0; i < std::min(clip.size(), timedClipFrames); ++i) {
        const CameraFrame frame = cameraFrame(clip[i], i + 1);
        const auto start = Clock::now();
        const FrameAnalysis analysis = analyzeFrame(frame, tracked, *recognition.pipeline, analyzer, wallNow);
        times.push_back(msBetween(start, Clock::now()));
        if (const auto* r = analysis.recognized()) {
            ++recognized;
            tracked = r->result.face.normalizedBoundingBox;
        } else if (const auto* u = analysis.faceUnusable()) {
            tracked = u->normalizedBoundingBox;
        }
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    char line[256];
    std::snprintf(line, sizeof line,
                  "analyzeFrame on one core over %zu clip frames (%d recognized): median %.1f ms, min %.1f ms, "
                  "max %.1f ms\n",
                  sorted.size(), recognized, sorted[sorted.size() / 2], sorted.front(), sorted.back());
    return line;
}

// ---- timing seams ----------------------------------------------------------------------

// Spans of work on the pool, by kind, in real time.
struct Span {
    std::string kind;
    Clock::time_point start, end;
};

class SpanLog {
public:
    void add(std::string kind, Clock::time_point start, Clock::time_point end) {
        std::lock_guard lock(mutex_);
        spans_.push_back({std::move(kind), start, end});
    }
    std::vector<Span> since(Clock::time_point t) const {
        std::lock_guard lock(mutex_);
        std::vector<Span> out;
        for (const Span& s : spans_)
            if (s.start >= t) out.push_back(s);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Span> spans_;
};

// The dlib analyzer, with each call's span recorded.
class TimedFaceAnalyzer final : public FaceAnalyzer {
public:
    explicit TimedFaceAnalyzer(SpanLog& log) : log_(log) {}
    std::vector<FaceRectangle> detectFaceRectangles(const Image& image) override {
        const auto start = Clock::now();
        auto faces = inner_.detectFaceRectangles(image);
        log_.add("detect", start, Clock::now());
        return faces;
    }
    FaceDetails analyzeFaces(const Image& image, const std::vector<FaceRectangle>& faces) override {
        const auto start = Clock::now();
        auto details = inner_.analyzeFaces(image, faces);
        log_.add("landmarks", start, Clock::now());
        return details;
    }
    std::vector<DetectedRectangle> detectRectangles(const Image& image, const RectangleDetectionRequest& request) override {
        const auto start = Clock::now();
        auto rectangles = inner_.detectRectangles(image, request);
        log_.add("rectangles", start, Clock::now());
        return rectangles;
    }

private:
    SpanLog& log_;
    DlibFaceAnalyzer inner_;
};

// The OpenCV runtime, with each prediction's span recorded.
class TimedModelRuntime final : public ModelRuntime {
public:
    TimedModelRuntime(AppPaths& paths, SpanLog& log) : inner_(paths), log_(log) {}
    std::optional<std::filesystem::path> locateResource(const std::string& relativePath) const override {
        return inner_.locateResource(relativePath);
    }
    std::shared_ptr<ModelInputPool> makeInputPool(int width, int height) override {
        return inner_.makeInputPool(width, height);
    }

private:
    std::shared_ptr<LoadedModel> doLoadModel(const std::filesystem::path& file) override {
        const auto start = Clock::now();
        auto model = std::make_shared<Timed>(inner_.loadModel(file), log_);
        log_.add("model load", start, Clock::now());
        return model;
    }

    struct Timed final : LoadedModel {
        Timed(std::shared_ptr<LoadedModel> inner, SpanLog& log) : inner(std::move(inner)), log(log) {}
        ModelOutputs predict(const std::string& inputName, const cv::Mat& bgra) override {
            const auto start = Clock::now();
            auto outputs = inner->predict(inputName, bgra);
            log.add("embed", start, Clock::now());
            return outputs;
        }
        std::shared_ptr<LoadedModel> inner;
        SpanLog& log;
    };
    OpenCvModelRuntime inner_;
    SpanLog& log_;
};

// A keyboard that records every key it posts with its time and really
// sleeps its pauses; the events are made by the test's recording keyboard.
class TimedKeyboard final : public KeyboardEventPoster {
public:
    std::vector<Clock::time_point> postedSince(Clock::time_point t) const {
        std::lock_guard lock(mutex_);
        std::vector<Clock::time_point> out;
        for (auto p : posts_)
            if (p >= t) out.push_back(p);
        return out;
    }

private:
    std::unique_ptr<KeyboardEventSource> doCreateSource() override {
        return std::make_unique<Source>(recorder_.createSource(), *this);
    }
    void doSleep(std::chrono::microseconds duration) override { std::this_thread::sleep_for(duration); }

    struct Source final : KeyboardEventSource {
        Source(std::unique_ptr<KeyboardEventSource> inner, TimedKeyboard& owner) : inner(std::move(inner)), owner(owner) {}
        std::optional<KeyEvent> createKeyEvent(KeyboardKey key, bool keyDown, KeyFlags flags) override {
            return inner->createKeyEvent(key, keyDown, flags);
        }
        std::optional<KeyEvent> createTextEvent(std::u16string_view text, bool keyDown) override {
            return inner->createTextEvent(text, keyDown);
        }
        bool canType(std::u16string_view text) override { return inner->canType(text); }
        bool lockStateKnown() const override { return inner->lockStateKnown(); }
        void post(const KeyEvent& event) override {
            inner->post(event);
            std::lock_guard lock(owner.mutex_);
            owner.posts_.push_back(Clock::now());
        }
        std::unique_ptr<KeyboardEventSource> inner;
        TimedKeyboard& owner;
    };

    testing::FakeKeyboardEventPoster recorder_;
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> posts_;
};

// ---- the unlocks -------------------------------------------------------------------------

// Runs the Qt event loop until `done()` holds or `limit` has passed.
bool runEventLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(static_cast<int>(limit.count()), &loop, &QEventLoop::quit);
    check.start(2);
    loop.exec();
    return done();
}

void runEventLoopFor(std::chrono::milliseconds duration) { runEventLoopUntil([] { return false; }, duration); }

struct Marks {
    std::optional<Clock::time_point> armed, scanning, firstFrame, matched;
    std::size_t frames = 0;
};

class UnlockRun {
public:
    UnlockRun(testing::TestEnvironment& env, UnlockCoordinator& coordinator, TimedKeyboard& keyboard, SpanLog& spans)
        : env_(env), coordinator_(coordinator), keyboard_(keyboard), spans_(spans) {}

    // Locks, waits a second, wakes; prints the figures of the unlock that
    // follows; then lets the session settle for `settle` after the lock screen goes.
    bool unlockOnce(const char* title, std::chrono::milliseconds settle) {
        env_.sessionEvents.setScreenLocked(true);
        env_.sessionEvents.deliver(SessionEvent::screenLocked);
        runEventLoopFor(1s);

        Marks marks;
        std::vector<Subscription> watches;
        watches.push_back(coordinator_.hasArmedForCurrentLock().subscribe([&] {
            if (coordinator_.hasArmedForCurrentLock().get() && !marks.armed) marks.armed = Clock::now();
        }));
        watches.push_back(coordinator_.isScanning().subscribe([&] {
            if (coordinator_.isScanning().get() && !marks.scanning) marks.scanning = Clock::now();
        }));
        watches.push_back(coordinator_.camera().currentFrame().subscribe([&] {
            if (!coordinator_.camera().currentFrame().get() || !marks.scanning) return;
            ++marks.frames;
            if (!marks.firstFrame) marks.firstFrame = Clock::now();
        }));
        watches.push_back(coordinator_.statusMessage().subscribe([&] {
            if (coordinator_.statusMessage().get() == "인식됨 — 여는 중…" && !marks.matched) marks.matched = Clock::now();
        }));
        const std::optional<Date> previousAt = coordinator_.lastAttemptAt().get();

        const auto wake = Clock::now();
        env_.sessionEvents.deliver(SessionEvent::didWake);
        const bool ended = runEventLoopUntil(
            [&] { return coordinator_.lastAttemptAt().get() != previousAt && !coordinator_.isScanning().get(); }, 15s);
        watches.clear();

        const std::vector<Clock::time_point> keys = keyboard_.postedSince(wake);
        std::printf("\n%s\n", title);
        if (!ended || keys.empty() || coordinator_.lastAttemptSucceeded().get() != true) {
            std::printf("  no unlock: status \"%s\", outcome %s\n", coordinator_.statusMessage().get().c_str(),
                        coordinator_.lastOutcome().get().value_or("-").c_str());
            return false;
        }
        std::printf("  wake -> last key: %.0f ms\n", msBetween(wake, keys.back()));
        auto mark = [&](const char* what, const std::optional<Clock::time_point>& at) {
            if (at) std::printf("    %-34s %7.1f ms\n", what, msBetween(wake, *at));
        };
        mark("armed (after the 300 ms settle)", marks.armed);
        mark("scanning (camera claimed)", marks.scanning);
        mark("first frame", marks.firstFrame);
        for (const Span& span : spans_.since(wake)) {
            std::printf("    %-12s %7.1f .. %7.1f ms (%5.1f ms)\n", span.kind.c_str(), msBetween(wake, span.start),
                        msBetween(wake, span.end), msBetween(span.start, span.end));
        }
        mark("match, liveness confirmed", marks.matched);
        mark("first key", keys.front());
        mark("last key", keys.back());
        std::printf("    frames delivered during the scan: %zu; keys posted: %zu; outcome: %s\n", marks.frames,
                    keys.size(), coordinator_.lastOutcome().get().value_or("-").c_str());

        // Unlocked by the typed password: the lock screen goes.
        env_.sessionEvents.setScreenLocked(false);
        env_.sessionEvents.deliver(SessionEvent::screenUnlocked);
        runEventLoopFor(settle);
        return true;
    }

private:
    testing::TestEnvironment& env_;
    UnlockCoordinator& coordinator_;
    TimedKeyboard& keyboard_;
    SpanLog& spans_;
};

int run(int argc, char** argv) {
    const bool smallest = takeSmallestSwitch(argc, argv);
    if (argc > 1) throw std::runtime_error(std::string("unknown argument ") + argv[1]);
    if (smallest) timedClipFrames = 3;
    const std::string enrollment = inChildProcess(enrollmentSamplesBytes);
    std::printf("enrollment: %zu samples from clip frames, made in a child process\n", samplesFromBytes(enrollment, Date{}).size());

    QCoreApplication app(argc, argv);
    testing::TestEnvironment env({.realFileSystem = true});
    QtExecutor executor;
    installMainExecutor(&executor);
    ThreadPoolRunner pool(2);
    installBackgroundRunner(&pool);

    SpanLog spans;
    TimedFaceAnalyzer faceAnalyzer(spans);
    TimedKeyboard keyboard;
    env.paths.resources["models/SFace.onnx"] = testing::standinRecognitionModel();
    TimedModelRuntime modelRuntime(env.paths, spans);
    env.accessibility.setTrusted(true);
    PlatformServices services = env.services();
    services.setFaceAnalyzer(faceAnalyzer).setKeyboard(&keyboard);
    const PlatformServices previous = installPlatformServices(services);

    bool ok = true;
    {
        LinuxCaptureSystem capture(ReplaySource{testing::webcamClip(), ReplayPacing::clipTime});
        const auto creating = Clock::now();
        auto coordinator = UnlockCoordinator::create(env.sessionEvents, capture, modelRuntime, env.accessibility,
                                                     &keyboard, faceAnalyzer);
        std::printf("coordinator created in %.0f ms\n", msBetween(creating, Clock::now()));
        if (!coordinator->pipeline().get()) {
            std::printf("no pipeline: %s\n", coordinator->pipelineError().get().value_or("").c_str());
            return 1;
        }
        coordinator->setIsEnabled(true);

        {
            ScopedAllowBlocking allow("the benchmark stages the session, the password and the enrollment");
            SecureBytes key(32);
            env.crypto.randomBytes(key);
            SecureCredentialManager::setSessionKey(std::move(key));
            Keychain::save(Keychain::encryptedPasswordAccount,
                           SecureCredentialManager::encrypt(bytesOf(password)));
        }
        runEventLoopUntil([] { return FaceEnrollmentStore::shared()->hasLoadedSuccessfully().get(); }, 2s);
        testing::commitEnrollment(*FaceEnrollmentStore::shared(),
                                  samplesFromBytes(enrollment, executor.wallNow()),
                                  coordinator->pipeline().get()->embedder());

        // The models warm up in the background meanwhile, as after a login.
        if (smallest) {
            runEventLoopUntil(
                [&] {
                    const std::vector<Span> done = spans.since(creating);
                    return std::any_of(done.begin(), done.end(), [](const Span& s) { return s.kind == "embed"; });
                },
                4s);
        } else {
            runEventLoopFor(4s);
        }
        const std::vector<Span> warmUp = spans.since(creating);
        for (const Span& span : warmUp)
            std::printf("  before the first wake: %-10s %7.1f ms after creation (%5.1f ms)\n", span.kind.c_str(),
                        msBetween(creating, span.start), msBetween(span.start, span.end));

        UnlockRun runs(env, *coordinator, keyboard, spans);
        // Before a later unlock the session settles for 2 s.
        ok = runs.unlockOnce("first unlock after the coordinator was created", smallest ? 100ms : 2s) && ok;
        if (!smallest) ok = runs.unlockOnce("a later unlock", 2s) && ok;
        std::printf("\nfloor: 300 ms settle + 250 ms arm delay + 3 frames at 15 a second (133 ms from the first) + "
                    "typing pauses (%.0f ms for this password)\n", 8 * 12.0 + 2 * 2 * 4.0 + 12.0);

        coordinator->cancelScan();
        coordinator->camera().stopAndWait(std::nullopt);
        runEventLoopFor(100ms);
    }
    installPlatformServices(previous);
    installBackgroundRunner(&env.runtime.background);
    installMainExecutor(&env.runtime.ui);

    std::printf("\n%s", inChildProcess(frameAnalysisFigures).c_str());
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace orvanta

int main(int argc, char** argv) {
    try {
        return orvanta::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unlock_bench: %s\n", error.what());
        return 1;
    }
}
