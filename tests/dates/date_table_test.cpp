// The date built-ins against a table computed apart from the runner (see
// tests/data/dates/README.md): building, validity, taking apart, ISO weeks,
// month and year shifts across month and year ends, spans and comparisons.
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "functions/function_date.h"
#include "tests/dates/builtin_rows.h"

namespace datestest {
namespace {

struct RTableRow {
  int line = 0;
  std::string text, name;
  std::vector<RValue> args;
  double expected = 0;
};

std::vector<RTableRow> ReadTable() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/dates/date_table.txt");
  std::vector<RTableRow> rows;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (text.empty() || text[0] == '#') continue;
    RTableRow row{line, text, "", {}, 0};
    std::istringstream words(text.substr(0, text.find('#')));
    words >> row.name;
    for (std::string word; words >> word && word != "=";) row.args.emplace_back(std::strtod(word.c_str(), nullptr));
    words >> row.expected;
    rows.push_back(std::move(row));
  }
  return rows;
}

TEST(DateTable, EveryRowMatchesTheOracle) {
  const std::vector<RTableRow> rows = ReadTable();
  ASSERT_GT(rows.size(), 1000u) << "the table is missing";
  int checked = 0;
  for (const RTableRow& row : rows) {
    const RValue result = CallBuiltin(DateRows(), row.name, row.args);
    ASSERT_TRUE(result.IsReal()) << row.text;
    // Results in days agree to far below a millisecond; counts exactly.
    const double tolerance = std::max(1e-9, std::fabs(row.expected) * 1e-15);
    EXPECT_NEAR(result.real, row.expected, tolerance) << "line " << row.line << ": " << row.text;
    ++checked;
  }
  EXPECT_EQ(checked, int(rows.size()));
}

// Every built-in that computes on values alone has rows in the table.
TEST(DateTable, CoversEveryComputingBuiltin) {
  std::set<std::string> named;
  for (const RTableRow& row : ReadTable()) named.insert(row.name);
  for (const RFunctionRow& row : DateRows()) {
    const std::string name = row.name;
    const bool uses_clock_or_locale = name.find("current") != std::string::npos ||
                                      name.find("string") != std::string::npos || name == "date_is_today";
    EXPECT_EQ(named.count(name), uses_clock_or_locale ? 0u : 1u) << name;
  }
}

}  // namespace
}  // namespace datestest
