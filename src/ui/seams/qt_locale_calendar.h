// LocaleCalendar on Qt: the short time style of QLocale's default locale,
// which is the desktop's (LANG, LC_TIME and so on) unless the program set
// another with QLocale::setDefault.
//
//   QtLocaleCalendar calendar;
//   calendar.shortTime(Date::fromUnixSeconds(0));   // "오전 9:00" in Seoul with a Korean locale
//
// Needs a QCoreApplication; user-interface thread only.
#pragma once

#include "platform/core/locale_calendar.h"

namespace orvanta {

class QtLocaleCalendar final : public LocaleCalendar {
public:
    std::string shortTime(Date date) const override;
};

}  // namespace orvanta
