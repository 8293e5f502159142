// QtLocaleCalendar: the local time of day in QLocale's short format.
#include "ui/seams/qt_locale_calendar.h"

#include <cmath>

#include <QDateTime>
#include <QLocale>

namespace orvanta {

std::string QtLocaleCalendar::shortTime(Date date) const {
    const auto milliseconds = static_cast<qint64>(std::floor(date.unixSeconds() * 1000.0));
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime);
    return QLocale().toString(local.time(), QLocale::ShortFormat).toStdString();
}

}  // namespace orvanta
