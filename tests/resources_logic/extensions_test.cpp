/*
 * Checks that the extension-packages section loads back after being written by the test writers.
 * DLL and other files are placed under the temporary folder, function records are tidied, and
 * script files are split at their #define lines. Names that would leave the package folder are
 * refused. The game-information and library-init-code sections are also round-tripped. The fixture
 * routes every message box into the shared messages vector and clears the loaded packages after
 * each test, so each test reads only its own package at index 0.
 */
#include <gtest/gtest.h>

#include "platform/desktop/message_box.h"
#include "core/loading/temp_folder.h"
#include "core/loop/game_information_window.h"
#include "platform/files/file_ops.h"
#include "core/events/action_executor.h"
#include "core/loop/run_state.h"
#include "core/resources/extension.h"
#include "core/resources/extension_table.h"
#include "tests/support/fixtures/logic_fixtures.h"

namespace {

// Shared by every test in this file; the fixture empties it before each extension test, but the
// two plain TESTs at the end never install the sink.
std::vector<std::string> messages;
void RecordMessage(const std::string& text) { messages.push_back(text); }

// Takes the string's length rather than stopping at a zero byte, so callers that build the string
// with an explicit length keep embedded NULs.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Grows the file's function list by one and fills in the new last slot, so functions take indices
// 0, 1, 2... in call order while their ids can be anything.
CExtensionFunction* AddFunction(CExtensionFile& file, const std::string& name, const std::string& external,
                                int32_t id, int32_t argc) {
  file.SetFunctionCount(file.FunctionCount() + 1);
  CExtensionFunction* f = file.GetFunction(file.FunctionCount() - 1);
  f->name = name;
  f->external_name = external;
  f->id = id;
  f->argument_count = argc;
  return f;
}

class ExtensionSection : public ::testing::Test {
 protected:
  // One temporary folder serves the whole suite; extension files written during loading land under
  // it and are removed with it after the last test.
  static void SetUpTestSuite() { CreateTempFolder(); }
  static void TearDownTestSuite() { RemoveTempFolder(); }
  void SetUp() override {
    messages.clear();
    SetMessageSink(RecordMessage);
  }
  void TearDown() override {
    SetMessageSink(nullptr);
    ClearExtensionPackages();
  }

  static std::shared_ptr<CExtensionPackage> Package(const std::string& folder) {
    auto p = std::make_shared<CExtensionPackage>();
    p->name = "Tools";
    p->folder_name = folder;
    return p;
  }

