// The keyboard-permission window's texts, command cards and buttons.
#include "ui/windows/keyboard_permission_view.h"

#include <utility>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QStringList>
#include <QVBoxLayout>

#include "runtime/thread_checks.h"
#include "ui/widgets/content_size.h"
#include "ui/widgets/panel_card.h"
#include "ui/widgets/panel_palette.h"

namespace orvanta {

namespace {

using PanelPalette::Text;

// Wraps a UTF-8 literal in a wrapping label from PanelPalette, parented to `parent`, so the Korean
// texts below can be passed as plain string literals.
QLabel* textLabel(const char* utf8, const QFont& font, const QColor& colour, QWidget* parent) {
    return PanelPalette::wrappingLabel(QString::fromUtf8(utf8), font, colour, parent);
}

// Joins the commands with newlines and adds no newline after the last one: {"a", "b"} becomes
// "a\nb", and an empty list gives an empty text.
QString lines(const std::vector<std::string>& commands) {
    QStringList shown;
    for (const std::string& command : commands) shown << QString::fromStdString(command);
    return shown.join(QLatin1Char('\n'));
}

// The commands on a plain card, selectable as text, with a button under them
// that copies them all. Returns the card; `label` and `copy` are its parts.
PanelCard* commandCard(const std::vector<std::string>& commands, const char* name, QLabel*& label,
                       QPushButton*& copy, QWidget* parent) {
    auto* card = new PanelCard(PanelCard::Style::plain, parent);
    card->setObjectName(name);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(8);
    // The commands are shown in the monospaced caption font, in the primary text colour, parented
    // to the card they sit on.
    label = PanelPalette::wrappingLabel(lines(commands), PanelPalette::font(Text::caption, QFont::Normal, true),
                                        PanelPalette::primaryText(), card);
    // Selection lets the user copy one command by hand instead of all of them; the I-beam cursor
    // shows that the text can be selected.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setCursor(Qt::IBeamCursor);
    stack->addWidget(label);

    copy = new QPushButton(QString::fromUtf8("명령 복사"), card);
    copy->setFont(PanelPalette::font(Text::caption));
    // Without this, the copy button could become the default button while it has focus, and Return
    // would then copy instead of pressing the window's default "닫기".
    copy->setAutoDefault(false);
    // The text is captured once, when the card is built, with one newline added. Pasted into a
    // terminal, the last command then also ends its line: "a\nb" is copied as "a\nb\n".
    const QString text = label->text() + QLatin1Char('\n');
    // The button is the connection's context, so the connection ends when the button is destroyed.
    QObject::connect(copy, &QPushButton::clicked, copy, [text] { QGuiApplication::clipboard()->setText(text); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(copy);
    stack->addLayout(buttonRow);
    card->setContent(stack);
    return card;
}

}  // namespace

KeyboardPermissionView::KeyboardPermissionView(Commands commands, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)) {
    ORVANTA_ASSERT_MAIN_THREAD();
    setObjectName("keyboardPermission");
    PanelPalette::paintBackground(*this);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(rowSpacing);

    stack->addWidget(textLabel(title, PanelPalette::font(Text::title2, QFont::Bold), PanelPalette::primaryText(), this));
    stack->addWidget(textLabel("오르반은 잠금 화면에 비밀번호를 입력할 때 가상 키보드를 씁니다. 가상 키보드를 만드는 "
                               "/dev/uinput 장치는 root만 쓸 수 있으니, 터미널에서 root로(예: sudo -i 뒤에) 아래 "
                               "명령을 한 번 실행해 주세요.",
                               PanelPalette::font(Text::callout), PanelPalette::secondaryText(), this));
    // commandCard assigns grant_ and copyGrant_ through its reference parameters; the accessors
    // for them rely on this call.
    stack->addWidget(commandCard(commands.grant, "grantCommands", grant_, copyGrant_, this));
    stack->addWidget(textLabel("권한이 생기면 패널의 \"키보드 입력 권한\"에 저절로 체크 표시가 됩니다.",
                               PanelPalette::font(Text::caption), PanelPalette::secondaryText(), this));

    stack->addWidget(textLabel("허용하면", PanelPalette::font(Text::callout, QFont::DemiBold),
                               PanelPalette::primaryText(), this));
    stack->addWidget(textLabel(
        "지금 이 자리에 로그인한 사용자가 실행하는 모든 프로그램이 자기만의 키보드와 마우스를 만들 수 있고, 그 입력은 "
        "진짜 키보드처럼 어느 창에든 들어갑니다. 터미널, 관리자 암호 창, 잠금 화면에도 들어갑니다. 실제 키보드로 치는 "
        "내용을 읽을 수는 없습니다. 위험은, 내가 실행한 프로그램이 악의를 품으면 다른 프로그램의 입력 흉내를 막는 "
        "Wayland 세션에서도 나 대신 명령을 입력할 수 있다는 점입니다. 다른 사용자와 원격 접속에는 주어지지 않습니다.",
        PanelPalette::font(Text::caption), PanelPalette::secondaryText(), this));

    stack->addWidget(textLabel("되돌리려면", PanelPalette::font(Text::callout, QFont::DemiBold),
                               PanelPalette::primaryText(), this));
    stack->addWidget(textLabel("두 파일과 udev가 장치에 남긴 표시를 지우고, 장치에 이미 주어진 권한을 거둡니다. 그 뒤로는 다시 "
                               "로그인하거나 사용자를 바꿔도 권한이 돌아오지 않습니다. 규칙 파일만 지우면 권한은 다음 로그인이나 "
                               "사용자 전환 때 다시 주어지고, 컴퓨터를 다시 시작할 때까지 남습니다. 이것도 root로 실행해 주세요.",
                               PanelPalette::font(Text::caption), PanelPalette::secondaryText(), this));
    // Sets revoke_ and copyRevoke_ in the same way; every pointer member is assigned before the
    // constructor returns.
    stack->addWidget(commandCard(commands.revoke, "revokeCommands", revoke_, copyRevoke_, this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_ = new QPushButton(QString::fromUtf8("닫기"), this);
    // As the default button, "닫기" is pressed by Return, because both copy buttons have
    // auto-default turned off.
    close_->setDefault(true);
    buttons->addWidget(close_);
    stack->addLayout(buttons);
    // When a dismiss handler was given, it alone decides how the window goes. Otherwise window()
    // closes the top-level window that holds this view, which is the view itself when it has no
    // parent.
    QObject::connect(close_, &QPushButton::clicked, this, [this] {
        if (dismiss_) {
            dismiss_();
        } else {
            window()->close();
        }
    });

    // Called last, after every row is in the layout, so the wrapped texts are measured at the
    // width of 460.
    fitHeightToWidth(*this, windowWidth);
}

}  // namespace orvanta
