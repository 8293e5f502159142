// Taking a secret out of a text field without leaving copies behind.
//
// A QLineEdit keeps what was typed in a QString of its own; reading it gives
// a QString that shares that buffer. These helpers turn such a text into
// wiped UTF-8 bytes (SecureBytes) without an intermediate QByteArray, and
// wipe the field's buffer in place before clearing it, so the password does
// not linger in freed memory once it has been used.
//
//   SecureBytes password = utf8SecureBytes(field->text());   // the field keeps its text
//   ...
//   wipeAndClear(*field);                                    // zeros, then empty
//
// User-interface thread only (they touch widgets).
#pragma once

#include <QLineEdit>
#include <QString>
#include <QStringView>

#include "platform/core/secure_bytes.h"

namespace orvanta {

// The UTF-8 bytes of `text`, encoded straight into a wiped buffer.
SecureBytes utf8SecureBytes(QStringView text);
// Overwrites the characters of `text` with zeros in its own buffer, also when
// that buffer is shared with other QStrings (such as a field's), then empties it.
// A text in read-only static storage (a literal) is only emptied.
void wipe(QString& text);
// Wipes the field's text in place, then clears the field (and its undo history).
void wipeAndClear(QLineEdit& field);

}  // namespace orvanta
