// Building the panel's rows from the model, and measuring them.
#include "ui/panel/menu_panel_view.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "menubar/menu_window_sizer.h"
#include "runtime/executor.h"
#include "ui/widgets/cross_fade_label.h"
#include "ui/widgets/panel_card.h"
#include "ui/widgets/panel_palette.h"
#include "ui/panel/panel_switch.h"
#include "ui/panel/panel_symbol.h"
#include "ui/panel/replacing_symbol.h"
#include "ui/panel/status_ring.h"

namespace orvanta {

namespace {

using PanelPalette::Text;

// Leads the sizer to the window the panel sits in, when that window can be sized.
class ViewAnchor final : public WindowAnchor {
public:
    explicit ViewAnchor(QWidget* view) : view_(view) {}

    // Returns null while the view is gone or is itself the top-level widget, as it is before being
    // put in a MenuPanelWindow; otherwise returns its top-level window, but only if that window
    // implements ContentWindow.
    ContentWindow* window() override {
        if (!view_) return nullptr;
        QWidget* window = view_->window();
        if (window == view_) return nullptr;
        return dynamic_cast<ContentWindow*>(window);
    }

private:
    QPointer<QWidget> view_;
};

// Converts the model's UTF-8 strings for display.
QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// A label that wraps instead of being cut, at most `lines` lines when given.
QLabel* wrappingLabel(const QString& content, const QFont& font, const QColor& colour, int lines = 0) {
    QLabel* shown = PanelPalette::wrappingLabel(content, font, colour);
    // Its height follows its width: a layout then gives it every line it wraps onto.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    shown->setSizePolicy(policy);
    // With a line cap, the height limit is the font's line spacing times the count, plus 2. For a
    // spacing of 15 and 2 lines that is 32, and the label does not grow past it.
    if (lines > 0) shown->setMaximumHeight(QFontMetrics(font).lineSpacing() * lines + 2);
    return shown;
}

QPushButton* smallButton(const QString& title, QWidget* parent = nullptr) {
    auto* button = new QPushButton(title, parent);
    button->setFont(PanelPalette::font(Text::caption));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    // A small bordered button, as compact as its title.
    button->setStyleSheet(
        "QPushButton { background: white; color: #1d1d1f; border: 1px solid rgba(0,0,0,0.18); border-radius: 5px;"
        " padding: 3px 8px; }"
        "QPushButton:pressed { background: #e8e8ed; }"
        "QPushButton:disabled { color: rgba(0,0,0,0.3); background: rgba(255,255,255,0.5); }");
    return button;
}

// Stacks a ring and a symbol in a side × side square without a layout. The ring fills the square,
// and the symbol is centred from its own size, so a 16 × 16 symbol in a 40 square sits at (12,
// 12).
QWidget* symbolOverlay(int side, StatusRing* ring, QWidget* symbol) {
    auto* holder = new QWidget;
    holder->setFixedSize(side, side);
    ring->setParent(holder);
    ring->setGeometry(0, 0, side, side);
    ring->show();
    symbol->setParent(holder);
    symbol->move((side - symbol->width()) / 2, (side - symbol->height()) / 2);
    return holder;
}

// The rows of a card, laid out top to bottom.
QVBoxLayout* column(int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

// A negative spacing keeps the style's default spacing.
QHBoxLayout* row(int spacing = -1) {
    auto* layout = new QHBoxLayout;
    if (spacing >= 0) layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

}  // namespace

// Builds the fixed parts first. The outer column holds the header at index 0 and the footer after
// it, and every rebuild slips the rows in between them at index 1.
MenuPanelView::MenuPanelView(std::shared_ptr<MenuPanelModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), anchor_(std::make_shared<ViewAnchor>(this)) {
    setObjectName("menuPanel");
    PanelPalette::paintBackground(*this);
    setFixedWidth(panelWidth);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding, padding, padding, padding);
    outer->setSpacing(rowSpacing);
    // The window gets the measured height; wrapped labels may ask for more as a
    // minimum than they take at the panel's width.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    // rows_ is the outer layout, not the rows' own; rebuildNow swaps content_ inside it.
    rows_ = outer;
    outer->addWidget(header());
    outer->addWidget(footer());

    // Each change the model reports only asks for a rebuild; the subscriptions are kept in watch_
    // for the view's lifetime.
    watch_ = model_->observeChanges([this] { scheduleRebuild(); });
    // Does the first build and measure. With no ContentWindow around the view yet, the anchor
    // finds none, and MenuPanelWindow's constructor reads panelSize() instead.
    rebuildNow();
}

// A posted rebuild holds only a weak pointer to alive_, which expires once this member is
// destroyed, so a task that runs after that does nothing.
MenuPanelView::~MenuPanelView() { *alive_ = false; }

// A change that arrived while hidden set rebuildPending_ without posting anything, so the rows are
// brought up to date here, before the model hears that the panel appeared.
void MenuPanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (rebuildPending_) rebuildNow();
    model_->panelDidAppear();
}

// Coalesces bursts of changes. The first one marks a rebuild as pending and posts one task, and
// later ones return until rebuildNow clears the flag. While the panel is hidden nothing is posted;
// showEvent or popUp catches up.
void MenuPanelView::scheduleRebuild() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    if (!isVisible()) return;  // rebuilt when it shows again
    // The task captures the raw this, guarded by the weak pointer. It rechecks the flag because
    // rebuildNow may have run in between, for example from popUp.
    mainExecutor().post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        if (rebuildPending_) rebuildNow();
    });
}

