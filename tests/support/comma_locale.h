// Puts the process's numbers in a locale that writes a decimal comma for the
// length of a test, as a German desktop does once the toolkit calls setlocale.
//
//   ScopedCommaLocale comma;                         // throws when none can be had
//   std::snprintf(text, size, "%.1f", 0.5);          // "0,5" now
//
// It takes an installed German locale when the system has one; otherwise it
// compiles one from the system's locale sources (the locales package) into a
// temporary folder and points LOCPATH at it. Only LC_NUMERIC changes. Both are
// put back when the object goes. One at a time, on the test's thread.
#pragma once

#include <optional>
#include <string>

#include "support/temporary_directory.h"

namespace orvanta::testing {

class ScopedCommaLocale {
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    // The LC_NUMERIC locale in force.
    const std::string& name() const { return name_; }

private:
    bool use(const std::string& name);

    std::string previousNumeric_;
    std::optional<std::string> previousLocpath_;
    std::optional<TemporaryDirectory> compiled_;
    std::string name_;
};

}  // namespace orvanta::testing
