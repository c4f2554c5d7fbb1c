/*
 * Provides the date and time built-ins over a single real that counts days, where whole days step
 * by 1.0 and a time of day is a fraction of one. The current moment comes from the platform's
 * local clock and is encoded with EncodeDateTime. The create and validate functions reduce each
 * field argument modulo 65536 and then check it, and an invalid date or time gives 0. The get
 * functions decode the real into RDateParts and pick one field, while the string functions pass
 * those parts to the user's locale formatters. DateRows exposes the table of 47 rows.
 */
#include "functions/function_date.h"

#include <cmath>
#include <iterator>
#include <string>

#include "base/date_time.h"
#include "functions/function_frame.h"
#include "platform/time/local_clock.h"
#include "platform/text/user_locale.h"

namespace {

// Year, month, day, hour, minute and second arguments count modulo 65536,
// so 65537 is 1 and -1 is 65535.
int32_t ArgField(const RValue* args, int i) { return int32_t(uint64_t(ArgInt64(args, i)) & 0xFFFF); }

// Milliseconds are included, so two calls within one second still differ.
double CurrentDateTime() {
  const platform::RLocalTime now = platform::CurrentLocalTime();
  return EncodeDateTime(now.year, now.month, now.day, now.hour, now.minute, now.second, now.millisecond);
}

// DateOf keeps the day part of the current moment, the base that date_is_today compares against.
double CurrentDate() { return DateOf(CurrentDateTime()); }

// Every get and string handler decodes argument 0 through this helper.
RDateParts PartsOf(const RValue* args, int i) { return DecodeDateTime(ArgReal(args, i)); }

// The parts are listed in the order the braced initialisation of the platform's calendar fields
// takes them.
platform::RCalendarFields FieldsOf(const RDateParts& p) {
  return {p.year, p.month, p.day, p.hour, p.minute, p.second, p.weekday, p.day_of_year};
}

bool F_date_current_datetime(CInstance*, CInstance*, int, RValue*, RValue& result) {
  // The full current moment, date and time together.
  SetResultReal(result, CurrentDateTime());
  return true;
}

bool F_date_current_date(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultReal(result, CurrentDate());
  return true;
}

bool F_date_current_time(CInstance*, CInstance*, int, RValue*, RValue& result) {
  // Only the time part of the current moment.
  SetResultReal(result, TimeOf(CurrentDateTime()));
  return true;
}

// ---- building and checking ----

bool F_date_create_datetime(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Each field is reduced separately, so month 65538 becomes 2. date_create_date(2020, 65538, 1)
  // is therefore valid.
  const int32_t y = ArgField(args, 0), mo = ArgField(args, 1), d = ArgField(args, 2);
  const int32_t h = ArgField(args, 3), mi = ArgField(args, 4), s = ArgField(args, 5);
  // Any invalid field, such as month 13, makes the answer 0.0 rather than an error.
  SetResultReal(result, IsValidDate(y, mo, d) && IsValidTime(h, mi, s) ? EncodeDateTime(y, mo, d, h, mi, s) : 0.0);
  return true;
}

bool F_date_create_date(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const int32_t y = ArgField(args, 0), mo = ArgField(args, 1), d = ArgField(args, 2);
  // The time fields are encoded as zero, giving the start of the day.
  SetResultReal(result, IsValidDate(y, mo, d) ? EncodeDateTime(y, mo, d, 0, 0, 0) : 0.0);
  return true;
}

bool F_date_create_time(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const int32_t h = ArgField(args, 0), mi = ArgField(args, 1), s = ArgField(args, 2);
  // Time-only values carry 1899-12-30 as their date.
  SetResultReal(result, IsValidTime(h, mi, s) ? EncodeDateTime(1899, 12, 30, h, mi, s) : 0.0);
  return true;
}

bool F_date_valid_datetime(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The date fields and time fields are checked with the same functions the create handlers use.
  SetResultBool(result, IsValidDate(ArgField(args, 0), ArgField(args, 1), ArgField(args, 2)) &&
                            IsValidTime(ArgField(args, 3), ArgField(args, 4), ArgField(args, 5)));
  return true;
}

bool F_date_valid_date(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultBool(result, IsValidDate(ArgField(args, 0), ArgField(args, 1), ArgField(args, 2)));
  return true;
}

bool F_date_valid_time(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultBool(result, IsValidTime(ArgField(args, 0), ArgField(args, 1), ArgField(args, 2)));
  return true;
}

// ---- shifting ----

bool F_date_inc_year(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The multiply happens in 64 bits: an amount of 200000000 years is 2400000000 months, past the
  // int32 range.
  SetResultReal(result, IncrementMonths(ArgReal(args, 0), int64_t(ArgInt(args, 1)) * 12));
  return true;
}

bool F_date_inc_month(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, IncrementMonths(ArgReal(args, 0), ArgInt(args, 1)));
  return true;
}