// Clears the flag first, so a change reported while building schedules a fresh rebuild. The header
// is updated in place, the rows are thrown away and made anew from the model, and then the whole
// panel is measured.
void MenuPanelView::rebuildNow() {
    rebuildPending_ = false;
    updateHeader();
    if (content_ != nullptr) {
        // Deleting the old rows also deletes their buttons, and with them the connections that
        // used those buttons as context.
        rows_->removeWidget(content_);
        delete content_;
    }
    content_ = new QWidget;
    content_->setObjectName("panelRows");
    QVBoxLayout* layout = column(rowSpacing);
    content_->setLayout(layout);
    layout->addWidget(enableRow());
    // The model picks exactly one of the checklist and the identity card; the hint and the
    // developer box are optional. The order of the adds is the order on screen.
    layout->addWidget(model_->showsChecklist() ? setupChecklist() : identityRow());
    if (model_->showsLockDelayHint()) layout->addWidget(lockDelayHint());
    if (model_->showsDeveloperBox()) layout->addWidget(developerBox());
    rows_->insertWidget(1, content_);
    // A layout shows a widget added to a visible parent only on a later turn of
    // Qt's loop; shown now, it counts in the measure below.
    content_->show();
    measure();
}

// Makes the layout compute now rather than on a later event, then asks for the height at the fixed
// width, which counts the extra lines of wrapped labels. For example, a total of 412 gives 340 ×
// 412. An unchanged size returns early, so the window is resized only when the panel grew or
// shrank.
void MenuPanelView::measure() {
    rows_->activate();
    const int height = rows_->hasHeightForWidth() ? rows_->totalHeightForWidth(panelWidth)
                                                  : rows_->totalSizeHint().height();
    const ContentSize measured{static_cast<double>(panelWidth), static_cast<double>(height)};
    if (measured == panelSize_) return;
    panelSize_ = measured;
    // Hands the new size to the sizer along with the anchor, which leads it to the enclosing
    // window if there is one.
    MenuWindowSizer(panelSize_).update(anchor_);
}

// Called once, from the constructor. updateHeader later changes the parts in place and replaces
// only the extras block under the texts.
QWidget* MenuPanelView::header() {
    header_ = new QWidget;
    header_->setObjectName("header");
    QHBoxLayout* layout = row(16);
    header_->setLayout(layout);

    headerRing_ = new StatusRing;
    headerRing_->setObjectName("statusRing");
    headerSymbol_ = new ReplacingSymbol(28, headerAnimation);
    headerSymbol_->setObjectName("statusSymbol");
    // The 84-square ring with the symbol centred over it, kept vertically centred against the
    // title block.
    layout->addWidget(symbolOverlay(84, headerRing_, headerSymbol_), 0, Qt::AlignVCenter);

    // The title block beside the symbol, centred on it and as tall as its
    // texts need at the width they get.
    auto* titleBlock = new QWidget;
    titleBlock->setObjectName("titleBlock");
    headerTexts_ = new QVBoxLayout(titleBlock);
    headerTexts_->setSpacing(4);
    headerTexts_->setContentsMargins(0, 0, 0, 0);
    headerTitle_ = new CrossFadeLabel(PanelPalette::font(Text::title2, QFont::Bold), PanelPalette::primaryText(),
                                      headerAnimation, Qt::AlignLeft | Qt::AlignTop);
    headerTitle_->setObjectName("statusTitle");
    headerTexts_->addWidget(headerTitle_);
    headerDetail_ = new CrossFadeLabel(PanelPalette::font(Text::callout), PanelPalette::secondaryText(),
                                       headerAnimation, Qt::AlignLeft | Qt::AlignTop);
    headerDetail_->setObjectName("statusDetail");
    headerTexts_->addWidget(headerDetail_);
    // A stretch of 1 gives the title block all of the row's width left after the ring.
    layout->addWidget(titleBlock, 1, Qt::AlignVCenter);
    return header_;
}

