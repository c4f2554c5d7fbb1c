// The constant table, the user constants section and name resolution.
#include "platform/desktop/message_box.h"
#include "tests/support/fixtures/registry_support.h"
#include "script/constants.h"
#include "script/user_constants.h"
#include "tests/support/section_writers.h"

namespace {

// Each test starts with this cleared in SetUp, so a check such as size() == 1 counts only the
// messages sent by the current test.
std::vector<std::string> messages;
void RecordMessage(const std::string& text) { messages.push_back(text); }

// SetUp puts the builtin table back and sends messages into the recorder. TearDown puts the table
// back again and detaches the sink, so constants a test added and the pointer into this file's
// vector do not reach later tests.
class Constants : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallGameScriptHost();
    ResetConstantsToBuiltin();
    messages.clear();
    SetMessageSink(RecordMessage);
  }
  void TearDown() override {
    ResetConstantsToBuiltin();
    SetMessageSink(nullptr);
  }
};

// A name that does not resolve fails the test with the name attached, and the value's real part is
// still returned. String constants are read through ResolveIdentifier directly, as the later tests
// do.
double Resolved(const std::string& name) {
  RValue value;
  EXPECT_TRUE(ResolveIdentifier(name, value)) << name;
  return value.real;
}

TEST_F(Constants, BuiltinTableHoldsThe289InOrder) {
  EXPECT_EQ(ConstantCount(), kBuiltinConstantCount);
  const std::pair<const char*, double> samples[] = {
      {"self", -1},      {"local", -7},         {"pi", 3.141592653589793}, {"c_orange", 0x40A0FF},
      {"c_red", 0xFF},   {"c_silver", 0xC0C0C0}, {"vk_f12", 123},          {"vk_numpad9", 105},
      {"vk_ralt", 165},  {"ev_user15", 25},     {"ev_joystick2_button8", 43}, {"cr_arrrow", -2},
      {"cr_size_all", -22}, {"fa_archive", 32}, {"ef_snow", 11},           {"ps_change_motion", 2},
  };
  // Doubles are compared exactly, which holds here because each sample is an integer or the exact
  // value written in the table.
  for (const auto& [name, value] : samples) EXPECT_EQ(Resolved(name), value) << name;
  RValue value;
  // A miss returns false and leaves the value as the real 0. The C_RED check shows that lookup
  // does not fold case.
  EXPECT_FALSE(ResolveIdentifier("no_such_name", value));
  EXPECT_TRUE(value.IsReal());
  EXPECT_EQ(value.real, 0);
  EXPECT_FALSE(ResolveIdentifier("C_RED", value)) << "names are case-sensitive";
}

TEST_F(Constants, LaterDefinitionsWinAndStringsStayStrings) {
  // Redefining a builtin replaces its value: 65280 is 0xFF00, where the builtin c_red is 0xFF. The
  // reset below brings back 0xFF.
  AddConstant("c_red", RValue(65280.0));
  EXPECT_EQ(Resolved("c_red"), 65280);
  AddConstant("greeting", RValue("hello"));
  RValue value;
  ASSERT_TRUE(ResolveIdentifier("greeting", value));
  EXPECT_TRUE(value.IsString());
  EXPECT_EQ(value.Str(), "hello");
  ResetConstantsToBuiltin();
  EXPECT_EQ(Resolved("c_red"), 0xFF);
}

TEST_F(Constants, IdentifierRules) {
  for (const char* good : {"a", "_", "_x1", "MAX_SPEED", "z9"}) EXPECT_TRUE(IsValidIdentifier(good)) << good;
  for (const char* bad : {"", "2fast", "a-b", "a b", "\xE9t\xE9", "a.b"}) EXPECT_FALSE(IsValidIdentifier(bad)) << bad;
}