bool F_date_inc_week(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // A week is seven whole days, added directly to the real.
  SetResultReal(result, ArgReal(args, 0) + 7.0 * double(ArgInt(args, 1)));
  return true;
}

bool F_date_inc_day(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // One day is one whole unit.
  SetResultReal(result, ArgReal(args, 0) + double(ArgInt(args, 1)));
  return true;
}

// date * units + amount, back in days: hours, minutes or seconds.
template <int kUnitsPerDay>
bool F_date_inc_units(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // For example, date 1.5 plus 6 hours gives (1.5 × 24 + 6) / 24 = 42 / 24 = 1.75.
  SetResultReal(result, (ArgReal(args, 0) * kUnitsPerDay + double(ArgInt64(args, 1))) / kUnitsPerDay);
  return true;
}

// ---- taking apart ----

// One field of the value taken apart.
template <int32_t (*Field)(const RDateParts&)>
bool F_date_get(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Instantiated once per extractor below, each one taking a single field from the decoded parts.
  SetResultReal(result, double(Field(PartsOf(args, 0))));
  return true;
}

int32_t YearOf(const RDateParts& p) { return p.year; }
int32_t MonthOf(const RDateParts& p) { return p.month; }
int32_t DayOf(const RDateParts& p) { return p.day; }
int32_t HourOf(const RDateParts& p) { return p.hour; }
int32_t MinuteOf(const RDateParts& p) { return p.minute; }
int32_t SecondOf(const RDateParts& p) { return p.second; }
int32_t WeekdayOf(const RDateParts& p) { return p.weekday + 1; }  // 1 Sunday to 7 Saturday
int32_t DayOfYearOf(const RDateParts& p) { return p.day_of_year; }
// The day of year starts at 1, so 3:00 on 2 January gives 1 × 24 + 3 = 27.
int32_t HourOfYearOf(const RDateParts& p) { return (p.day_of_year - 1) * 24 + p.hour; }
int32_t MinuteOfYearOf(const RDateParts& p) { return HourOfYearOf(p) * 60 + p.minute; }
// Even a leap year's last second, 366 × 86400 − 1, fits in int32.
int32_t SecondOfYearOf(const RDateParts& p) { return MinuteOfYearOf(p) * 60 + p.second; }
int32_t DaysInMonthOf(const RDateParts& p) { return DaysInMonth(p.year, p.month); }
// Answers a count of days, not a flag; LeapYearOf gives the flag.
int32_t DaysInYearOf(const RDateParts& p) { return IsLeapYear(p.year) ? 366 : 365; }
int32_t LeapYearOf(const RDateParts& p) { return IsLeapYear(p.year) ? 1 : 0; }

// ---- spans and comparisons ----

double DistanceInDays(const RValue* args) { return std::fabs(ArgReal(args, 0) - ArgReal(args, 1)); }

// The distance in days divided by the days of a longer unit, given as a
// fraction (every one of them is exact as a double).
template <int kDays, int kPerUnits = 1>
bool F_date_span_of(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The year divisor is 36525/100 = 365.25 and the month divisor 304375/10000 = 30.4375. So 730.5
  // days apart is a year span of exactly 2.
  constexpr double kDaysPerUnit = double(kDays) / double(kPerUnits);
  SetResultReal(result, DistanceInDays(args) / kDaysPerUnit);
  return true;
}

// The distance in days times the shorter units of a day.
template <int kUnitsPerDay>
bool F_date_span_in(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // For example, 0.5 days apart is a minute span of 720.
  SetResultReal(result, DistanceInDays(args) * double(kUnitsPerDay));
  return true;
}

bool F_date_compare_datetime(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // The answer comes from CompareWithinMillisecond, not from comparing the two reals exactly.
  SetResultReal(result, CompareWithinMillisecond(ArgReal(args, 0), ArgReal(args, 1)));
  return true;
}

bool F_date_compare_date(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const double a = DateOf(ArgReal(args, 0)), b = DateOf(ArgReal(args, 1));
  // The date parts are compared exactly, answering -1, 0 or 1.
  SetResultReal(result, a == b ? 0.0 : a < b ? -1.0 : 1.0);
  return true;
}

bool F_date_compare_time(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  // Only the time parts are compared, so the same hour on different days compares equal.
  SetResultReal(result, CompareWithinMillisecond(TimeOf(ArgReal(args, 0)), TimeOf(ArgReal(args, 1))));
  return true;
}

bool F_date_date_of(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, DateOf(ArgReal(args, 0)));
  return true;
}

bool F_date_time_of(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultReal(result, TimeOf(ArgReal(args, 0)));
  return true;
}

// ---- text ----

bool F_date_datetime_string(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const RDateParts p = PartsOf(args, 0);
  std::string text = platform::FormatUserShortDate(FieldsOf(p));
  // The time is appended only when it is not midnight, so a value made by date_create_date prints
  // as a date alone.
  if (p.hour != 0 || p.minute != 0 || p.second != 0) text += " " + platform::FormatUserLongTime(FieldsOf(p));
  SetResultString(result, std::move(text));
  return true;
}

