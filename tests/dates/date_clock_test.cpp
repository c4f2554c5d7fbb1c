// The date built-ins that read the clock or the user's locale, run by the
// code runner in a process of its own with a fixed time zone and locale, and
// the behaviour chosen where the calendar itself has no answer.
#include <chrono>
#include <cmath>
#include <filesystem>

#include "functions/function_date.h"
#include "platform/text/user_locale.h"
#include "tests/dates/builtin_rows.h"
#include "tests/tools/tool_runs.h"

namespace datestest {
namespace {

class DateClock : public toolstest::ToolRun {
 protected:
  // The real the code returns, run with the extra environment.
  double RealOf(const std::string& code, const std::vector<std::string>& env) {
    const std::string line = LineOf(code, env);
    EXPECT_EQ(line.rfind("real ", 0), 0u) << line;
    return line.size() > 5 ? std::strtod(line.c_str() + 5, nullptr) : 0;
  }
  std::string LineOf(const std::string& code, const std::vector<std::string>& env) {
    Write("code.txt", code);
    const platform::RChildResult r = Run({RUN_CODE_EXE, PathOf("code.txt")}, env);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    return r.out.substr(0, r.out.find('\n'));
  }
};

// Now in UTC as a date-time value, from the test's own clock.
double UtcNowValue() {
  using namespace std::chrono;
  const sys_days epoch{year{1899} / 12 / 30};
  return duration<double, days::period>(system_clock::now() - epoch).count();
}

constexpr double kMinute = 1.0 / 1440;

TEST_F(DateClock, CurrentDateTimeIsInTheUsersZone) {
  struct RZone {
    const char* tz;
    std::vector<double> offsets_in_hours;  // one of these, summer time or not
  };
  std::vector<RZone> zones = {{"UTC0", {0}}, {"XST-5", {5}}, {"YST3", {-3}}};
  if (std::filesystem::exists("/usr/share/zoneinfo/America/New_York"))
    zones.push_back({"America/New_York", {-5, -4}});
  for (const RZone& zone : zones) {
    const double value = RealOf("return date_current_datetime();", {std::string("TZ=") + zone.tz});
    const double utc = UtcNowValue();
    bool matched = false;
    for (double hours : zone.offsets_in_hours) matched = matched || std::fabs(value - (utc + hours / 24)) < kMinute;
    EXPECT_TRUE(matched) << zone.tz << ": " << value << " against UTC " << utc;
  }
}

TEST_F(DateClock, TodayAndTheTimeOfDayAgreeWithNow) {
  const std::vector<std::string> env = {"TZ=XST-5"};
  EXPECT_EQ(LineOf("return date_is_today(date_current_datetime()) + 10 * date_is_today(date_current_date() + 1)"
                   " + 100 * date_is_today(date_current_date() - 0.0001);",
                   env),
            "real 1");
  const double parts = RealOf("return date_current_date() + date_current_time() - date_current_datetime();", env);
  EXPECT_LT(std::fabs(parts), kMinute);
  EXPECT_EQ(RealOf("return date_current_date() - floor(date_current_date());", env), 0);
}

TEST_F(DateClock, StringsFollowTheLocalesFormats) {
  const std::vector<std::string> c_locale = {"LC_ALL=C", "TZ=UTC0"};
  const struct {
    const char* code;
    const char* line;
  } cases[] = {
      {"return date_datetime_string(date_create_datetime(2010, 1, 1, 13, 5, 9));", R"(string "01/01/10 13:05:09")"},
      {"return date_datetime_string(date_create_date(2010, 1, 1));", R"(string "01/01/10")"},  // midnight: date only
      {"return date_date_string(date_create_datetime(1999, 12, 31, 23, 59, 59));", R"(string "12/31/99")"},
      {"return date_time_string(date_create_time(7, 8, 9));", R"(string "07:08:09")"},
  };
  for (const auto& c : cases) EXPECT_EQ(LineOf(c.code, c_locale), c.line) << c.code;
}

TEST(DateText, OtherFormatsStandForTheUsersSettings) {
  platform::SetUserDateFormats("%d.%m.%Y", "%H.%M.%S");
  const double value = CallBuiltin(DateRows(), "date_create_datetime", {2008.0, 2.0, 29.0, 0.0, 0.0, 1.0}).real;
  EXPECT_EQ(CallBuiltin(DateRows(), "date_datetime_string", {value}).Str(), "29.02.2008 00.00.01");
  EXPECT_EQ(CallBuiltin(DateRows(), "date_date_string", {-1.25}).Str(), "29.12.1899");
  EXPECT_EQ(CallBuiltin(DateRows(), "date_time_string", {-1.25}).Str(), "06.00.00");
  // Outside the calendar the text is that of its nearest end.
  EXPECT_EQ(CallBuiltin(DateRows(), "date_datetime_string", {1e300}).Str(), "31.12.9999 23.59.59");
  platform::SetUserDateFormats("", "");
}

// 24:00:00 passes the validity test and encodes as the midnight that ends
// the day; month shifts past the calendar stop at its first or last month;
// values that are no dates at all are taken apart without a fault.
TEST(DateEdges, ResultsWhereTheCalendarEnds) {
  auto call = [](const std::string& name, std::initializer_list<double> args) {
    return CallBuiltin(DateRows(), name, std::vector<RValue>(args.begin(), args.end())).real;
  };
  EXPECT_EQ(call("date_valid_time", {24, 0, 0}), 1);
  EXPECT_EQ(call("date_create_time", {24, 0, 0}), 1.0);
  const double end_of_time = call("date_create_datetime", {9999, 12, 31, 24, 0, 0});
  EXPECT_EQ(end_of_time, 2958466.0);
  EXPECT_EQ(call("date_get_year", {end_of_time}), 9999);  // clamped back into the calendar
  EXPECT_EQ(call("date_get_second", {end_of_time}), 59);
  const double last = call("date_create_datetime", {9999, 12, 31, 12, 0, 0});
  EXPECT_EQ(call("date_inc_year", {last, 1}), last);
  EXPECT_EQ(call("date_inc_month", {call("date_create_date", {1, 3, 31}), -3}), call("date_create_date", {1, 1, 31}));
  for (double odd : {double(NAN), double(INFINITY), -double(INFINITY), 1e308, -1e308}) {
    EXPECT_GE(call("date_get_year", {odd}), 1) << odd;
    EXPECT_LE(call("date_get_week", {odd}), 53) << odd;
    const double shifted = call("date_inc_month", {odd, 1});
    EXPECT_TRUE(std::isfinite(shifted)) << odd;
  }
}

}  // namespace
}  // namespace datestest
