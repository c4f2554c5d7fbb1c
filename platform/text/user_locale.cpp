/*
 * Reads the user's decimal separator and date and time formats through locale_t objects of their
 * own, so the process locale is never switched. The separator is read once and cached until
 * SetUserDecimalSeparator replaces it. The LC_TIME locale is opened on first use and kept open,
 * and each format call asks it for D_FMT or T_FMT unless a test format was set. Every result is
 * turned from UTF-8 into single Windows-1252 bytes.
 */
#include "platform/text/user_locale.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include "platform/text/cp1252.h"

namespace platform {
namespace {

struct LocaleCache {
  bool read = false;
  std::string separator = ".";
};

LocaleCache& Cache() {
  static LocaleCache cache;
  return cache;
}

// Opens only the numeric category ("" takes it from the environment); "." stands in for an
// unopenable locale or an empty radix, and a radix with no Windows-1252 byte comes back as "?".
std::string ReadSeparator(const std::string& name) {
  locale_t loc = newlocale(LC_NUMERIC_MASK, name.c_str(), locale_t(0));
  if (loc == locale_t(0)) return ".";
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  // Game texts are single bytes in Windows-1252.
  std::string separator = (radix != nullptr && *radix != '\0') ? Utf8ToCp1252(radix) : ".";
  // Freed only after the conversion, because radix points into the locale's own storage.
  freelocale(loc);
  return separator;
}

// The time locale opened once; its formats are read from it on each use
// unless a test has put its own in place.
struct TimeLocale {
  bool opened = false;
  locale_t locale = locale_t(0);
  std::string short_date, long_time;  // test formats, "" for the locale's
};

// The environment's LC_TIME first, then "C"; opened is set even when both fail, so there is no
// retry and FormatFields returns "".
TimeLocale& Time() {
  static TimeLocale time;
  if (!time.opened) {
    time.locale = newlocale(LC_TIME_MASK, "", locale_t(0));
    if (time.locale == locale_t(0)) time.locale = newlocale(LC_TIME_MASK, "C", locale_t(0));
    time.opened = true;
  }
  return time;
}

std::string FormatFields(const RCalendarFields& fields, const std::string& own_format, nl_item locale_format) {
  TimeLocale& time = Time();
  if (time.locale == locale_t(0)) return "";
  const char* format = own_format.empty() ? nl_langinfo_l(locale_format, time.locale) : own_format.c_str();
  if (format == nullptr || *format == '\0') return "";
  // The fields go straight into tm with no normalising: year 2024 and month 3 become tm_year 124
  // and tm_mon 2, and %a and %j read weekday and day_of_year as given.
  tm t{};
  t.tm_year = fields.year - 1900;
  t.tm_mon = fields.month - 1;
  t.tm_mday = fields.day;
  t.tm_hour = fields.hour;
  t.tm_min = fields.minute;
  t.tm_sec = fields.second;
  t.tm_wday = fields.weekday;
  t.tm_yday = fields.day_of_year - 1;
  t.tm_isdst = -1;
  char text[256];
  // strftime_l returns 0 when the text needs more than 256 bytes, so such a format yields "".
  const size_t length = strftime_l(text, sizeof text, format, &t, time.locale);
  return Utf8ToCp1252(std::string(text, length));
}

}  // namespace

std::string FormatUserShortDate(const RCalendarFields& fields) {
  return FormatFields(fields, Time().short_date, D_FMT);
}

std::string FormatUserLongTime(const RCalendarFields& fields) {
  return FormatFields(fields, Time().long_time, T_FMT);
}

void SetUserDateFormats(const std::string& short_date, const std::string& long_time) {
  Time().short_date = short_date;
  Time().long_time = long_time;
}

std::string UserDecimalSeparator() {
  LocaleCache& cache = Cache();
  if (!cache.read) {
    cache.separator = ReadSeparator("");
    cache.read = true;
  }
  return cache.separator;
}

void SetUserDecimalSeparator(const std::string& separator) {
  Cache().separator = separator;
  // An empty separator clears read, so the next UserDecimalSeparator call opens the locale again.
  Cache().read = !separator.empty();
}

}  // namespace platform
