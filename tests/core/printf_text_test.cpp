// printfText writes numbers with a point and no grouping, whatever the locale
// the desktop put the process in.
#include "core/printf_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/comma_locale.h"

namespace orvanta {
namespace {

// printfText formats like printf but always with a decimal point and no digit grouping. The tests
// put the thread in a comma-decimal locale through ScopedCommaLocale and check that plain snprintf
// really writes a comma there, so the passing cases mean something.
struct FormatCase {
    std::string text;
    std::string expected;
};

TEST(PrintfTextTest, NumbersKeepAPointUnderACommaLocale) {
    testing::ScopedCommaLocale comma;
    char native[16];
    std::snprintf(native, sizeof native, "%.3f", 0.812);
    // ASSERT stops the test if the locale did not take effect, since every case below would then
    // pass for the wrong reason.
    ASSERT_EQ(std::string(native), "0,812") << "the locale " << comma.name() << " must write a comma";

    const FormatCase cases[] = {
        {printfText("%.3f", 0.812), "0.812"},
        {printfText("lastSim=%.3f", -0.0625), "lastSim=-0.062"},
        {printfText("gloss=%.2f/%.2f", 0.5, 1.0), "gloss=0.50/1.00"},
        {printfText("crop=%.0f", 1234567.0), "crop=1234567"},
        {printfText("t=%+5dms face=%.1f", -120, 87.25), "t= -120ms face=87.2"},
        {printfText("%d samples", 1234567), "1234567 samples"},
        {printfText("%g", 0.25), "0.25"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(PrintfTextTest, TheThreadKeepsItsOwnLocaleAfterwards) {
    testing::ScopedCommaLocale comma;
    EXPECT_EQ(printfText("%.1f", 0.5), "0.5");
    char native[16];
    std::snprintf(native, sizeof native, "%.1f", 0.5);
    // After printfText the thread's own locale is back in force, so native formatting still writes
    // a comma.
    EXPECT_EQ(std::string(native), "0,5");
}

}  // namespace
}  // namespace orvanta