// Reads the status once and derives the tint, title and symbol from it. The ring's second flag is
// on only while scanning, and its third is off only for the off and set-up-needed states.
void MenuPanelView::updateHeader() {
    const PanelStatus status = model_->status();
    const QColor tint = PanelPalette::tint(orvanta::tint(status));
    const QString title = text(std::string(orvanta::title(status)));
    // The first status is shown as it is; later ones animate when the title changes.
    const bool animated = !headerTitle_->text().isEmpty() && headerTitle_->text() != title;

    headerRing_->setLook(tint, status == PanelStatus::scanning,
                         status != PanelStatus::off && status != PanelStatus::setupNeeded, 64, animated);
    headerSymbol_->setSymbol(std::string(symbolName(status)), tint, animated);
    headerTitle_->setText(title, animated);
    headerDetail_->setText(text(model_->statusDetail()), animated);
    // The texts' heights are measured afresh below, not taken from the last measure.
    headerTexts_->invalidate();
    headerTexts_->parentWidget()->updateGeometry();
    // The header's own layout and geometry are marked stale too, so the activate in measure
    // computes them again.
    header_->layout()->invalidate();
    header_->updateGeometry();

    // Deleting through the QPointer does nothing when it is null and leaves it null afterwards, so
    // the early return below leaves no extras behind.
    delete headerExtras_;
    const auto error = model_->headerError();
    // Extras exist only in the touch-ID state or when the model reports a header error; either or
    // both may be present.
    if (status != PanelStatus::touchIDNeeded && !error) return;
    auto* extras = new QWidget;
    QVBoxLayout* lines = column(4);
    // As tall as its lines at the width it gets, not pinned to its size hint's height.
    lines->setAlignment(Qt::Alignment());
    extras->setLayout(lines);
    if (status == PanelStatus::touchIDNeeded) {
        QPushButton* confirm = smallButton(QString::fromUtf8("인증하기"));
        confirm->setObjectName("sessionUnlockButton");
        confirm->setIcon(panelSymbolIcon("touchid", 14, Qt::white));
        confirm->setStyleSheet(
            "QPushButton { background: #007AFF; color: white; border: none; border-radius: 6px; padding: 4px 10px; }"
            "QPushButton:pressed { background: #0062CC; }");
        // The handler copies the model's shared pointer and uses the button as context, so the
        // connection ends with the button when the block is replaced on the next update.
        QObject::connect(confirm, &QPushButton::clicked, confirm,
                         [model = model_] { model->perform(PanelAction::startSessionUnlock); });
        QHBoxLayout* buttonRow = row();
        buttonRow->setContentsMargins(0, 2, 0, 0);
        buttonRow->addWidget(confirm);
        buttonRow->addStretch();
        lines->addLayout(buttonRow);
    }
    if (error) {
        // The whole message, on as many lines as it takes: the panel grows with it.
        QLabel* shown = wrappingLabel(text(*error), PanelPalette::font(Text::caption2), PanelPalette::red());
        shown->setObjectName("headerError");
        lines->addWidget(shown);
    }
    // The extras sit under the detail text inside the title block, so they wrap against its width.
    headerTexts_->addWidget(extras);
    // Shown now, so that it counts in the measure that follows.
    extras->show();
    headerExtras_ = extras;
}

QWidget* MenuPanelView::enableRow() {
    auto* card = new PanelCard(PanelCard::Style::plain);
    card->setObjectName("enableRow");
    QHBoxLayout* layout = row();
    layout->addWidget(
        PanelPalette::label(QString::fromUtf8("내 Face로 열기"), PanelPalette::font(Text::body, QFont::DemiBold), PanelPalette::primaryText()));
    layout->addStretch();
    auto* toggle = new PanelSwitch;
    toggle->setObjectName("enableSwitch");
    toggle->setAccessibleName(QString::fromUtf8("내 Face로 열기"));
    // The switch shows the coordinator's value at build time; later changes reach it through the
    // next rebuild, which makes a new switch.
    toggle->setChecked(model_->coordinator().isEnabled().get());
    toggle->setEnabled(model_->isEnableSwitchEnabled());
    // clicked fires only on user clicks, not on the setChecked above, so building the row never
    // writes back to the model.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [model = model_](bool on) { model->setEnabled(on); });
    layout->addWidget(toggle);
    card->setContent(layout);
    return card;
}