  // Succeeds only when the loader accepts the data and consumes every byte, so a loader that reads
  // too few fields also fails here.
  static bool Load(const std::vector<std::shared_ptr<CExtensionPackage>>& packages) {
    CStream s = Written([&](CStream& w) { WriteExtensionPackagesSection(w, packages); });
    return LoadExtensionPackages(s) && s.Remaining() == 0;
  }
};

TEST_F(ExtensionSection, FilesAreWrittenIntoThePackageFolderAndFunctionsTidied) {
  auto p = Package("pk");
  p->SetFileCount(3);
  CExtensionFile& dll = *p->GetFile(0);
  dll.file_name = "x.dll";
  dll.kind = kExtensionFileDll;
  dll.initialization_function = "x_init";
  // The length 11 is passed so the zero byte after "MZ" stays in the data that must reach the disk
  // unchanged.
  dll.data = Bytes(std::string("MZ\0\1\2binary", 11));
  // The padded name and the empty external name check tidying: after loading, the name is trimmed
  // to "x_add" and the empty external name takes that trimmed name.
  CExtensionFunction* f = AddFunction(dll, "  x_add ", "", 4, 7);
  f->argument_types.fill(kExtensionTypeString);
  f->call_convention = kExtensionCdecl;
  f->result_type = 9;  // outside 1..2 reads as real
  // Only two arguments, below the all-real limit, so the string type on argument 0 survives
  // loading.
  AddFunction(dll, "x_name", "XName", 2, 2)->argument_types[0] = kExtensionTypeString;
  // The boundary of the all-real rule: five arguments are reset, four keep their types.
  AddFunction(dll, "x_five", "", 6, 5)->argument_types.fill(kExtensionTypeString);
  AddFunction(dll, "x_four", "", 7, 4)->argument_types.fill(kExtensionTypeString);
  dll.SetConstantCount(1);
  dll.GetConstant(0)->name = "X_MAX";
  dll.GetConstant(0)->value = "10";
  // A no-data file has no bytes to write; the check further down confirms that no file of this
  // name is created.
  p->GetFile(1)->file_name = "nodata.txt";
  p->GetFile(1)->kind = kExtensionFileNoData;
  p->GetFile(2)->file_name = "readme.txt";
  p->GetFile(2)->kind = kExtensionFileOther;
  p->GetFile(2)->data = Bytes("hello");
  ASSERT_TRUE(Load({p}));
  // A well-formed package must load without producing any message.
  EXPECT_TRUE(messages.empty());

  std::vector<uint8_t> written;
  // Each file with data is written to <temp folder>/<folder_name>/<file_name>.
  ASSERT_TRUE(platform::ReadWholeFile(GetTempFolder() + "/pk/x.dll", written));
  EXPECT_EQ(written, dll.data);
  ASSERT_TRUE(platform::ReadWholeFile(GetTempFolder() + "/pk/readme.txt", written));
  EXPECT_EQ(written, Bytes("hello"));
  EXPECT_FALSE(platform::PathExists(GetTempFolder() + "/pk/nodata.txt"));

  const CExtensionPackage* r = GetExtensionPackage(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->name, "Tools");
  EXPECT_EQ(r->GetFile(0)->initialization_function, "x_init");
  const CExtensionFunction* add = r->GetFile(0)->GetFunction(0);
  EXPECT_EQ(add->name, "x_add");
  EXPECT_EQ(add->external_name, "x_add");
  EXPECT_EQ(add->GetArgumentType(0), kExtensionTypeReal);  // 5 or more arguments: all real
  EXPECT_EQ(add->result_type, kExtensionTypeReal);
  EXPECT_EQ(add->call_convention, kExtensionCdecl);
  const CExtensionFunction* nm = r->GetFile(0)->GetFunction(1);
  EXPECT_EQ(nm->external_name, "XName");
  EXPECT_EQ(nm->GetArgumentType(0), kExtensionTypeString);
  // An index past the declared arguments reads as real.
  EXPECT_EQ(nm->GetArgumentType(16), kExtensionTypeReal);
  EXPECT_EQ(r->GetFile(0)->GetFunction(2)->GetArgumentType(0), kExtensionTypeReal);
  EXPECT_EQ(r->GetFile(0)->GetFunction(2)->GetArgumentType(4), kExtensionTypeReal);
  EXPECT_EQ(r->GetFile(0)->GetFunction(3)->GetArgumentType(0), kExtensionTypeString);
  EXPECT_EQ(r->GetFile(0)->GetFunction(3)->GetArgumentType(3), kExtensionTypeString);
  EXPECT_EQ(r->GetFile(0)->GetConstant(0)->value, "10");

  // Lookup by name returns the stored id (4), not the function's index (0), and matches case
  // exactly.
  EXPECT_EQ(FindExtensionFunctionId("x_add"), 4);
  EXPECT_EQ(FindExtensionFunctionId("X_ADD"), -1);
  EXPECT_EQ(GetExtensionFunctionArgCount(2), 2);
  // Ids 3 and 5 belong to no function, giving -100 for the count and an empty name.
  EXPECT_EQ(GetExtensionFunctionArgCount(3), -100);
  EXPECT_EQ(GetExtensionFunctionName(4), "x_add");
  EXPECT_EQ(GetExtensionFunctionName(5), "");
}

// The expected texts show the splitting rules. Text before the first #define is dropped, and
// spaces around the defined name are ignored. Every function whose external name matches gets that
// body, so both lib_a and lib_a2 get it. Leading blank lines are dropped, and lines are rejoined
// with CR LF without a final line end. A #define naming no function discards its body.
TEST_F(ExtensionSection, ScriptFilesAreSplitAtTheirDefines) {
  auto p = Package("scripts");
  p->SetFileCount(1);
  CExtensionFile& file = *p->GetFile(0);
  file.file_name = "lib.txt";
  file.kind = kExtensionFileScript;
  AddFunction(file, "lib_a", "a", 0, 0);
  AddFunction(file, "lib_a2", "a", 1, 0);
  AddFunction(file, "lib_b", "b", 2, 1);
  AddFunction(file, "lib_c", "c", 3, 1);
  file.data = Bytes(
      "ignored before\r\n#define  a \r\n\r\nreturn 1;\r\n\r\n#define b\r\nvar t;\n\rt = 2;\r\n"
      "#define nobody\r\nx\r\n#define c\r\nreturn 3;");
  ASSERT_TRUE(Load({p}));
  const CExtensionFile* r = GetExtensionPackage(0)->GetFile(0);
  EXPECT_EQ(r->GetFunction(0)->code, "return 1;\r\n");
  EXPECT_EQ(r->GetFunction(1)->code, "return 1;\r\n");
  EXPECT_EQ(r->GetFunction(2)->code, "var t;\r\n\r\nt = 2;");  // LF and CR: two line ends
  EXPECT_EQ(r->GetFunction(3)->code, "return 3;");  // a last line without CR is kept
  // Script files become function code only and are not written to disk.
  EXPECT_FALSE(platform::PathExists(GetTempFolder() + "/scripts/lib.txt"));
}

// Names from the data become one path component inside the temporary folder.
TEST_F(ExtensionSection, NamesThatWouldLeaveThePackageFolderAreRefused) {
  // Five refused cases: a parent component, a backslash, a ".." folder, an empty file name and a
  // slash in the folder name; each must fail on its own.
  for (const auto& [folder, file] : std::vector<std::pair<std::string, std::string>>{
           {"pk", "../escape.dll"}, {"pk", "a\\b.dll"}, {"..", "x.dll"}, {"pk", ""}, {"a/b", "x.dll"}}) {
    auto p = Package(folder);
    p->SetFileCount(1);
    p->GetFile(0)->file_name = file;
    p->GetFile(0)->kind = kExtensionFileDll;
    EXPECT_FALSE(Load({p})) << folder << " " << file;
  }
  // Each refusal produces exactly one message, and all five have the same text.
  EXPECT_EQ(messages, std::vector<std::string>(5, "Error in loading extension packages."));
  EXPECT_FALSE(platform::PathExists(GetTempFolder() + "/escape.dll"));
}

// The loaded values land in the global g_game_information under other field names (color, border,
// pause).
TEST(GameInformationSection, RoundTripOfSettingsAndPage) {
  WGameInformation info;
  info.background_color = 0x00FF00;
  info.in_game_window = true;
  info.caption = "Help";
  // Values such as left = -1 and width = 5000 come back unchanged.
  info.left = -1;
  info.top = 40;
  info.width = 5000;
  info.height = 300;
  info.show_border = false;
  info.sizeable = false;
  info.stay_on_top = true;
  info.pause_game = false;
  // The length 13 keeps the zero byte and the character after it, so the whole rich text, not only
  // its part up to the NUL, must round-trip.
  info.rich_text = std::string("{\\rtf1 hi}\0x", 13);
  CStream s = Written([&](CStream& w) { WriteGameInformationSection(w, info); });
  ASSERT_TRUE(LoadGameInformation(s));
  const RGameInformation& g = g_game_information;
  EXPECT_EQ(g.color, 0x00FF00);
  EXPECT_TRUE(g.in_game_window);
  EXPECT_EQ(g.caption, "Help");
  EXPECT_EQ(g.left, -1);
  EXPECT_EQ(g.top, 40);
  EXPECT_EQ(g.width, 5000);
  EXPECT_EQ(g.height, 300);
  EXPECT_FALSE(g.border);
  EXPECT_FALSE(g.sizeable);
  EXPECT_TRUE(g.stay_on_top);
  EXPECT_FALSE(g.pause);
  EXPECT_EQ(g.text, info.rich_text);
}

TEST(LibraryInitCodeSection, RoundTripKeepsOrderAndEmptyTexts) {
  // The empty middle text must keep its place, so the loader may neither skip empty entries nor
  // reorder them.
  CStream s = Written([](CStream& w) { WriteLibraryInitCodeSection(w, {"a = 1;", "", "b = 2;"}); });
  ASSERT_TRUE(LoadLibraryInitCode(s));
  EXPECT_EQ(g_run.library_init_code, (std::vector<std::string>{"a = 1;", "", "b = 2;"}));
}

}  // namespace
