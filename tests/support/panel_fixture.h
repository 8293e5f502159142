// A test environment with a real unlock coordinator, a real session
// controller and the shared face store, all on fakes, plus the panel's own
// seams and its model, for the tray panel's tests (the model's and the
// view's).
//
//   class PanelTest : public testing::PanelFixture {};
//   TEST_F(PanelTest, X) {
//       setUpFully();                          // password, open session, "나" enrolled, permission
//       auto model = makeModel();
//       model->perform(PanelAction::lockSession);
//   }
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menubar/menu_panel_model.h"
#include "menubar/updater_controller.h"
#include "security/face_enrollment_store.h"
#include "security/secure_credential_manager.h"
#include "security/session_controller.h"
#include "support/fakes/fake_app_activation.h"
#include "support/fakes/fake_capture_system.h"
#include "support/fakes/fake_locale_calendar.h"
#include "support/fakes/fake_model_runtime.h"
#include "support/fakes/fake_panel_seams.h"
#include "support/fakes/fake_update_framework.h"
#include "support/test_environment.h"
#include "unlock/unlock_coordinator.h"

namespace orvanta::testing {

class PanelFixture : public ::testing::Test {
protected:
    PanelFixture() {
        env.runtime.ui.setWallNow(Date{800'000'000});
        modelRuntime.outputs = {{"embedding", std::vector<float>(128, 0.1f)}};
        capture.status = CaptureAuthorizationStatus::authorized;
        capture.frontCamera = std::make_shared<FakeCaptureDevice>("front");
    }

    ~PanelFixture() override {
        model.reset();
        updater.reset();
        session.reset();
        coordinator.reset();
    }

    // The coordinator, the session and the store, made as the application makes them.
    void makeCoreObjects() {
        if (!coordinator) coordinator = UnlockCoordinator::create(env.sessionEvents, capture, modelRuntime,
                                                                         env.accessibility, &env.keyboard,
                                                                         env.faceAnalyzer);
        if (!session) session = SessionController::create(env.accessibility, FaceEnrollmentStore::shared());
    }

    std::shared_ptr<MenuPanelModel> makeModel() {
        makeCoreObjects();
        if (!updater) updater = UpdaterController::create(FakeUpdateFramework::factory(framework), {}, activation);
        MenuPanelSeams seams{activation, alert, mail, files, settings, host, calendar, env.accessibility};
        model = MenuPanelModel::create(coordinator, session, [this](const std::string& id) { opened.push_back(id); },
                                       seams, {.store = nullptr, .updater = updater, .quit = [this] { ++quits; }});
        return model;
    }

    // Runs the user-interface turns and the background jobs until nothing is left.
    void settle() {
        env.runtime.ui.runUntilIdle();
        while (env.runtime.background.runNext()) env.runtime.ui.runUntilIdle();
    }

    // Seals and stores a password as the password window does (opening the session first).
    void storePassword() {
        spawn(savePassword(session));
        settle();
    }
    static Task<void> savePassword(std::shared_ptr<SessionController> session) {
        const std::string text = "correct horse";
        co_await session->savePassword(SecureBytes(text.begin(), text.end()));
    }

    void openSession() {
        spawn(session->unlockSession());
        settle();
    }

    // Adds an identity for the current model (the session must be open).
    void enroll(const std::string& name, Date capturedAt = Date{799'000'000}) {
        const auto pipeline = coordinator->pipeline().get();
        ASSERT_TRUE(pipeline);
        std::vector<FaceSample> samples{FaceSample(Embedding(128, 0.1f), "front", capturedAt)};
        ASSERT_TRUE(FaceEnrollmentStore::shared()->upsertIdentity(std::nullopt, name, samples, pipeline->embedder()));
    }

    // Starts a test scan and runs it until the camera is on and it scans.
    void startTestScan() {
        model->perform(PanelAction::toggleTestScan);
        for (int turn = 0; turn < 20 && !coordinator->isScanning().get(); ++turn) {
            settle();
            if (capture.session) capture.session->drainQueue();
        }
    }

    // The machine woke while the screen was unlocked, `times` times over.
    void wakeWhileUnlocked(int times) {
        for (int i = 0; i < times; ++i) {
            env.sessionEvents.deliver(SessionEvent::didWake);
            env.runtime.ui.advance(std::chrono::seconds(1));
            settle();
        }
    }

    // Password stored, session open, "나" enrolled, keyboard permission granted.
    void setUpFully() {
        makeCoreObjects();
        env.accessibility.setTrusted(true);
        openSession();
        storePassword();
        enroll("나");
        session->refresh();
        settle();
    }

    TestEnvironment env;
    FakeCaptureSystem capture;
    FakeModelRuntime modelRuntime;
    FakeAppActivation activation;
    FakeModalAlert alert;
    FakeMailComposer mail;
    FakeFileReveal files;
    FakeSettingsPaneOpener settings;
    FakeHostInfo host;
    FakeLocaleCalendar calendar;
    FakeUpdateFramework* framework = nullptr;

    std::shared_ptr<UnlockCoordinator> coordinator;
    std::shared_ptr<SessionController> session;
    std::shared_ptr<UpdaterController> updater;
    std::shared_ptr<MenuPanelModel> model;
    std::vector<std::string> opened;
    int quits = 0;
};

}  // namespace orvanta::testing