// Makes one line per checklist item, in the model's order; an empty list leaves an empty card.
QWidget* MenuPanelView::setupChecklist() {
    auto* card = new PanelCard(PanelCard::Style::plain);
    card->setObjectName("setupChecklist");
    QVBoxLayout* layout = column(8);
    for (const ChecklistItem& item : model_->checklist()) {
        QHBoxLayout* line = row();
        // A done item gets a green filled check, a dimmed title and no button. An open item keeps
        // the primary colour and gets its action button, enabled as the item says.
        const QColor mark = item.done ? PanelPalette::green() : PanelPalette::secondaryText();
        line->addWidget(new PanelSymbol(item.done ? "checkmark.circle.fill" : "circle", 16, mark));
        line->addWidget(PanelPalette::label(text(item.title), PanelPalette::font(Text::callout),
                              item.done ? PanelPalette::secondaryText() : PanelPalette::primaryText()));
        line->addStretch();
        if (!item.done) {
            QPushButton* button = smallButton(text(item.buttonTitle));
            button->setEnabled(item.buttonEnabled);
            QObject::connect(button, &QPushButton::clicked, button,
                             [model = model_, action = item.action] { model->perform(action); });
            line->addWidget(button);
        }
        auto* holder = new QWidget;
        // The minimum height keeps a line without a button from being shorter than 24.
        holder->setMinimumHeight(24);
        holder->setLayout(line);
        layout->addWidget(holder);
    }
    card->setContent(layout);
    return card;
}

QWidget* MenuPanelView::identityRow() {
    auto* card = new PanelCard(PanelCard::Style::plain);
    card->setObjectName("identityRow");
    QHBoxLayout* layout = row(12);
    const PanelIdentity me = model_->identity();

    auto* ring = new StatusRing;
    // The ring is a fixed accent at 80% opacity and never scans; its third flag is on only when
    // the identity has a primary value.
    ring->setLook(PanelPalette::withOpacity(PanelPalette::accent(), 0.8), false, me.primary.has_value(), 64);
    layout->addWidget(symbolOverlay(40, ring, new PanelSymbol("person.fill", 16, PanelPalette::secondaryText())));

    const IdentityTexts texts = model_->identityTexts();
    QVBoxLayout* lines = column(2);
    QLabel* title = PanelPalette::label(text(texts.title), PanelPalette::font(Text::body, QFont::DemiBold), PanelPalette::primaryText());
    title->setObjectName("identityTitle");
    lines->addWidget(title);
    // The size hint is read before word wrap is set, so it is the one-line width: a 180-wide
    // subtitle wraps, a 120-wide one does not.
    QLabel* subtitle = PanelPalette::label(text(texts.subtitle), PanelPalette::font(Text::caption), PanelPalette::secondaryText());
    // The long subtitles wrap; the short ones keep to one line beside the buttons.
    subtitle->setWordWrap(subtitle->sizeHint().width() > 150);
    subtitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    subtitle->setObjectName("identitySubtitle");
    lines->addWidget(subtitle);
    // A stretch of 1 gives the texts the width between the ring and the buttons.
    layout->addLayout(lines, 1);

    QHBoxLayout* buttons = row(6);
    // Both identity buttons share one enabled state from the model.
    const bool enabled = model_->identityButtonsEnabled();
    // The extra-enrolment button appears only when the model allows it; the enrol button is always
    // present, with a title from the model.
    if (model_->showsAddEnvironment()) {
        QPushButton* add = smallButton(QString::fromUtf8("추가 등록"));
        add->setToolTip(QString::fromUtf8("다른 조명·자리에서 한 번 더 등록합니다. 기존 등록은 그대로 둡니다."));
        add->setEnabled(enabled);
        QObject::connect(add, &QPushButton::clicked, add, [model = model_] { model->perform(PanelAction::addEnvironment); });
        buttons->addWidget(add);
    }
    QPushButton* enroll = smallButton(text(model_->enrollButtonTitle()));
    enroll->setEnabled(enabled);
    QObject::connect(enroll, &QPushButton::clicked, enroll,
                     [model = model_] { model->perform(PanelAction::enrollOrReenroll); });
    buttons->addWidget(enroll);
    layout->addLayout(buttons);
    card->setContent(layout);
    return card;
}