bool F_date_date_string(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultString(result, platform::FormatUserShortDate(FieldsOf(PartsOf(args, 0))));
  return true;
}

bool F_date_time_string(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  SetResultString(result, platform::FormatUserLongTime(FieldsOf(PartsOf(args, 0))));
  return true;
}

bool F_date_is_today(CInstance*, CInstance*, int, RValue* args, RValue& result) {
  const double today = CurrentDate(), date = ArgReal(args, 0);
  // The range is half-open: with today at 100, the value 100.99 counts as today and 101 does not.
  SetResultBool(result, today <= date && date < today + 1);
  return true;
}

// Each row is the script name, its handler, the argument count and the argument names. The
// date_get_week row uses IsoWeekOfYear directly rather than a local extractor.
constexpr RFunctionRow kRows[] = {
    {"date_current_datetime", F_date_current_datetime, 0, ""},
    {"date_current_date", F_date_current_date, 0, ""},
    {"date_current_time", F_date_current_time, 0, ""},
    {"date_create_datetime", F_date_create_datetime, 6, "year, month, day, hour, minute, second"},
    {"date_create_date", F_date_create_date, 3, "year, month, day"},
    {"date_create_time", F_date_create_time, 3, "hour, minute, second"},
    {"date_valid_datetime", F_date_valid_datetime, 6, "year, month, day, hour, minute, second"},
    {"date_valid_date", F_date_valid_date, 3, "year, month, day"},
    {"date_valid_time", F_date_valid_time, 3, "hour, minute, second"},
    {"date_inc_year", F_date_inc_year, 2, "date, amount"},
    {"date_inc_month", F_date_inc_month, 2, "date, amount"},
    {"date_inc_week", F_date_inc_week, 2, "date, amount"},
    {"date_inc_day", F_date_inc_day, 2, "date, amount"},
    {"date_inc_hour", F_date_inc_units<24>, 2, "date, amount"},
    {"date_inc_minute", F_date_inc_units<1440>, 2, "date, amount"},
    {"date_inc_second", F_date_inc_units<86400>, 2, "date, amount"},
    {"date_get_year", F_date_get<YearOf>, 1, "date"},
    {"date_get_month", F_date_get<MonthOf>, 1, "date"},
    {"date_get_week", F_date_get<IsoWeekOfYear>, 1, "date"},
    {"date_get_day", F_date_get<DayOf>, 1, "date"},
    {"date_get_hour", F_date_get<HourOf>, 1, "date"},
    {"date_get_minute", F_date_get<MinuteOf>, 1, "date"},
    {"date_get_second", F_date_get<SecondOf>, 1, "date"},
    {"date_get_weekday", F_date_get<WeekdayOf>, 1, "date"},
    {"date_get_day_of_year", F_date_get<DayOfYearOf>, 1, "date"},
    {"date_get_hour_of_year", F_date_get<HourOfYearOf>, 1, "date"},
    {"date_get_minute_of_year", F_date_get<MinuteOfYearOf>, 1, "date"},
    {"date_get_second_of_year", F_date_get<SecondOfYearOf>, 1, "date"},
    {"date_year_span", F_date_span_of<36525, 100>, 2, "date1, date2"},
    {"date_month_span", F_date_span_of<304375, 10000>, 2, "date1, date2"},
    {"date_week_span", F_date_span_of<7>, 2, "date1, date2"},
    {"date_day_span", F_date_span_of<1>, 2, "date1, date2"},
    {"date_hour_span", F_date_span_in<24>, 2, "date1, date2"},
    {"date_minute_span", F_date_span_in<1440>, 2, "date1, date2"},
    {"date_second_span", F_date_span_in<86400>, 2, "date1, date2"},
    {"date_compare_datetime", F_date_compare_datetime, 2, "date1, date2"},
    {"date_compare_date", F_date_compare_date, 2, "date1, date2"},
    {"date_compare_time", F_date_compare_time, 2, "date1, date2"},
    {"date_date_of", F_date_date_of, 1, "date"},
    {"date_time_of", F_date_time_of, 1, "date"},
    {"date_datetime_string", F_date_datetime_string, 1, "date"},
    {"date_date_string", F_date_date_string, 1, "date"},
    {"date_time_string", F_date_time_string, 1, "date"},
    {"date_days_in_month", F_date_get<DaysInMonthOf>, 1, "date"},
    {"date_days_in_year", F_date_get<DaysInYearOf>, 1, "date"},
    {"date_leap_year", F_date_get<LeapYearOf>, 1, "date"},
    {"date_is_today", F_date_is_today, 1, "date"},
};
// Fixes the table length at compile time, so changing the rows means changing this count.
static_assert(std::size(kRows) == 47);

}  // namespace

// The table has static storage, so the span stays valid for as long as the program runs.
std::span<const RFunctionRow> DateRows() { return kRows; }
