// The no-tray window's texts, its card of install steps and its two buttons.
#include "ui/windows/no_tray_window.h"

#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "runtime/thread_checks.h"
#include "ui/widgets/content_size.h"
#include "ui/windows/laptop_lock_symbol.h"
#include "ui/widgets/panel_card.h"
#include "ui/widgets/panel_palette.h"

namespace orvanta {

namespace {

using PanelPalette::Text;

// The texts are UTF-8 literals; textLabel converts each one with QString::fromUtf8.
const char* const titleText = "트레이 아이콘이 보이지 않아요";
const char* const explanationText =
    "오르반은 켜져 있지만, 이 데스크톱에는 상태 아이콘을 보여 줄 트레이가 없어 아이콘이 나타나지 않습니다.";
const char* const stepsTitleText = "트레이를 켜는 방법";
const char* const gnomeStepText = "GNOME: AppIndicator 확장을 설치하고 켠 뒤 다시 로그인하세요.";
// Both commands are in one string, separated by a newline, so the label shows them on two lines
// and a single selection can take both.
const char* const gnomeCommands =
    "sudo apt install gnome-shell-extension-appindicator\n"
    "gnome-extensions enable ubuntu-appindicators@ubuntu.com";
const char* const otherDesktopsText =
    "KDE Plasma, Xfce, Cinnamon, MATE: 패널에 시스템 트레이(알림 영역) 항목을 추가하세요.";
const char* const meanwhileText = "그때까지는 아래 버튼으로, 또는 오르반을 한 번 더 실행해 패널을 열 수 있어요.";

// The label is made without a parent; Qt reparents it to this window when its layout is installed.
QLabel* textLabel(const char* content, Text role, const QColor& colour, QFont::Weight weight = QFont::Normal,
                  bool monospaced = false) {
    return PanelPalette::wrappingLabel(QString::fromUtf8(content), PanelPalette::font(role, weight, monospaced), colour);
}

// Also made without a parent. The style sheet gives a prominent button a filled blue look and a
// plain one a white look with a border; each is darker while pressed.
QPushButton* button(const char* title, bool prominent) {
    auto* made = new QPushButton(QString::fromUtf8(title));
    made->setFont(PanelPalette::font(Text::callout));
    made->setCursor(Qt::PointingHandCursor);
    made->setStyleSheet(prominent ? "QPushButton { background: #007AFF; color: white; border: none; border-radius: 6px;"
                                    " padding: 5px 12px; }"
                                    "QPushButton:pressed { background: #0062CC; }"
                                  : "QPushButton { background: white; color: #1d1d1f; border: 1px solid rgba(0,0,0,0.18);"
                                    " border-radius: 6px; padding: 4px 12px; }"
                                    "QPushButton:pressed { background: #e8e8ed; }");
    return made;
}

}  // namespace

// Qt::Window makes this a top-level window even when a parent is passed.
NoTrayWindow::NoTrayWindow(std::function<void()> openPanel, QWidget* parent)
    : QWidget(parent, Qt::Window), openPanel_(std::move(openPanel)) {
    ORVANTA_ASSERT_MAIN_THREAD();
    setObjectName("noTrayWindow");
    setWindowTitle(QString::fromUtf8("오르반"));
    // With this attribute, close() also deletes the window. Code that runs after close() must
    // therefore not touch members, which is why the open-panel handler copies openPanel_ first.
    setAttribute(Qt::WA_DeleteOnClose);
    PanelPalette::paintBackground(*this);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(rowSpacing);

    // The symbol beside the title and what is wrong.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    // The symbol is 34 high, and scale = 34 / 34 = 1, so its size hint is ceil(50 × 1 × 1.05) = 53
    // wide. AlignTop keeps it level with the title when the explanation wraps onto more lines.
    header->addWidget(new LaptopLockSymbol(34, this), 0, Qt::AlignTop);
    auto* headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(4);
    headerTexts->addWidget(textLabel(titleText, Text::title2, PanelPalette::primaryText(), QFont::Bold));
    headerTexts->addWidget(textLabel(explanationText, Text::callout, PanelPalette::secondaryText()));
    // A stretch of 1 gives the text column all the width beside the symbol.
    header->addLayout(headerTexts, 1);
    stack->addLayout(header);

    // What to install, per desktop; the commands can be selected and copied.
    auto* steps = new PanelCard(PanelCard::Style::plain, this);
    auto* stepRows = new QVBoxLayout;
    stepRows->setSpacing(8);
    stepRows->addWidget(textLabel(stepsTitleText, Text::body, PanelPalette::primaryText(), QFont::DemiBold));
    stepRows->addWidget(textLabel(gnomeStepText, Text::callout, PanelPalette::primaryText()));
    QLabel* commands = textLabel(gnomeCommands, Text::caption2, PanelPalette::primaryText(), QFont::Normal, true);
    commands->setObjectName("gnomeCommands");
    // With wrapping off, each command stays whole on its own line and can be copied as typed.
    commands->setWordWrap(false);
    commands->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    commands->setStyleSheet("QLabel { background: white; border: 1px solid rgba(0,0,0,0.12); border-radius: 6px;"
                            " padding: 6px 8px; }");
    stepRows->addWidget(commands);
    stepRows->addWidget(textLabel(otherDesktopsText, Text::callout, PanelPalette::primaryText()));
    steps->setContent(stepRows);
    stack->addWidget(steps);

    stack->addWidget(textLabel(meanwhileText, Text::caption, PanelPalette::secondaryText()));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    closeButton_ = button("닫기", false);
    closeButton_->setObjectName("closeButton");
    buttons->addWidget(closeButton_);
    openPanelButton_ = button("패널 열기", true);
    openPanelButton_->setObjectName("openPanelButton");
    // Return presses "패널 열기".
    openPanelButton_->setDefault(true);
    buttons->addWidget(openPanelButton_);
    stack->addLayout(buttons);

    QObject::connect(closeButton_, &QPushButton::clicked, this, [this] { close(); });
    QObject::connect(openPanelButton_, &QPushButton::clicked, this, [this] {
        // The handler outlives the window, which goes with close().
        std::function<void()> open = openPanel_;
        close();
        // Only the local copy is used after close(). An empty openPanel makes this button act like
        // "닫기".
        if (open) open();
    });

    // Fits the height to the width of 460 once every row is in place.
    fitHeightToWidth(*this, windowWidth);
}

}  // namespace orvanta