QWidget* MenuPanelView::lockDelayHint() {
    auto* card = new PanelCard(PanelCard::Style::orange);
    card->setObjectName("lockDelayHint");
    QVBoxLayout* layout = column(8);
    QHBoxLayout* heading = row(6);
    heading->addWidget(new PanelSymbol("lock.open", 16, PanelPalette::primaryText()));
    heading->addWidget(PanelPalette::label(QString::fromUtf8("뚜껑을 열었을 때 컴퓨터가 잠겨 있지 않았어요"),
                             PanelPalette::font(Text::callout, QFont::DemiBold), PanelPalette::primaryText()),
                       1);
    layout->addLayout(heading);
    QLabel* advice = wrappingLabel(
        QString::fromUtf8("데스크톱 설정 → 화면 잠금에서 \"화면 잠금 지연\"을 **즉시**로 바꾸면 오르반이 바로 반응합니다."),
        PanelPalette::font(Text::caption), PanelPalette::secondaryText());
    advice->setObjectName("lockDelayAdvice");
    // The Markdown format makes the starred words render with emphasis, while wrappingLabel's
    // height-for-width still applies.
    advice->setTextFormat(Qt::MarkdownText);
    layout->addWidget(advice);
    QPushButton* open = smallButton(QString::fromUtf8("잠금 화면 설정 열기"));
    QObject::connect(open, &QPushButton::clicked, open,
                     [model = model_] { model->perform(PanelAction::openLockScreenSettings); });
    QHBoxLayout* buttonRow = row();
    buttonRow->addWidget(open);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    card->setContent(layout);
    return card;
}

// Builds a heading with a button back to the user view, the model's status lines and option
// checkboxes, then one row with test scan, log folder and the developer-mode box.
QWidget* MenuPanelView::developerBox() {
    auto* card = new PanelCard(PanelCard::Style::orange);
    card->setObjectName("developerBox");
    card->setFont(PanelPalette::font(Text::callout));
    QVBoxLayout* layout = column(8);

    QHBoxLayout* heading = row();
    heading->addWidget(new PanelSymbol("hammer.fill", 13, PanelPalette::orange()));
    heading->addWidget(
        PanelPalette::label(QString::fromUtf8("개발자"), PanelPalette::font(Text::caption, QFont::DemiBold), PanelPalette::orange()));
    heading->addStretch();
    QPushButton* userView = smallButton(QString::fromUtf8("사용자 화면 보기"));
    userView->setFont(PanelPalette::font(Text::caption2));
    QObject::connect(userView, &QPushButton::clicked, userView,
                     [model = model_] { model->perform(PanelAction::showUserView); });
    heading->addWidget(userView);
    layout->addLayout(heading);

    const std::vector<std::string> lines = model_->developerStatusLines();
    // Every line wraps in full except the third (index 2), which is capped at 2 lines. The object
    // names count from one, starting at developerLine1.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QLabel* line = wrappingLabel(text(lines[i]), PanelPalette::font(Text::caption, QFont::Normal, true),
                                     PanelPalette::secondaryText(), i == 2 ? 2 : 0);
        line->setObjectName(QString("developerLine%1").arg(i + 1));
        layout->addWidget(line);
    }

    // The returned checkbox calls the given model setter with its new state. Its handler copies
    // model_ and the setter pointer, so nothing it uses lives in this function's frame.
    auto checkbox = [&](const char* title, bool checked, void (MenuPanelModel::*set)(bool)) {
        auto* box = new QCheckBox(QString::fromUtf8(title));
        box->setFont(PanelPalette::font(Text::callout));
        box->setChecked(checked);
        QObject::connect(box, &QCheckBox::clicked, box, [model = model_, set](bool on) { ((*model).*set)(on); });
        return box;
    };
    // The boxes show the coordinator's values at build time; their clicks go through the model.
    const UnlockCoordinator& coordinator = model_->coordinator();
    layout->addWidget(checkbox("잠그는 즉시도 스캔", coordinator.scanOnLock().get(), &MenuPanelModel::setScanOnLock));
    layout->addWidget(
        checkbox("보안 강화 (깜빡임 확인)", coordinator.enhancedLiveness().get(), &MenuPanelModel::setEnhancedLiveness));

    QHBoxLayout* controls = row();
    QPushButton* testScan = smallButton(text(model_->testScanTitle()));
    testScan->setObjectName("testScanButton");
    testScan->setEnabled(model_->isTestScanEnabled());
    QObject::connect(testScan, &QPushButton::clicked, testScan,
                     [model = model_] { model->perform(PanelAction::toggleTestScan); });
    controls->addWidget(testScan);
    QPushButton* logs = smallButton(QString::fromUtf8("로그 폴더"));
    QObject::connect(logs, &QPushButton::clicked, logs, [model = model_] { model->perform(PanelAction::revealLogFile); });
    controls->addWidget(logs);
    controls->addStretch();
    // The developer-mode box uses the same helper, then takes a smaller font to fit the control
    // row.
    QCheckBox* developer = checkbox("개발자 모드", coordinator.developerMode().get(), &MenuPanelModel::setDeveloperMode);
    developer->setFont(PanelPalette::font(Text::caption2));
    controls->addWidget(developer);
    layout->addLayout(controls);

    card->setContent(layout);
    return card;
}

