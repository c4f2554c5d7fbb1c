/*
 * Converts between date-time values and calendar parts through a linear millisecond count from the
 * epoch's midnight, with <chrono> doing the Gregorian day arithmetic. Encoding and decoding both
 * split that count with floor division. The sign convention for negative values is applied only in
 * ValueOf and LinearMilliseconds. Month arithmetic and ISO weeks work on whole day numbers.
 */
#include "base/date_time.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Day number 0, the date that value 0 stands for; DayNumberOf and DateOfDayNumber count days from
// it.
constexpr sys_days kEpoch = sys_days{std::chrono::year{1899} / 12 / 30};
// Day numbers of 1 January 1 and 31 December 9999.
constexpr int64_t kFirstDay = -693593;
constexpr int64_t kLastDay = 2958465;
constexpr int64_t kFirstMillisecond = kFirstDay * kMillisecondsPerDay;
constexpr int64_t kLastMillisecond = (kLastDay + 1) * kMillisecondsPerDay - 1;

// Rounds toward negative infinity, so a negative millisecond count still leaves a rest from 0 up
// to a day. FloorDiv(-1, 86400000) is -1, where plain division gives 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

int64_t DayNumberOf(int32_t year, int32_t month, int32_t day) {
  const sys_days date{std::chrono::year{year} / std::chrono::month(unsigned(month)) / std::chrono::day(unsigned(day))};
  return (date - kEpoch).count();
}

year_month_day DateOfDayNumber(int64_t day_number) { return year_month_day{kEpoch + days{day_number}}; }

// A day number and a time of day (0 to 1) as a value: below day 0 the time
// of day is subtracted, as the value's convention has it.
double ValueOf(int64_t day_number, double time_of_day) {
  const double d = double(day_number);
  return day_number >= 0 ? d + time_of_day : d - time_of_day;
}

// Milliseconds since the epoch's midnight, rounded (halves to even) and
// clamped into the calendar.
int64_t LinearMilliseconds(double value) {
  if (std::isnan(value)) return 0;
  const double whole = std::trunc(value);
  if (whole < double(kFirstDay)) return kFirstMillisecond;
  if (whole > double(kLastDay)) return kLastMillisecond;
  // For -1.25, whole is -1 and fraction 0.25, so in_day is 21600000 and the count is -64800000,
  // which DecodeDateTime splits into day -1 at 6:00. A value between -1 and 0 truncates to day 0
  // and decodes like its absolute value.
  const double fraction = std::fabs(value - whole);
  const int64_t in_day = int64_t(std::nearbyint(fraction * double(kMillisecondsPerDay)));
  // A fraction that rounds to a full day carries into the next day; the clamp holds that carry
  // inside the last day.
  return std::clamp(int64_t(whole) * kMillisecondsPerDay + in_day, kFirstMillisecond, kLastMillisecond);
}

}  // namespace

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t DaysInMonth(int32_t year, int32_t month) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int32_t year, int32_t month, int32_t day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(int32_t hour, int32_t minute, int32_t second) {
  if (hour == 24) return minute == 0 && second == 0;
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

double EncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                      int32_t millisecond) {
  const int64_t in_day = ((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
  // At 24:00:00, in_day is a whole day and FloorDiv moves it into the next day: day 0 at 24:00
  // gives 86400000, then day 1, rest 0, value 1.
  const int64_t linear = DayNumberOf(year, month, day) * kMillisecondsPerDay + in_day;
  const int64_t day_number = FloorDiv(linear, kMillisecondsPerDay);
  const int64_t rest = linear - day_number * kMillisecondsPerDay;
  return ValueOf(day_number, double(rest) / double(kMillisecondsPerDay));
}

RDateParts DecodeDateTime(double value) {
  const int64_t linear = LinearMilliseconds(value);
  const int64_t day_number = FloorDiv(linear, kMillisecondsPerDay);
  int64_t rest = linear - day_number * kMillisecondsPerDay;
  const sys_days date = kEpoch + days{day_number};
  const year_month_day ymd{date};
  RDateParts parts;
  parts.year = int32_t(ymd.year());
  parts.month = int32_t(unsigned(ymd.month()));
  parts.day = int32_t(unsigned(ymd.day()));
  // After FloorDiv, rest lies in [0, kMillisecondsPerDay), so hour stays 0 to 23.
  parts.millisecond = int32_t(rest % 1000);
  rest /= 1000;
  parts.second = int32_t(rest % 60);
  rest /= 60;
  parts.minute = int32_t(rest % 60);
  parts.hour = int32_t(rest / 60);
  parts.weekday = int32_t(std::chrono::weekday{date}.c_encoding());
  parts.day_of_year = int32_t((date - sys_days{ymd.year() / 1 / 1}).count()) + 1;
  return parts;
}

int32_t IsoWeekOfYear(const RDateParts& parts) {
  const sys_days date{std::chrono::year{parts.year} / std::chrono::month(unsigned(parts.month)) /
                      std::chrono::day(unsigned(parts.day))};
  // The Thursday of the date's week decides the year the week belongs to.
  const int32_t from_monday = int32_t(std::chrono::weekday{date}.iso_encoding()) - 1;
  // from_monday runs from 0 for Monday to 6 for Sunday, so this lands on the Thursday of the same
  // Monday-based week.
  const sys_days thursday = date + days{3 - from_monday};
  const std::chrono::year week_year = year_month_day{thursday}.year();
  // A Thursday 0 to 6 days into its year gives week 1, and each further 7 days adds one.
  return int32_t((thursday - sys_days{week_year / 1 / 1}).count() / 7) + 1;
}

double IncrementMonths(double value, int64_t months) {
  if (std::isnan(value)) value = 0;
  const double whole = std::trunc(value);
  const double time_of_day = std::isfinite(value) ? std::fabs(value - whole) : 0.0;
  // The value is held to +-1e18 before the int64 conversion, which has no defined result for
  // infinities or values beyond int64.
  const int64_t day_number = std::clamp(int64_t(std::clamp(whole, -1e18, 1e18)), kFirstDay, kLastDay);
  const year_month_day ymd = DateOfDayNumber(day_number);
  const int64_t first_month = 1 * 12, last_month = 9999 * 12 + 11;
  // Months are counted as year*12 + month - 1, so 12 is January of year 1 and 9999*12+11 is
  // December 9999.
  const int64_t target = std::clamp(int64_t(int32_t(ymd.year())) * 12 + int64_t(unsigned(ymd.month())) - 1 + months,
                                    first_month, last_month);
  const int32_t year = int32_t(target / 12), month = int32_t(target % 12) + 1;
  const int32_t day = std::min(int32_t(unsigned(ymd.day())), DaysInMonth(year, month));
  return ValueOf(DayNumberOf(year, month, day), time_of_day);
}

double DateOf(double value) { return std::trunc(value); }

// Keeps the sign: TimeOf(-1.25) is -0.25.
double TimeOf(double value) { return value - std::trunc(value); }

int32_t CompareWithinMillisecond(double a, double b) {
  if (std::fabs(a - b) < 1.0 / double(kMillisecondsPerDay)) return 0;
  return a < b ? -1 : 1;
}
