// Strict UTF-8 to UTF-16 decoding for the password on its way to the keys.
//
//   std::optional<SecureUtf16> text = decodeUtf8(passwordBytes);   // nothing: not UTF-8
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/input/keyboard_event_poster.h"

namespace orvanta {

// The UTF-16 units of `bytes`, or nothing when they are not well-formed
// UTF-8: a stray continuation byte, a sequence cut short, an overlong form, an
// encoded surrogate or a value above U+10FFFF. Characters above U+FFFF become
// surrogate pairs. The result, and anything decoded before a failure, is
// wiped when dropped.
std::optional<SecureUtf16> decodeUtf8(std::span<const std::uint8_t> bytes);

}  // namespace orvanta