TEST_F(Constants, InvalidNameIsRefusedWithItsMessage) {
  // The expected message has two spaces before "is", exactly as it is produced. A refused name
  // adds nothing, so the count stays at the builtin total.
  EXPECT_FALSE(DefineConstant("2fast", "1"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Constant name 2fast  is not valid.");
  EXPECT_EQ(ConstantCount(), kBuiltinConstantCount);
}

TEST_F(Constants, SectionReadsInOrderAndRejectsBadData) {
  CStream s;
  // Loading only stores the name and value pairs. DefineUserConstants turns them into constants,
  // and that is where " B " is trimmed.
  WriteConstantsSection(s, {{"A", "1"}, {" B ", "2"}});
  s.SetPosition(0);
  EXPECT_TRUE(LoadConstants(s));
  ASSERT_TRUE(DefineUserConstants());
  RValue value;
  EXPECT_TRUE(FindConstant("A", value));
  EXPECT_TRUE(FindConstant("B", value)) << "the name is trimmed";
  ResetConstantsToBuiltin();

  CStream wrong_version;
  wrong_version.WriteInteger(700);
  wrong_version.WriteInteger(0);
  wrong_version.SetPosition(0);
  EXPECT_FALSE(LoadConstants(wrong_version));
  // After a refused load there is nothing to define, so defining succeeds and adds no constant.
  EXPECT_TRUE(DefineUserConstants());
  EXPECT_FALSE(FindConstant("A", value)) << "a refused section leaves no constant";

  // A count far beyond the bytes present fails before anything is allocated.
  CStream huge;
  // The first integer is 800 here, not the refused 700, so the refusal comes from the oversized
  // count.
  huge.WriteInteger(800);
  huge.WriteInteger(0x7FFFFFFF);
  huge.SetPosition(0);
  EXPECT_FALSE(LoadConstants(huge));

  CStream truncated;
  WriteConstantsSection(truncated, {{"A", "1"}});
  // Cutting the last byte makes the read run out partway through an entry. That shows up as an
  // EStreamError exception, not a false return like the version and count checks.
  truncated.Bytes().resize(truncated.Size() - 1);
  truncated.SetPosition(0);
  EXPECT_THROW(LoadConstants(truncated), EStreamError);
}

}  // namespace

namespace {

// Values are expressions evaluated in section order. MAX is LIMIT * 2 = 8 because LIMIT is already
// defined, c_red becomes 255 * 256 = 65280, and NAME joins strings into "abc".
TEST_F(Constants, UserConstantsAreExpressionsDefinedInOrder) {
  CStream s;
  WriteConstantsSection(s, {{"LIMIT", "4"}, {" MAX ", "LIMIT * 2"}, {"c_red", "255 * 256"}, {"NAME", "\"ab\" + \"c\""}});
  s.SetPosition(0);
  ASSERT_TRUE(LoadConstants(s));
  // If defining fails, the first recorded message is printed with the failure to show why.
  ASSERT_TRUE(DefineUserConstants()) << (messages.empty() ? "" : messages[0]);
  EXPECT_EQ(Resolved("MAX"), 8) << "the name is trimmed";
  EXPECT_EQ(Resolved("c_red"), 65280);
  RValue name;
  ASSERT_TRUE(ResolveIdentifier("NAME", name));
  EXPECT_EQ(name.Str(), "abc");
}

TEST_F(Constants, AValueUsingALaterConstantFailsAndStopsTheDefinitions) {
  CStream s;
  // MAX refers to LIMIT, which comes later in the section, so evaluating MAX fails. Definition
  // stops there, and LIMIT is never made.
  WriteConstantsSection(s, {{"MAX", "LIMIT * 2"}, {"LIMIT", "4"}});
  s.SetPosition(0);
  ASSERT_TRUE(LoadConstants(s));
  EXPECT_FALSE(DefineUserConstants());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Value for constant MAX  is not valid.");
  RValue value;
  EXPECT_FALSE(ResolveIdentifier("LIMIT", value)) << "constants after the failing one are not defined";
}

}  // namespace

#include "script/script.h"
#include "script/script_table.h"

namespace {

TEST_F(Constants, ResourceNamesWinOverConstants) {
  auto script = std::make_shared<CScript>();
  CStream s;
  // The first entry is an absent slot, so "ball" is the script at index 1. That is why the name
  // resolves to 1 below, not to the constant 42, until FreeScripts removes the script.
  WriteScriptsSection(s, {WEntry<CScript>{false, "", nullptr}, WEntry<CScript>{true, "ball", script}});
  s.SetPosition(0);
  ASSERT_TRUE(LoadScripts(s));
  AddConstant("ball", RValue(42.0));
  EXPECT_EQ(Resolved("ball"), 1);
  FreeScripts();
  EXPECT_EQ(Resolved("ball"), 42);
}

}  // namespace
