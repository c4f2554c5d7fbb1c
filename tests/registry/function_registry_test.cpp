// The registry against the table of every built-in name: each registered
// family must hold its names in its order with its argument counts, and the
// families must follow each other in the fixed order.
#include <fstream>
#include <sstream>

#include "tests/support/fixtures/registry_support.h"
#include "functions/function_families.h"
#include "script/function_registry.h"

namespace {

struct BuiltinName {
  std::string family;
  int order = 0;
  std::string name;
  int count = 0;
};

std::vector<BuiltinName> ReadBuiltinNames() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/builtin_names.tsv");
  std::vector<BuiltinName> names;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    BuiltinName entry;
    std::string order, count;
    std::getline(fields, entry.family, '\t');
    std::getline(fields, order, '\t');
    std::getline(fields, entry.name, '\t');
    std::getline(fields, count, '\t');
    entry.order = std::stoi(order);
    entry.count = std::stoi(count);
    names.push_back(entry);
  }
  return names;
}

TEST(FunctionRegistry, RegisteredFamiliesMatchTheNameTableInOrder) {
  std::vector<BuiltinName> table = ReadBuiltinNames();
  ASSERT_EQ(table.size(), 1252u);
  RegisterAllFunctions();
  const int32_t before = FunctionCount();
  RegisterAllFunctions();
  EXPECT_EQ(FunctionCount(), before) << "a second call registers nothing";
  // Other tests in this process may have registered names of their own
  // before the families; the families fill one span of ids all the same,
  // from the table's first name to its last.
  int32_t first = -1, last = -1;
  ASSERT_TRUE(FindFunction(table.front().name, first));
  ASSERT_TRUE(FindFunction(table.back().name, last));
  const int32_t registered = last + 1;

  // Walk the families in the table's order; a family counts as registered when
  // the registry continues with its first name.
  int32_t id = first;
  std::vector<std::string> seen_families;
  size_t row = 0;
  while (row < table.size()) {
    size_t family_end = row;
    while (family_end < table.size() && table[family_end].family == table[row].family) ++family_end;
    const RBuiltinFunction* next = GetBuiltinFunction(id);
    if (next != nullptr && next->name == table[row].name) {
      seen_families.push_back(table[row].family);
      for (size_t r = row; r < family_end; ++r, ++id) {
        const RBuiltinFunction* entry = GetBuiltinFunction(id);
        ASSERT_NE(entry, nullptr) << table[r].family << " stops before " << table[r].name;
        EXPECT_EQ(entry->name, table[r].name) << table[r].family << " order " << table[r].order;
        EXPECT_EQ(entry->argument_count, table[r].count) << table[r].name;
        EXPECT_NE(entry->handler, nullptr) << table[r].name;
      }
    }
    row = family_end;
  }
  EXPECT_EQ(id, registered) << "names registered outside any known family, or a family out of order";
  EXPECT_NE(std::find(seen_families.begin(), seen_families.end(), "math"), seen_families.end());
}

TEST(FunctionRegistry, LookupsAndArgumentCounts) {
  RegisterAllFunctions();
  int32_t id = -1;
  ASSERT_TRUE(FindFunction("point_direction", id));
  EXPECT_EQ(FunctionArgCount(id), 4);
  ASSERT_TRUE(FindFunction("min", id));
  EXPECT_EQ(FunctionArgCount(id), -1);
  EXPECT_FALSE(FindFunction("Point_Direction", id)) << "names are case-sensitive";
  EXPECT_EQ(id, -1);
  EXPECT_FALSE(FindFunction("", id));

  EXPECT_EQ(FunctionArgCount(-1), -100);
  EXPECT_EQ(FunctionArgCount(FunctionCount()), -100);
  EXPECT_EQ(FunctionArgCount(kScriptFunctionIdBase), -1);
  EXPECT_EQ(FunctionArgCount(kScriptFunctionIdBase + 4000), -1);
  EXPECT_EQ(GetBuiltinFunction(-1), nullptr);
  EXPECT_EQ(GetBuiltinFunction(FunctionCount()), nullptr);
}

TEST(FunctionRegistry, LongNamesAreCutTo64Characters) {
  RegisterAllFunctions();
  std::string long_name = "registry_test_" + std::string(80, 'x');
  RegisterFunction(long_name, nullptr, 2);
  const RBuiltinFunction* entry = GetBuiltinFunction(FunctionCount() - 1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, long_name.substr(0, 64));
  int32_t id = -1;
  EXPECT_TRUE(FindFunction(long_name.substr(0, 64), id));
  EXPECT_EQ(id, FunctionCount() - 1);
}

}  // namespace
