// printf-style formatting into a std::string (printf_text.h).
#include "core/printf_text.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>

namespace orvanta {

namespace {

// The "C" locale, made once and never changed; nothing when the system cannot
// make it (then the thread's own locale stays, as before).
locale_t plainLocale() {
    static const locale_t plain = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return plain;
}

// Formats on this thread in the "C" locale, then puts the thread's locale back.
// uselocale changes only the calling thread, so other threads keep theirs.
class PlainLocaleScope {
public:
    PlainLocaleScope() {
        if (const locale_t plain = plainLocale()) previous_ = ::uselocale(plain);
    }
    ~PlainLocaleScope() {
        if (previous_) ::uselocale(previous_);
    }
    PlainLocaleScope(const PlainLocaleScope&) = delete;
    PlainLocaleScope& operator=(const PlainLocaleScope&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

}  // namespace

std::string printfText(const char* format, ...) {
    const PlainLocaleScope plain;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

}  // namespace orvanta
