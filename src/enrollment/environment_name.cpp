// Environment names and their comparison (environment_name.h).
#include "enrollment/environment_name.h"

#include <cmath>
#include <ctime>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "security/trimmed_text.h"

namespace orvanta {

namespace {

// The text decomposed, without non-spacing marks, case-folded; nothing when ICU fails.
bool folded(std::string_view text, icu::UnicodeString& out) {
    // NFD splits precomposed letters, for example é into e plus a combining accent, which the loop
    // below drops; any ICU failure makes texts that are not byte-identical compare unequal.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return false;
    const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString decomposed = nfd->normalize(source, status);
    if (U_FAILURE(status)) return false;
    out.remove();
    // Walks the text by code point; U16_LENGTH steps over both halves of a surrogate pair.
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
        i += U16_LENGTH(c);
    }
    out.foldCase();
    return true;
}

}  // namespace

int localHour(Date date) {
    // Floor rounds times before the epoch to the earlier second; localtime_r writes into the local
    // buffer rather than shared storage.
    const auto seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm local{};
    localtime_r(&seconds, &local);
    return local.tm_hour;
}

bool equalIgnoringCaseAndDiacritics(std::string_view a, std::string_view b) {
    // Identical bytes match without calling ICU.
    if (a == b) return true;
    icu::UnicodeString fa;
    icu::UnicodeString fb;
    if (!folded(a, fa) || !folded(b, fb)) return false;
    return fa == fb;
}

std::string environmentName(const std::vector<FaceIdentity>& identities, int hour) {
    // Hours 6 through 17 count as day.
    const std::string base = hour >= 6 && hour < 18 ? "나 · 낮" : "나 · 밤";
    std::string candidate = base;
    // Numbering starts at 2: with 나 · 낮 and 나 · 낮 2 already stored, hour 10 gives 나 · 낮 3.
    for (int counter = 2;; ++counter) {
        const std::string trimmed = trimmedWhitespaceAndNewlines(candidate);
        bool taken = false;
        for (const FaceIdentity& identity : identities) {
            if (equalIgnoringCaseAndDiacritics(identity.name, trimmed)) {
                taken = true;
                break;
            }
        }
        if (!taken) return candidate;
        candidate = base + " " + std::to_string(counter);
    }
}

}  // namespace orvanta
