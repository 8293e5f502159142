// Trimming white space and line breaks (Unicode's White_Space characters)
// from both ends of a UTF-8 text, as names typed by the user are trimmed.
//
//   trimmedWhitespaceAndNewlines("\u3000 나\n");   // "나"
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

std::string trimmedWhitespaceAndNewlines(std::string_view text);

}  // namespace orvanta
