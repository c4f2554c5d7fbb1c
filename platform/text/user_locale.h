// The user's locale, read without changing the process's own (C) locale.
#pragma once

#include <string>

namespace platform {

// The decimal separator of the user's numeric locale (from the environment:
// LC_ALL, LC_NUMERIC, LANG); "." when the locale cannot be opened.
std::string UserDecimalSeparator();
// Puts another separator in place of the locale's ("" reads the locale
// again); tests use it to stand in for a user's settings.
void SetUserDecimalSeparator(const std::string& separator);

// A calendar date and time of day to print with the user's formats.
struct RCalendarFields {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int weekday = 0;      // 0 Sunday to 6 Saturday
  int day_of_year = 1;  // 1 to 366
};
// The date in the user's short date format and the time in the user's long
// time format (LC_TIME from the environment: LC_ALL, LC_TIME, LANG), as
// single-byte text; "" when the locale's format gives nothing.
std::string FormatUserShortDate(const RCalendarFields& fields);
std::string FormatUserLongTime(const RCalendarFields& fields);
// Puts strftime formats in place of the locale's ("" reads the locale
// again); tests use it to stand in for a user's settings.
void SetUserDateFormats(const std::string& short_date, const std::string& long_time);

}  // namespace platform
