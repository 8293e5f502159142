// The tray panel's view on Qt's offscreen platform, over a real coordinator
// and session on fakes: clicks on the switch, the checklist, the identity row,
// the developer box and the "…" menu reach the model's actions; the popup
// window takes the panel's measured size; the header animates a change of
// status on virtual time, and only then; and one render of each status (and
// one half-way through a change) is written as a PNG into renders/ of the
// build folder for a person to look at.
// The fixture first: a fake it includes declares a member that Qt's headers
// would read as their `emit` keyword.
#include "support/panel_fixture.h"

#include "ui/panel/menu_panel_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>

#include "core/app_settings.h"
#include "offscreen_application.h"
#include "ui/widgets/cross_fade_label.h"
#include "ui/panel/menu_panel_window.h"
#include "ui/panel/panel_switch.h"
#include "ui/panel/replacing_symbol.h"
#include "ui/panel/status_ring.h"
#include "window_renders.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::renderScale;

class MenuPanelViewTest : public testing::PanelFixture {
protected:
    MenuPanelViewTest() { testing::ensureOffscreenApplication(); }

    // The panel in its popup window, sized by the window sizer.
    MenuPanelWindow& showPanel() {
        if (!model) makeModel();
        window_ = std::make_unique<MenuPanelWindow>(new MenuPanelView(model));
        window_->popUp(QRect(700, 0, 24, 24));
        settle();
        return *window_;
    }
    MenuPanelView& view() { return window_->panel(); }

    // Lets the view rebuild and the sizer resize.
    void redraw() { settle(); }

