// The keyboard-permission window on the offscreen platform, with the commands
// of the real keyboard backend: they show one a line, selectable, as plain
// text; each copy button puts its commands on the clipboard; nothing is cut
// off; "닫기" dismisses; and a render goes to renders/keyboard_permission.png.
#include "ui/windows/keyboard_permission_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

#include "offscreen_application.h"
#include "platform/linux/input/linux_accessibility_trust.h"
#include "window_renders.h"

namespace orvanta {
namespace {

// Builds the text a label is expected to show: one command per line, joined by newlines with none
// after the last, so an empty list gives an empty string.
QString joined(const std::vector<std::string>& commands) {
    QStringList lines;
    for (const std::string& command : commands) lines << QString::fromStdString(command);
    return lines.join('\n');
}

class KeyboardPermissionViewTest : public ::testing::Test {
protected:
    // The offscreen application must exist before any test builds a widget.
    KeyboardPermissionViewTest() { testing::ensureOffscreenApplication(); }

    // The grant and revoke lists come from the real keyboard backend, so the checks follow
    // whatever commands it currently returns.
    KeyboardPermissionView::Commands commands{LinuxAccessibilityTrust::grantCommands(),
                                              LinuxAccessibilityTrust::revokeCommands()};
};

TEST_F(KeyboardPermissionViewTest, ShowsTheCommandsSelectableAndCopiesThem) {
    KeyboardPermissionView view(commands);
    view.show();
    // Pairs each label with its copy button and the commands it should hold; the reference binds
    // to the fixture's `commands`, which outlives the loop.
    struct Block {
        const char* name;
        QLabel* label;
        QPushButton* copy;
        const std::vector<std::string>& commands;
    };
    const Block blocks[] = {
        {"grant", &view.grantCommandsLabel(), &view.copyGrantButton(), commands.grant},
        {"revoke", &view.revokeCommandsLabel(), &view.copyRevokeButton(), commands.revoke},
    };
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.name);
        EXPECT_EQ(block.label->text(), joined(block.commands));
        EXPECT_EQ(block.label->textFormat(), Qt::PlainText) << "the quotes and > of a command are shown as typed";
        EXPECT_TRUE(block.label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        EXPECT_TRUE(block.label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        // Selects the whole label text so that selectedText can be compared with the commands.
        block.label->setSelection(0, static_cast<int>(block.label->text().size()));
        // The selection breaks its lines with the paragraph separator; a copy turns them into newlines.
        EXPECT_EQ(block.label->selectedText().replace(QChar::ParagraphSeparator, '\n'), joined(block.commands));

        // Cleared first, so the check below sees only what this block's button wrote, not the
        // previous block's copy.
        QGuiApplication::clipboard()->clear();
        block.copy->click();
        // The copied text ends with a newline after the last command, which the label's text does
        // not.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), joined(block.commands) + '\n');
    }
}

TEST_F(KeyboardPermissionViewTest, NothingIsCutOffAndTheRenderIsWritten) {
    KeyboardPermissionView view(commands);
    view.show();
    // Lets the layout run so the label sizes are final before they are measured.
    QCoreApplication::processEvents();
    for (QLabel* shown : view.findChildren<QLabel*>()) {
        SCOPED_TRACE(shown->text().toStdString());
        EXPECT_GE(shown->height(), shown->heightForWidth(shown->width())) << "wrapped, not cut";
        const QRect inView(shown->mapTo(&view, QPoint(0, 0)), shown->size());
        EXPECT_LE(inView.bottom(), view.height());
        EXPECT_LE(inView.right(), view.width());
    }
    const QImage image = testing::renderWindow(view);
    testing::writeRender(image, "keyboard_permission");
    // More than 200 ink pixels inside the grant label's rendered area means the commands were
    // actually drawn.
    EXPECT_GT(testing::countPixels(image, testing::isInk, testing::renderedArea(view.grantCommandsLabel(), view)), 200);
}

TEST_F(KeyboardPermissionViewTest, CloseDismisses) {
    int dismissed = 0;
    // The window is never shown; clicking the close button alone must call the dismiss callback
    // exactly once.
    KeyboardPermissionView view(commands, [&] { ++dismissed; });
    view.closeButton().click();
    EXPECT_EQ(dismissed, 1);
}

}  // namespace
}  // namespace orvanta
