// Wiped UTF-8 bytes from a text field, and wiping the field afterwards.
#include "ui/widgets/secret_text.h"

#include <QStringEncoder>

namespace orvanta {

SecureBytes utf8SecureBytes(QStringView text) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    SecureBytes bytes(static_cast<std::size_t>(encoder.requiredSpace(text.size())));
    char* begin = reinterpret_cast<char*>(bytes.data());
    char* end = encoder.appendToBuffer(begin, text);
    // Shrinking keeps the buffer: nothing is copied.
    bytes.resize(static_cast<std::size_t>(end - begin));
    return bytes;
}

void wipe(QString& text) {
    if (text.isEmpty()) return;
    // Written through the shared data on purpose: detaching first would wipe a
    // fresh copy and leave the original, which every sharer still points at.
    // Static data (a literal) has no header and cannot be written; it holds no
    // typed secret either.
    if (text.data_ptr().isMutable()) {
        auto* characters = const_cast<QChar*>(text.constData());
        secureZero(characters, static_cast<std::size_t>(text.size()) * sizeof(QChar));
    }
    text.clear();
}

void wipeAndClear(QLineEdit& field) {
    QString text = field.text();
    wipe(text);
    // setText, unlike clear(), also drops the undo history that holds the typed characters.
    field.setText(QString());
}

}  // namespace orvanta