// Made once; its menu is refilled each time it opens, so the footer outlives rebuilds and stays
// current.
QWidget* MenuPanelView::footer() {
    auto* footer = new QWidget;
    footer->setObjectName("footer");
    QHBoxLayout* layout = row(10);
    footer->setLayout(layout);

    auto* report = new QToolButton;
    report->setObjectName("reportButton");
    report->setText(QString::fromUtf8("문제 신고"));
    report->setIcon(panelSymbolIcon("paperplane", 14, PanelPalette::accent()));
    report->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    report->setAutoRaise(true);
    report->setFont(PanelPalette::font(Text::caption));
    report->setToolTip(QString::fromUtf8("로그 파일을 메일에 첨부합니다 (비밀번호·영상 없음)"));
    QObject::connect(report, &QToolButton::clicked, report, [model = model_] { model->perform(PanelAction::reportProblem); });
    layout->addWidget(report);
    layout->addStretch();

    // The version label sits between two stretches, so it is centred in the space between the two
    // buttons.
    QLabel* version = PanelPalette::label(text(model_->versionText()), PanelPalette::font(Text::caption2), PanelPalette::tertiaryText());
    version->setObjectName("versionText");
    layout->addWidget(version);
    layout->addStretch();

    auto* more = new QToolButton;
    more->setObjectName("moreMenuButton");
    more->setIcon(panelSymbolIcon("ellipsis.circle", 18, PanelPalette::secondaryText()));
    more->setIconSize(QSize(18, 18));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    // Hides the drop-down arrow that an InstantPopup tool button draws beside its icon.
    more->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0; }");
    more->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The menu is a child of its button and is deleted with it.
    moreMenu_ = new QMenu(more);
    moreMenu_->setObjectName("moreMenu");
    // Refills the menu just before each opening, from the model as it is then.
    QObject::connect(moreMenu_, &QMenu::aboutToShow, moreMenu_, [this] { fillMoreMenu(); });
    more->setMenu(moreMenu_);
    layout->addWidget(more);
    // Fills the menu once now as well, so moreMenu() returns a filled menu before it first opens.
    fillMoreMenu();
    return footer;
}

// clear removes the menu's actions and deletes those it owns, along with their connections. Items
// are then added in the model's order, and a divider becomes a separator.
void MenuPanelView::fillMoreMenu() {
    moreMenu_->clear();
    for (const PanelMenuItem& item : model_->moreMenu()) {
        if (item.kind == PanelMenuItem::Kind::divider) {
            moreMenu_->addSeparator();
            continue;
        }
        QAction* action = moreMenu_->addAction(text(item.title));
        action->setEnabled(item.enabled);
        if (item.kind == PanelMenuItem::Kind::toggle) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        // Qt's menus have no destructive role; the item keeps the mark for whoever styles it.
        if (item.destructive) action->setProperty("destructive", true);
        // Every toggle item, whatever its action, sets the login item to its new checked state;
        // any other item passes its action to perform. The lambda copies kind and action, so it
        // keeps no reference to the item.
        QObject::connect(action, &QAction::triggered, moreMenu_, [model = model_, kind = item.kind, id = item.action](bool on) {
            if (kind == PanelMenuItem::Kind::toggle) {
                model->setLoginItemOn(on);
            } else {
                model->perform(id);
            }
        });
    }
}

}  // namespace orvanta
