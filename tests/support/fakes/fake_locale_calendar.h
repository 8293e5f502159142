// A LocaleCalendar that answers one fixed time of day and records the dates it was asked for.
//
//   FakeLocaleCalendar calendar;             // "오후 3:04" for every date
//   calendar.time = "15:04";
#pragma once

#include <string>
#include <vector>

#include "platform/core/locale_calendar.h"

namespace orvanta::testing {

class FakeLocaleCalendar final : public LocaleCalendar {
public:
    std::string shortTime(Date date) const override {
        asked.push_back(date);
        return time;
    }

    std::string time = "오후 3:04";
    mutable std::vector<Date> asked;
};

}  // namespace orvanta::testing
