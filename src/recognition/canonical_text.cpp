// canonicallyEquivalent on ICU's canonical decomposition (NFD).
#include "recognition/canonical_text.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace orvanta {

namespace {

// The NFD form of `text`, or nothing when ICU cannot give one.
bool decomposed(std::string_view text, icu::UnicodeString& out) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return false;
    const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    out = nfd->normalize(source, status);
    return U_SUCCESS(status);
}

}  // namespace

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
    if (a == b) return true;
    icu::UnicodeString da;
    icu::UnicodeString db;
    if (!decomposed(a, da) || !decomposed(b, db)) return false;
    return da == db;
}

}  // namespace orvanta
