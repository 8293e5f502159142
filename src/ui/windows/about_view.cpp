// The About window's header, notices, device code and closing caption.
#include "ui/windows/about_view.h"

#include <algorithm>
#include <array>
#include <exception>

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QStringDecoder>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/developer_mode.h"
#include "platform/core/app_info.h"
#include "platform/core/app_paths.h"
#include "platform/core/file_system.h"
#include "platform/core/platform_services.h"
#include "runtime/scoped_blocking_call.h"
#include "runtime/thread_checks.h"
#include "ui/widgets/content_size.h"
#include "ui/windows/laptop_lock_symbol.h"
#include "ui/widgets/text_style.h"

namespace orvanta {

namespace {

// The limits, in pixels, that refit clamps the notice area's height to.
constexpr int noticeAreaMinimum = 160;
constexpr int noticeAreaMaximum = 260;

// `id` names the resource notices/<id>.txt and becomes the disclosure button's object name;
// `title` is the button's text.
struct NoticeRow {
    const char* id;
    const char* title;
};

// The credited components, in the order shown. The JSON library is compiled
// into the program; the recognition model ships among the resources. The
// lock-screen layer and the self-update checker use no outside component on
// Linux, so there is nothing to credit for them.
constexpr std::array<NoticeRow, 2> noticeTable{{
    {"nlohmann-json-LICENSE", "nlohmann-json — MIT License"},
    {"SFace-LICENSE", "SFace (OpenCV Zoo) — Apache License 2.0"},
}};

const char* const rightsNotice = "© 2026 The Orvanta Authors";
const char* const trademarkNotice = "Linux는 Linus Torvalds의 등록 상표입니다.";

// The file's text, or nothing when it is not valid UTF-8.
std::optional<std::string> utf8Text(const Bytes& bytes) {
    // A stateless decoder carries nothing between calls, so hasError reports only invalid
    // sequences in these bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) return std::nullopt;
    // The decoded QString serves only to validate the bytes; the original bytes are returned
    // unchanged.
    return std::string(bytes.begin(), bytes.end());
}

QLabel* styledLabel(const QString& text, TextStyle style, LabelLevel level, QWidget* parent,
                    Typeface typeface = Typeface::proportional) {
    auto* label = new QLabel(text, parent);
    applyTextStyle(*label, style, level, typeface);
    return label;
}

}  // namespace

// An empty build gives just the short version: "1.2" with "" gives "1.2", and "1.2" with "45"
// gives "1.2 (45)".
std::string AboutView::versionString(const std::string& shortVersion, const std::string& build) {
    if (build.empty()) return shortVersion;
    return shortVersion + " (" + build + ")";
}

std::string AboutView::versionString() {
    const AppInfo& info = platformServices().appInfo();
    return versionString(info.shortVersion(), info.buildVersion());
}

// Notices come out in table order. A notice that is absent from the resources, fails to read or is
// not valid UTF-8 is skipped without a message, so the list may be shorter or empty.
std::vector<AboutView::Notice> AboutView::loadNotices() {
    // The window is built with its notices and shows them at once; they are a
    // few small text files among the application's resources.
    ScopedAllowBlocking allow("the About window reads its notices as it is built");
    std::vector<Notice> notices;
    for (const NoticeRow& row : noticeTable) {
        const std::optional<std::filesystem::path> file =
            platformServices().paths().resource(std::string("notices/") + row.id + ".txt");
        if (!file) continue;
        Bytes bytes;
        try {
            // Any std::exception from the read skips just that notice.
            bytes = platformServices().fileSystem().read(*file);
        } catch (const std::exception&) {
            continue;
        }
        std::optional<std::string> text = utf8Text(bytes);
        if (!text) continue;
        notices.push_back(Notice{row.id, row.title, std::move(*text)});
    }
    return notices;
}

AboutView::AboutView(QWidget* parent) : QWidget(parent) {
    // The constructor builds widgets and, through makeNoticeList, reads files, so it must run on
    // the main thread.
    ORVANTA_ASSERT_MAIN_THREAD();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(inset, inset, inset, inset);
    stack->setSpacing(rowSpacing);

    // Header: the symbol beside the name, the version and the one sentence.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    // The symbol sits vertically centred, and the names column takes stretch 1, so it absorbs the
    // remaining width.
    header->addWidget(new LaptopLockSymbol(40, this), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(styledLabel(QString::fromUtf8("오르반 for Linux"), TextStyle::title2, LabelLevel::primary, this));
    version_ = styledLabel(QString::fromUtf8("버전 ") + QString::fromStdString(versionString()), TextStyle::callout,
                           LabelLevel::secondary, this);
    names->addWidget(version_);
    auto* sentence = styledLabel(
        QString::fromUtf8("노트북을 열고 카메라를 보면 비밀번호를 대신 입력합니다. "
                          "모든 처리는 이 컴퓨터 안에서만 이루어집니다."),
        TextStyle::caption, LabelLevel::secondary, this);
    // Word wrap lets the long sentence fit the fixed window width, which makes the header's height
    // depend on that width for fitHeightToWidth.
    sentence->setWordWrap(true);
    names->addWidget(sentence);
    header->addLayout(names, 1);
    stack->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    stack->addWidget(divider);

    stack->addWidget(styledLabel(QString::fromUtf8("제3자 구성 요소 고지"), TextStyle::headline, LabelLevel::primary,
                                 this));

    notices_ = new QScrollArea(this);
    // A resizable widget makes the list take the viewport's width, so notice text wraps at the
    // area's width.
    notices_->setWidgetResizable(true);
    notices_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that is always shown keeps the content width constant, which matches the scroll
    // bar width refit always subtracts.
    notices_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notices_->setFrameShape(QFrame::NoFrame);
    // notices_ must exist before any refit, because both the click handlers and the last
    // constructor step read it.
    notices_->setWidget(makeNoticeList());
    stack->addWidget(notices_);

    // The device code, selectable so it can be copied, and the developer-mode note.
    auto* codeRow = new QHBoxLayout;
    const std::string& code = DeveloperMode::deviceCode();
    deviceCode_ = styledLabel(QString::fromUtf8("기기 코드 ") + QString::fromStdString(code), TextStyle::caption2,
                              LabelLevel::tertiary, this, Typeface::monospaced);
    deviceCode_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    codeRow->addWidget(deviceCode_, 0, Qt::AlignVCenter);
    codeRow->addStretch(1);
    // The note appears only when this device's code is in the allowed list; otherwise the label
    // holds empty text but keeps its place in the row.
    const bool developerModeAvailable = DeveloperMode::allowedDeviceCodes().contains(code);
    developerMode_ = styledLabel(developerModeAvailable ? QString::fromUtf8("개발자 모드 사용 가능") : QString(),
                                 TextStyle::caption2, LabelLevel::tertiary, this);
    codeRow->addWidget(developerMode_, 0, Qt::AlignVCenter);
    stack->addLayout(codeRow);

    auto* closing = styledLabel(QString::fromUtf8(rightsNotice) + QLatin1Char(' ') + QString::fromUtf8(trademarkNotice),
                                TextStyle::caption2, LabelLevel::tertiary, this);
    closing->setWordWrap(true);
    stack->addWidget(closing);

    // refit runs last, once every row exists, to size the notice area and then the whole window.
    refit();
}

QWidget* AboutView::makeNoticeList() {
    // The list is made without a parent; setWidget on the scroll area takes ownership of it.
    auto* list = new QWidget;
    auto* groups = new QVBoxLayout(list);
    // The right margin of 4 keeps the text off the scroll bar.
    groups->setContentsMargins(0, 0, 4, 0);
    groups->setSpacing(12);
    for (const Notice& notice : loadNotices()) {
        auto* group = new QWidget(list);
        auto* groupStack = new QVBoxLayout(group);
        groupStack->setContentsMargins(0, 0, 0, 0);
        groupStack->setSpacing(0);

        auto* disclosure = new QToolButton(group);
        disclosure->setObjectName(QString::fromStdString(notice.id));
        disclosure->setText(QString::fromStdString(notice.title));
        disclosure->setArrowType(Qt::RightArrow);
        disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure->setAutoRaise(true);
        applyTextStyle(*disclosure, TextStyle::callout);
        groupStack->addWidget(disclosure, 0, Qt::AlignLeft);

        auto* text = new QLabel(QString::fromStdString(notice.text), group);
        applyTextStyle(*text, TextStyle::caption, LabelLevel::primary, Typeface::monospaced);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setContentsMargins(0, 4, 0, 0);
        // Each notice starts collapsed, hidden with a right-pointing arrow.
        text->setVisible(false);
        groupStack->addWidget(text);

        // Using `this` as the context drops the connection when the view is destroyed.
        QObject::connect(disclosure, &QToolButton::clicked, this, [this, disclosure, text] {
            // The state is read before toggling: a hidden text becomes shown, with a down arrow.
            const bool expanded = text->isHidden();
            disclosure->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
            text->setVisible(expanded);
            // After each toggle the notice area grows up to its maximum and then scrolls, and the
            // window height follows.
            refit();
        });
        groups->addWidget(group);
    }
    // The trailing stretch keeps the groups at the top when the list is shorter than the area.
    groups->addStretch(1);
    return list;
}

void AboutView::refit() {
    // The notice area is as high as its content, within its bounds; beyond them it scrolls.
    QLayout* content = notices_->widget()->layout();
    // activate() first, so a notice shown or hidden just now is counted in the height.
    content->activate();
    // The width the text will wrap at is computed here. For example, a window 400 wide with insets
    // of 20 and a 15-wide scroll bar leaves 345.
    const int contentWidth = windowWidth - 2 * inset - notices_->verticalScrollBar()->sizeHint().width();
    const int wanted =
        content->hasHeightForWidth() ? content->totalHeightForWidth(contentWidth) : content->totalSizeHint().height();
    // A content height of 100 gets 160, 200 gets 200, and 500 gets 260 with the rest scrolling.
    notices_->setFixedHeight(std::clamp(wanted, noticeAreaMinimum, noticeAreaMaximum));
    // The window's height is then recomputed from the whole stack at the fixed window width.
    fitHeightToWidth(*this, windowWidth);
}

}  // namespace orvanta
