// Date-time values and their calendar arithmetic, apart from the built-ins.
//
// A date-time value is a real: days since 30 December 1899 at 0:00, the
// integer part counting days and the fraction the time of day. Below 0 the
// integer part counts days backwards and the time of day is the absolute
// value of the fraction (-1.25 is 29 December 1899 at 6:00). Internally a
// value becomes a linear count of milliseconds since that midnight, on which
// the proleptic Gregorian calendar of <chrono> works.
//
// The calendar runs from 1 January 1 to 31 December 9999. Outside it nothing
// fails: a value taken apart is first clamped to the nearest end of that
// range, and month arithmetic stops at its first or last month.
#pragma once

#include <cstdint>

// A value taken apart, after rounding to the nearest millisecond.
struct RDateParts {
  int32_t year = 1899, month = 12, day = 30;
  int32_t hour = 0, minute = 0, second = 0, millisecond = 0;
  int32_t weekday = 0;      // 0 Sunday to 6 Saturday
  int32_t day_of_year = 1;  // 1 to 366
};

constexpr int64_t kMillisecondsPerDay = 86400000;

bool IsLeapYear(int32_t year);
// 28 to 31; 0 for a month outside 1 to 12.
int32_t DaysInMonth(int32_t year, int32_t month);
// Year 1 to 9999, month 1 to 12, day within the month.
bool IsValidDate(int32_t year, int32_t month, int32_t day);
// Below 24:00:00, or exactly 24:00:00.
bool IsValidTime(int32_t hour, int32_t minute, int32_t second);

// The value of a valid date and time. 24:00:00 is the midnight that ends the
// day, so it gives the next day at 0:00 (date_create_time(24, 0, 0) is 1).
double EncodeDateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                      int32_t millisecond = 0);

// Takes a value apart; NaN counts as 0 and values outside the calendar are
// clamped to its first or last millisecond.
RDateParts DecodeDateTime(double value);

// The ISO 8601 week (1 to 53) of a date: weeks start on Monday and week 1
// holds the year's first Thursday.
int32_t IsoWeekOfYear(const RDateParts& parts);

// The same day and time months later (earlier when negative); a day beyond
// the target month's end becomes its last day. The target month is clamped
// to January 1 .. December 9999, so the result always lies in the calendar.
// The time of day is kept exactly as the value holds it.
double IncrementMonths(double value, int64_t months);

// The integer part rounded toward 0, and what is left of the value.
double DateOf(double value);
double TimeOf(double value);

// -1, 0 or 1: 0 when a and b (in days) differ by less than a millisecond.
int32_t CompareWithinMillisecond(double a, double b);
