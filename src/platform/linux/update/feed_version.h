// Comparing version strings the way update feeds write them: "1.2.10" is newer
// than "1.2.9", "1.3" than "1.3b2", and "1.3" is the same as "1.3.0".
//
// A version is read as a list of parts: runs of digits (numbers) and runs of
// other characters (labels), with ".", "-", "_", "+" and spaces only
// separating them. Parts are compared in order: numbers by value, labels by
// their bytes, and a number is newer than a label ("1.3.1" after "1.3.beta").
// Where one version has more parts, its extra numbers count against 0 and an
// extra label makes it older ("1.3b2" is before "1.3").
//
//   if (compareVersions(feedVersion, "0.1.0") > 0) offer();
#pragma once

#include <string_view>

namespace orvanta {

// Negative when `a` is older than `b`, 0 when they are the same, positive when newer.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace orvanta
