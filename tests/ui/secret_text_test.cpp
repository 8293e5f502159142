// Taking a secret out of a text field: the UTF-8 bytes, and the wipe that
// reaches the field's own buffer.
#include "ui/widgets/secret_text.h"

#include <gtest/gtest.h>

#include <string>

#include <QTest>

#include "offscreen_application.h"
#include "typing.h"

namespace orvanta {
namespace {

std::string asString(const SecureBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(SecretTextTest, TextsBecomeTheirUtf8Bytes) {
    const char* const texts[] = {"", "correct horse", "   ", "비밀번호", "pässwörd", "\xf0\x9f\x94\x91 key"};
    for (const char* text : texts) {
        EXPECT_EQ(asString(utf8SecureBytes(QString::fromUtf8(text))), text) << text;
    }
}

TEST(SecretTextTest, WipingZerosTheBufferEveryCopySharesAndEmptiesTheText) {
    QString text = QString::fromUtf8("비밀 secret");
    const QString sharer = text;  // implicitly shared: the same characters
    wipe(text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(sharer, QString(sharer.size(), QChar(0)));
}

TEST(SecretTextTest, ALiteralIsOnlyEmptied) {
    QString literal = QStringLiteral("not a secret");
    wipe(literal);  // its characters are read-only: writing them would crash
    EXPECT_TRUE(literal.isEmpty());
    EXPECT_EQ(QStringLiteral("not a secret"), QString::fromUtf8("not a secret"));
}

TEST(SecretTextTest, AFieldIsWipedInPlaceAndLeftWithoutUndo) {
    testing::ensureOffscreenApplication();
    for (const QLineEdit::EchoMode mode : {QLineEdit::Password, QLineEdit::Normal}) {
        QLineEdit field;
        field.setEchoMode(mode);
        testing::typeText(&field, QString::fromUtf8("typed 비밀"));
        const QString seenBefore = field.text();
        wipeAndClear(field);
        EXPECT_TRUE(field.text().isEmpty());
        EXPECT_FALSE(field.isUndoAvailable());
        EXPECT_EQ(seenBefore, QString(8, QChar(0)));
    }
}

}  // namespace
}  // namespace orvanta