    QAbstractButton* button(const QString& text) {
        for (QAbstractButton* b : view().findChildren<QAbstractButton*>()) {
            if (b->text() == text && b->isVisible()) return b;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // The view's child of type T named `name` (these widgets have no meta-object
    // of their own, so findChild alone would take any widget of that name).
    template <typename T>
    T* child(const char* name) {
        return dynamic_cast<T*>(view().findChild<QWidget*>(name));
    }
    QString labelText(const char* name) {
        if (auto* fading = child<CrossFadeLabel>(name)) return fading->text();
        auto* shown = view().findChild<QLabel*>(name);
        return shown ? shown->text() : QString("<none>");
    }
    QAction* menuAction(const QString& text) {
        view().fillMoreMenu();
        for (QAction* action : view().moreMenu()->actions()) {
            if (action->text() == text) return action;
        }
        return nullptr;
    }

    QImage render() {
        QImage image(window_->size() * renderScale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(renderScale);
        image.fill(Qt::transparent);
        window_->render(&image);
        return image;
    }
    void writeRender(const std::string& name) { testing::writeRender(render(), "panel_" + name); }

    // Starts again in a fresh environment, with no panel, model or coordinator.
    void restart() {
        window_.reset();
        model.reset();
        updater.reset();
        session.reset();
        coordinator.reset();
        env.~TestEnvironment();
        new (&env) testing::TestEnvironment();
        env.runtime.ui.setWallNow(Date{800'000'000});
        modelRuntime.resourceFolder = std::filesystem::path("/fake/resources");
    }

    void TearDown() override {
        window_.reset();
        settle();
    }

    std::unique_ptr<MenuPanelWindow> window_;
};

// ---- the window and its size ---------------------------------------------------

TEST_F(MenuPanelViewTest, WindowTakesThePanelsMeasuredSizeAsRowsComeAndGo) {
    setUpFully();
    MenuPanelWindow& window = showPanel();
    const double idle = view().panelSize().height;
    EXPECT_GT(idle, 200);
    EXPECT_EQ(window.width(), MenuPanelView::panelWidth);
    EXPECT_EQ(window.height(), static_cast<int>(idle));

    model->setDeveloperMode(true);
    redraw();
    EXPECT_GT(view().panelSize().height, idle + 100);
    EXPECT_EQ(window.height(), static_cast<int>(view().panelSize().height));

    model->setDeveloperMode(false);
    redraw();
    EXPECT_EQ(window.height(), static_cast<int>(idle));
}

TEST_F(MenuPanelViewTest, PopupSitsUnderATopIconAndAboveABottomOneInsideTheScreen) {
    showPanel();
    MenuPanelWindow& window = *window_;
    const QRect screen(0, 0, 800, 600);
    window.resize(340, 300);
    EXPECT_EQ(window.placement(QRect(400, 0, 24, 24), screen), QPoint(242, 28));
    EXPECT_EQ(window.placement(QRect(780, 0, 20, 24), screen), QPoint(460, 28));    // kept inside on the right
    EXPECT_EQ(window.placement(QRect(400, 576, 24, 24), screen), QPoint(242, 272));  // above a bottom panel
}

// ---- clicks reach the coordinator and the session --------------------------------

TEST_F(MenuPanelViewTest, SwitchClickTurnsFaceUnlockOnAndOff) {
    setUpFully();
    showPanel();
    auto* toggle = view().findChild<PanelSwitch*>("enableSwitch");
    ASSERT_TRUE(toggle);
    ASSERT_TRUE(toggle->isEnabled());
    EXPECT_EQ(labelText("statusTitle"), QString::fromUtf8("꺼짐"));
    toggle->click();
    EXPECT_TRUE(coordinator->isEnabled().get());
    redraw();
    EXPECT_EQ(labelText("statusTitle"), QString::fromUtf8("준비됨"));
    view().findChild<PanelSwitch*>("enableSwitch")->click();
    EXPECT_FALSE(coordinator->isEnabled().get());
}

TEST_F(MenuPanelViewTest, AHiddenPanelRebuildsOnlyWhenItPopsUpAgain) {
    setUpFully();
    showPanel();
    EXPECT_EQ(labelText("statusTitle"), QString::fromUtf8("꺼짐"));
    window_->hide();
    coordinator->setIsEnabled(true);
    redraw();
    EXPECT_EQ(labelText("statusTitle"), QString::fromUtf8("꺼짐")) << "nothing is redrawn off screen";
    window_->popUp(QRect(700, 0, 24, 24));
    EXPECT_EQ(labelText("statusTitle"), QString::fromUtf8("준비됨")) << "the status as of the moment it opens";
}

TEST_F(MenuPanelViewTest, SwitchIsDisabledWithoutPasswordAndEnrollment) {
    showPanel();
    EXPECT_FALSE(view().findChild<PanelSwitch*>("enableSwitch")->isEnabled());
}

TEST_F(MenuPanelViewTest, ChecklistButtonsDriveTheSessionAndOpenWindows) {
    showPanel();
    ASSERT_TRUE(view().findChild<QWidget*>("setupChecklist"));
    QAbstractButton* enroll = button(QString::fromUtf8("등록"));
    ASSERT_TRUE(enroll);
    EXPECT_FALSE(enroll->isEnabled());

    button(QString::fromUtf8("허용"))->click();
    EXPECT_EQ(env.accessibility.requests(), 1u);
    EXPECT_EQ(opened, std::vector<std::string>{"keyboard"}) << "the window that says how to grant it";
    button(QString::fromUtf8("저장"))->click();
    EXPECT_EQ(opened, (std::vector<std::string>{"keyboard", "password"}));

    button(QString::fromUtf8("확인"))->click();
    settle();
    EXPECT_TRUE(session->isUnlocked().get());
    EXPECT_TRUE(button(QString::fromUtf8("등록"))->isEnabled());
}

TEST_F(MenuPanelViewTest, HeaderButtonOpensTheClosedSession) {
    setUpFully();
    model = nullptr;
    makeModel();
    model->setEnabled(true);
    model->perform(PanelAction::lockSession);
    showPanel();
    EXPECT_EQ(labelText("statusTitle"), QString::fromUtf8("인증 필요"));
    view().findChild<QAbstractButton*>("sessionUnlockButton")->click();
    settle();
    EXPECT_TRUE(session->isUnlocked().get());
    EXPECT_EQ(labelText("statusTitle"), QString::fromUtf8("준비됨"));
}

TEST_F(MenuPanelViewTest, MenuItemsLockTheSessionAndDeleteEverythingOnlyWhenConfirmed) {
    setUpFully();
    showPanel();
    QAction* lock = menuAction(QString::fromUtf8("세션 잠그기"));
    ASSERT_TRUE(lock);
    lock->trigger();
    settle();
    EXPECT_FALSE(session->isUnlocked().get());
    EXPECT_FALSE(menuAction(QString::fromUtf8("세션 잠그기")));
    EXPECT_EQ(labelText("identitySubtitle"), QString::fromUtf8("인증하면 보여요"));

    alert.answers = {AlertResponse::secondButton, AlertResponse::firstButton};
    menuAction(QString::fromUtf8("모든 데이터 지우기…"))->trigger();
    settle();
    EXPECT_TRUE(session->hasPassword().get());
    menuAction(QString::fromUtf8("모든 데이터 지우기…"))->trigger();
    settle();
    EXPECT_FALSE(session->hasPassword().get());
    EXPECT_EQ(alert.shown.size(), 2u);
    EXPECT_EQ(labelText("statusTitle"), QString::fromUtf8("설정 필요"));

    QAction* loginItem = menuAction(QString::fromUtf8("로그인할 때 자동 실행"));
    ASSERT_TRUE(loginItem && loginItem->isCheckable());
    loginItem->trigger();
    EXPECT_TRUE(model->loginItemOn().get());
    EXPECT_EQ(env.loginItems.calls, std::vector<std::string>{"register"});
    // A build that names no update feed offers no check; one that names a
    // feed offers it, disabled until the updater can check.
    EXPECT_EQ(menuAction(QString::fromUtf8("업데이트 확인…")), nullptr);
    env.appInfo.feed = "https://orvanta.org/appcast.xml";
    QAction* check = menuAction(QString::fromUtf8("업데이트 확인…"));
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->isEnabled());
    menuAction(QString::fromUtf8("오르반 종료"))->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(MenuPanelViewTest, DeveloperBoxControls) {
    setUpFully();
    coordinator->setDeveloperMode(true);
    showPanel();
    ASSERT_TRUE(view().findChild<QWidget*>("developerBox"));
    for (QCheckBox* box : view().findChildren<QCheckBox*>()) {
        if (box->text() == QString::fromUtf8("잠그는 즉시도 스캔")) box->click();
    }
    EXPECT_TRUE(coordinator->scanOnLock().get());

    button(QString::fromUtf8("테스트 스캔"))->click();
    for (int turn = 0; turn < 20 && !coordinator->isScanning().get(); ++turn) {
        settle();
        if (capture.session) capture.session->drainQueue();
    }
    ASSERT_TRUE(coordinator->isScanning().get());
    redraw();
    button(QString::fromUtf8("스캔 중지"))->click();
    EXPECT_FALSE(coordinator->isScanning().get());

    button(QString::fromUtf8("사용자 화면 보기"))->click();
    redraw();
    EXPECT_FALSE(view().findChild<QWidget*>("developerBox"));
    menuAction(QString::fromUtf8("개발자 박스 다시 보기"))->trigger();
    redraw();
    EXPECT_TRUE(view().findChild<QWidget*>("developerBox"));
}

// ---- the ring -------------------------------------------------------------------

TEST_F(MenuPanelViewTest, RingMeasuresAndSweep) {
    const auto big = StatusRing::geometry(84, 84);
    EXPECT_DOUBLE_EQ(big.radius, 42);
    EXPECT_NEAR(big.tickLength, 8.4, 1e-9);
    EXPECT_NEAR(big.tickThickness, 1.47, 1e-9);
    const auto small = StatusRing::geometry(40, 40);
    EXPECT_DOUBLE_EQ(small.tickLength, 4);
    EXPECT_DOUBLE_EQ(small.tickThickness, 1.2);

    EXPECT_NEAR(StatusRing::sweepPhase(Date{0.4}), 0.25, 1e-12);
    EXPECT_NEAR(StatusRing::sweepPhase(Date{1.6 * 1000 + 0.8}), 0.5, 1e-9);  // one turn per 1.6 s
    EXPECT_NEAR(StatusRing::sweepingOpacity(16, 64, 0.25), 1.0, 1e-12);     // the tick at the phase
    EXPECT_NEAR(StatusRing::sweepingOpacity(17, 64, 0.25), (1 - 2.5 / 64) * 0.85 + 0.15, 1e-12);  // just behind
    EXPECT_NEAR(StatusRing::sweepingOpacity(15, 64, 0.25), 0.15, 1e-12);    // just ahead: the end of the tail
    EXPECT_NEAR(StatusRing::sweepingOpacity(16 + 25, 64, 0.25), 0.15 + 0.85 * (1 - 2.5 * 25 / 64), 1e-12);
    EXPECT_NEAR(StatusRing::sweepingOpacity(16 + 26, 64, 0.25), 0.15, 1e-12);  // past 0.4 of a turn
}

TEST_F(MenuPanelViewTest, HeaderRingFillEasesWhenTheStatusChanges) {
    setUpFully();
    coordinator->setIsEnabled(true);
    showPanel();
    auto* ring = view().findChild<StatusRing*>("statusRing");
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->filled());  // ready: filled, shown at once
    EXPECT_DOUBLE_EQ(ring->restingOpacity(), 0.85);
    alert.answers = {AlertResponse::firstButton};
    model->perform(PanelAction::confirmDeleteAll);
    redraw();
    ASSERT_EQ(view().findChild<StatusRing*>("statusRing"), ring);
    EXPECT_FALSE(ring->filled());
    EXPECT_TRUE(ring->isAnimating());
    EXPECT_NE(ring->shownTint(), ring->tint()) << "the header's tint blends into the new status's";
    env.runtime.ui.advance(300ms);
    EXPECT_DOUBLE_EQ(ring->restingOpacity(), 0.22);
    EXPECT_EQ(ring->shownTint(), ring->tint());
}

TEST_F(MenuPanelViewTest, RingFillEasesOverAThirdOfASecondOnVirtualTime) {
    StatusRing ring;
    ring.setLook(Qt::green, false, false, 64);
    env.runtime.ui.advance(1s);
    EXPECT_DOUBLE_EQ(ring.restingOpacity(), 0.22);
    ring.setLook(Qt::green, false, true, 64);
    EXPECT_TRUE(ring.isAnimating());
    EXPECT_DOUBLE_EQ(ring.restingOpacity(), 0.22);
    env.runtime.ui.advance(150ms);
    EXPECT_NEAR(ring.restingOpacity(), (0.22 + 0.85) / 2, 0.01);
    env.runtime.ui.advance(150ms);
    EXPECT_DOUBLE_EQ(ring.restingOpacity(), 0.85);
    EXPECT_FALSE(ring.isAnimating());
}

TEST_F(MenuPanelViewTest, RingTintBlendsOverAQuarterSecondOnlyWhenAskedTo) {
    StatusRing ring;
    ring.setLook(QColor(0, 200, 0), false, true, 64);
    EXPECT_EQ(ring.shownTint(), QColor(0, 200, 0));  // the first look shows at once
    ring.setLook(QColor(200, 0, 0), false, true, 64, /*blendTint=*/true);
    EXPECT_TRUE(ring.isAnimating());
    EXPECT_EQ(ring.shownTint(), QColor(0, 200, 0));
    env.runtime.ui.advance(125ms);
    EXPECT_NEAR(ring.shownTint().red(), 100, 2);  // half-way on the ease-in-out curve
    EXPECT_NEAR(ring.shownTint().green(), 100, 2);
    env.runtime.ui.advance(125ms);
    EXPECT_EQ(ring.shownTint(), QColor(200, 0, 0));
    EXPECT_FALSE(ring.isAnimating());

    ring.setLook(QColor(0, 0, 200), false, true, 64);  // not asked to blend: at once
    EXPECT_EQ(ring.shownTint(), QColor(0, 0, 200));
    EXPECT_FALSE(ring.isAnimating());
}

TEST_F(MenuPanelViewTest, SweepingRingRedrawsOnFramesWhileItSweepsOnScreen) {
    StatusRing ring;
    ring.setLook(Qt::blue, true, true, 64);
    EXPECT_EQ(env.runtime.ui.pendingTimers(), 0u) << "a ring off screen draws no frames";
    ring.show();
    EXPECT_EQ(env.runtime.ui.pendingTimers(), 1u);
    env.runtime.ui.advance(1s);
    EXPECT_EQ(env.runtime.ui.pendingTimers(), 1u);  // one frame ahead at a time
    ring.setLook(Qt::blue, false, true, 64);
    env.runtime.ui.advance(100ms);
    EXPECT_EQ(env.runtime.ui.pendingTimers(), 0u);

    ring.setLook(Qt::blue, true, true, 64);
    ring.hide();
    env.runtime.ui.advance(100ms);
    EXPECT_EQ(env.runtime.ui.pendingTimers(), 0u) << "hidden again, the sweep stops asking for frames";
}

// ---- the header's animation ------------------------------------------------------

// From "준비됨" (a green smiling face) each change below either animates the
// header over a quarter of a second or, with the title unchanged, changes
// nothing in it.
TEST_F(MenuPanelViewTest, HeaderAnimatesAChangeOfTitleOverAQuarterSecondAndNothingElse) {
    struct Change {
        const char* name;
        std::function<void()> act;
        const char* title;
        const char* symbol;  // nullptr: the title stays and nothing animates
        const char* render = nullptr;
    };
    const Change changes[] = {
        {"switched off", [this] { coordinator->setIsEnabled(false); }, "꺼짐", "lock.fill"},
        {"session locked", [this] { model->perform(PanelAction::lockSession); }, "인증 필요", "touchid",
         "status_change_halfway"},
        {"all data deleted",
         [this] {
             alert.answers = {AlertResponse::firstButton};
             model->perform(PanelAction::confirmDeleteAll);
         },
         "설정 필요", "wrench.and.screwdriver"},
        {"developer box shown", [this] { coordinator->setDeveloperMode(true); }, "준비됨", nullptr},
        {"environment added", [this] { enroll("나 · 밤", Date{799'990'000}); }, "준비됨", nullptr},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        restart();
        setUpFully();
        coordinator->setIsEnabled(true);
        showPanel();
        auto* header = view().findChild<QWidget*>("header");
        auto* title = child<CrossFadeLabel>("statusTitle");
        auto* detail = child<CrossFadeLabel>("statusDetail");
        auto* symbol = child<ReplacingSymbol>("statusSymbol");
        ASSERT_TRUE(header && title && detail && symbol);
        // The first status is shown at once.
        EXPECT_EQ(title->text(), QString::fromUtf8("준비됨"));
        EXPECT_EQ(symbol->name(), "face.smiling");
        EXPECT_FALSE(title->isFading());
        EXPECT_FALSE(symbol->isAnimating());
        const QString readyDetail = detail->text();

        change.act();
        redraw();
        // The header is the same one, changed in place.
        ASSERT_EQ(view().findChild<QWidget*>("header"), header);
        ASSERT_EQ(child<CrossFadeLabel>("statusTitle"), title);
        ASSERT_EQ(child<ReplacingSymbol>("statusSymbol"), symbol);
        EXPECT_EQ(title->text(), QString::fromUtf8(change.title));

        if (change.symbol == nullptr) {
            EXPECT_FALSE(title->isFading());
            EXPECT_FALSE(detail->isFading());
            EXPECT_FALSE(symbol->isAnimating());
            EXPECT_EQ(symbol->name(), "face.smiling");
            EXPECT_DOUBLE_EQ(title->fadeProgress(), 1);
            EXPECT_DOUBLE_EQ(symbol->progress(), 1);
            continue;
        }
        // Under way: the old title and symbol go while the new ones come.
        EXPECT_EQ(title->fadingText(), QString::fromUtf8("준비됨"));
        EXPECT_EQ(detail->fadingText(), readyDetail);
        EXPECT_EQ(symbol->previousName(), "face.smiling");
        EXPECT_EQ(symbol->name(), change.symbol);
        EXPECT_DOUBLE_EQ(title->fadeProgress(), 0);
        EXPECT_DOUBLE_EQ(symbol->progress(), 0);

        env.runtime.ui.advance(125ms);
        for (const double progress : {title->fadeProgress(), detail->fadeProgress(), symbol->progress()}) {
            EXPECT_NEAR(progress, 0.5, 0.1);  // half the time, half the way on the symmetric ease
        }
        EXPECT_EQ(title->fadingText(), QString::fromUtf8("준비됨"));
        EXPECT_EQ(symbol->previousName(), "face.smiling");
        if (change.render) writeRender(change.render);

        env.runtime.ui.advance(125ms);
        EXPECT_FALSE(title->isFading());
        EXPECT_FALSE(detail->isFading());
        EXPECT_FALSE(symbol->isAnimating());
        EXPECT_DOUBLE_EQ(title->fadeProgress(), 1);
        EXPECT_DOUBLE_EQ(symbol->progress(), 1);
        EXPECT_EQ(title->fadingText(), QString());
        EXPECT_EQ(symbol->previousName(), "");

        // A rebuild that leaves the title as it is does not start it again.
        coordinator->setDeveloperMode(!coordinator->developerMode().get());
        redraw();
        EXPECT_FALSE(title->isFading());
        EXPECT_FALSE(symbol->isAnimating());
    }
}

TEST_F(MenuPanelViewTest, ReplacedSymbolShrinksAndFadesWhileTheNewOneGrows) {
    ReplacingSymbol symbol(28, 250ms);
    EXPECT_DOUBLE_EQ(ReplacingSymbol::scaleAt(1), 1);
    EXPECT_DOUBLE_EQ(ReplacingSymbol::scaleAt(0), ReplacingSymbol::smallestScale);
    symbol.setSymbol("lock.fill", Qt::darkGray);
    EXPECT_FALSE(symbol.isAnimating());  // nothing to replace yet
    symbol.setSymbol("faceid", Qt::blue);
    EXPECT_TRUE(symbol.isAnimating());
    env.runtime.ui.advance(50ms);
    const double early = symbol.progress();
    env.runtime.ui.advance(150ms);
    EXPECT_GT(symbol.progress(), early);
    EXPECT_LT(symbol.progress(), 1);
    symbol.setSymbol("faceid", Qt::blue);  // the same again: the transition runs on undisturbed
    EXPECT_TRUE(symbol.isAnimating());
    env.runtime.ui.advance(50ms);
    EXPECT_DOUBLE_EQ(symbol.progress(), 1);
    EXPECT_EQ(symbol.previousName(), "");
    EXPECT_EQ(env.runtime.ui.pendingTimers(), 0u);
    symbol.setSymbol("lock.fill", Qt::darkGray, false);
    EXPECT_FALSE(symbol.isAnimating());
    EXPECT_EQ(symbol.name(), "lock.fill");
}

// ---- renders ----------------------------------------------------------------------

TEST_F(MenuPanelViewTest, RendersOfEachStatus) {
    struct Shot {
        const char* name;
        std::function<void()> prepare;
        const char* title;
        const char* rowObject;
    };
    const Shot shots[] = {
        {"no_password",
         [this] {
             makeCoreObjects();
             openSession();
         },
         "설정 필요", "setupChecklist"},
        {"idle",
         [this] {
             setUpFully();
             coordinator->setIsEnabled(true);
         },
         "준비됨", "identityRow"},
        {"scanning",
         [this] {
             setUpFully();
             coordinator->setIsEnabled(true);
             makeModel();
             startTestScan();
         },
         "확인 중", "identityRow"},
        {"no_model", [this] { modelRuntime.resourceFolder = std::nullopt; }, "설정 필요",
         "setupChecklist"},
        {"session_closed",
         [this] {
             setUpFully();
             coordinator->setIsEnabled(true);
             makeModel();
             model->perform(PanelAction::lockSession);
         },
         "인증 필요", "identityRow"},
        {"no_face",
         [this] {
             makeCoreObjects();
             env.accessibility.setTrusted(true);
             openSession();
             storePassword();
         },
         "설정 필요", "setupChecklist"},
        {"developer_box",
         [this] {
             setUpFully();
             enroll("나 · 밤", Date{799'990'000});
             coordinator->setIsEnabled(true);
             coordinator->setDeveloperMode(true);
         },
         "준비됨", "developerBox"},
        {"lock_delay_hint",
         [this] {
             setUpFully();
             coordinator->setIsEnabled(true);
             wakeWhileUnlocked(2);
         },
         "준비됨", "lockDelayHint"},
        {"password_rejected",
         [this] {
             setUpFully();
             coordinator->setIsEnabled(true);
             // A new coordinator where the last one found that the stored
             // password does not open the screen.
             env.defaults.put(AppSettings::storedPasswordRejectedKey, true);
             coordinator.reset();
             UnlockCoordinator::resetCurrentForTesting();
             makeCoreObjects();
         },
         "못 열었어요", "identityRow"},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        // Each shot in a fresh environment of its own.
        restart();
        shot.prepare();
        showPanel();
        EXPECT_EQ(labelText("statusTitle"), QString::fromUtf8(shot.title));
        EXPECT_TRUE(view().findChild<QWidget*>(shot.rowObject));
        // The window shows the whole panel: nothing is cut at the bottom.
        EXPECT_EQ(window_->height(), static_cast<int>(view().panelSize().height));
        for (QLabel* shown : view().findChildren<QLabel*>()) {
            if (!shown->isVisible()) continue;
            SCOPED_TRACE(shown->text().toStdString());
            const QRect inWindow(shown->mapTo(window_.get(), QPoint(0, 0)), shown->size());
            EXPECT_LE(inWindow.bottom(), window_->height());
            EXPECT_LE(inWindow.right(), window_->width());
            // Not squeezed: as tall as its text needs at the width it has.
            if (shown->wordWrap()) {
                EXPECT_GE(shown->height(), std::min(shown->heightForWidth(shown->width()), shown->maximumHeight()));
            }
            else {
                EXPECT_GE(shown->width(), shown->sizeHint().width());
            }
        }
        for (const char* name : {"statusTitle", "statusDetail"}) {
            CrossFadeLabel* shown = child<CrossFadeLabel>(name);
            ASSERT_TRUE(shown);
            SCOPED_TRACE(shown->text().toStdString());
            EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
            EXPECT_LE(shown->mapTo(window_.get(), QPoint(0, shown->height())).y(), window_->height());
        }
        writeRender(shot.name);
    }
}

// The header's error line is never cut: a pipeline error longer than two
// lines (the model file that is missing, and where) wraps onto as many lines
// as it takes, and the panel grows with it.
TEST_F(MenuPanelViewTest, ALongHeaderErrorIsShownWholeAndThePanelGrows) {
    modelRuntime.resourceFolder = std::nullopt;  // no recognition model: the pipeline fails to load
    showPanel();
    const std::optional<std::string> error = model->headerError();
    ASSERT_TRUE(error.has_value());
    auto* shown = view().findChild<QLabel*>("headerError");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text().toStdString(), *error) << "the whole message";
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    const int lines = shown->heightForWidth(shown->width()) / shown->fontMetrics().lineSpacing();
    ASSERT_GT(lines, 2) << "a message that needs more than two lines at the header's width";
    EXPECT_GE(shown->height(), shown->heightForWidth(shown->width())) << "as tall as its lines";
    EXPECT_LE(shown->mapTo(window_.get(), QPoint(0, shown->height())).y(), window_->height());
    EXPECT_EQ(window_->height(), static_cast<int>(view().panelSize().height));
    const QImage image = render();
    testing::writeRender(image, "panel_long_error");
    // Red ink reaches the error label's last line.
    const QRect lastLine(shown->mapTo(window_.get(), QPoint(0, shown->height() - shown->fontMetrics().lineSpacing())),
                         QSize(shown->width(), shown->fontMetrics().lineSpacing()));
    EXPECT_GT(testing::countPixels(image, testing::isErrorRed,
                                   QRect(lastLine.topLeft() * renderScale, lastLine.size() * renderScale)),
              10);
}

}  // namespace
}  // namespace orvanta
