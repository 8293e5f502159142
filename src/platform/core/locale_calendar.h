// Dates as the user reads them: the time of day in the user's own locale.
//
// The panel tells when the last attempt ended ("오후 3:04에 내 Face로
// 열렸어요"); how a time of day is written (12 or 24 hours, the order of the
// parts, the words for morning and afternoon) is the user's locale's choice,
// so it comes from the desktop, not from this program.
//
//   std::string when = calendar.shortTime(coordinator->lastAttemptAt().get().value());   // "오후 3:04"
//
// User-interface thread only.
#pragma once

#include <string>

#include "runtime/clock.h"

namespace orvanta {

class LocaleCalendar {
public:
    virtual ~LocaleCalendar() = default;

    // `date`'s time of day in the local time zone, in the locale's short
    // style, without the date.
    virtual std::string shortTime(Date date) const = 0;
};

}  // namespace orvanta
