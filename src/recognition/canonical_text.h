// Text equality as people read it: Unicode canonical equivalence.
//
// "나" typed as one precomposed syllable and "나" stored as its two jamo are
// the same name. Identity names and sample poses compare this way.
//
//   canonicallyEquivalent("\u00E9", "e\u0301");   // true
#pragma once

#include <string_view>

namespace orvanta {

// True when the two UTF-8 texts have the same canonical decomposition.
bool canonicallyEquivalent(std::string_view a, std::string_view b);

}  // namespace orvanta
