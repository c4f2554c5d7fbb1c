// The language reaches the game only through its host: the instance record
// it reads variables from sits at the instance's own address, targets find
// the instances the host reports, and no language file includes a header of
// the game or of a layer above it.
#include <filesystem>
#include <fstream>
#include <regex>

#include "core/variables/script_host.h"
#include "script/script_host.h"
#include "tests/support/fixtures/lang_fixture.h"

namespace langtest {
namespace {

class HostTest : public LangTest {
 protected:
  void TearDown() override {
    InstallGameScriptHost();
    LangTest::TearDown();
  }
};

TEST_F(HostTest, TheInstanceRecordSitsAtTheInstanceAddress) {
  CScriptInstance* record = self_;
  EXPECT_EQ(static_cast<void*>(record), static_cast<void*>(self_));
  EXPECT_EQ(ScriptRecordOf(self_), record);
  EXPECT_EQ(ScriptRecordOf(self_)->id, 100001);
  Exec("v = 3;");
  RValue v;
  EXPECT_TRUE(VariablesOf(self_).GetValue(GetUserVariableId("v"), 0, v));
  EXPECT_EQ(v.real, 3);
}

TEST_F(HostTest, TargetsSeeTheInstancesTheHostReports) {
  CInstance* second = AddInstance(0);
  Exec("v = 9;", second);
  const std::string loops = "n = 0; with (all) other.n += 1; with (0) other.n += 10;";
  // The game's room: both instances, and the second one's variable by id.
  Exec(loops);
  EXPECT_EQ(Real("n"), 22);
  Exec("m = (100002).v;");
  EXPECT_EQ(Real("m"), 9);
  // A host that reports no instances: the same room is there, but the
  // language finds nobody in it.
  RScriptHost nobody = ScriptHost();
  nobody.instance_count = [] { return int32_t(0); };
  nobody.instance_at = [](int32_t) -> CInstance* { return nullptr; };
  nobody.find_instance = [](int32_t) -> CInstance* { return nullptr; };
  nobody.find_sole_instance = [](int32_t, int32_t&, bool& shared) -> CInstance* { return shared = false, nullptr; };
  nobody.object_instance_count = [](int32_t) { return int32_t(0); };
  nobody.object_instance_at = [](int32_t, int32_t) -> CInstance* { return nullptr; };
  SetScriptHost(nobody);
  Exec(loops);
  EXPECT_EQ(Real("n"), 0);
  RRun by_id = Run("m = (100002).v;");
  EXPECT_FALSE(by_id.ok);
  EXPECT_EQ(by_id.message, "Unknown variable v");
}

TEST(ScriptLayer, IncludesNoHeaderOfTheGameOrAbove) {
  const auto script = std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path() / "script";
  const std::regex upward(R"(#\s*include\s*"(core|functions|runner)/)");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(script)) {
    std::ifstream in(entry.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
      EXPECT_FALSE(std::regex_search(line, upward)) << entry.path().filename() << ":" << n << ": " << line;
    ++files;
  }
  EXPECT_GT(files, 20);
}

}  // namespace
}  // namespace langtest
