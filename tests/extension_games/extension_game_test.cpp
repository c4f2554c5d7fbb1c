// Extension packages in packed games run by the real runner: the package's
// files in the temporary folder, its constants, its library functions bound
// to a real shared library, its script functions compiled, and its
// initialisation and finalisation calls at game start and end.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/extension.h"
#include "core/room.h"
#include "tests/support/fixtures/packed_game.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> LibraryBytes() {
  std::ifstream in(EXTERNAL_SHAPES_LIBRARY, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A function of the file; types are the package's (1 string, 2 real).
void AddFunction(CExtensionFile& file, const std::string& name, const std::string& external, int32_t id,
                 std::vector<int32_t> types, int32_t result = kExtensionTypeReal) {
  file.SetFunctionCount(file.FunctionCount() + 1);
  CExtensionFunction& f = *file.GetFunction(file.FunctionCount() - 1);
  f.name = name;
  f.external_name = external;
  f.id = id;
  f.call_convention = kExtensionCdecl;
  f.argument_count = int32_t(types.size());
  for (size_t k = 0; k < types.size(); ++k) f.argument_types[k] = types[k];
  f.result_type = result;
}

// The library as "Shapes.dll" with its functions, a constant, and the
// library's own init and final functions.
std::shared_ptr<CExtensionPackage> ShapesPackage(std::vector<uint8_t> library) {
  auto p = std::make_shared<CExtensionPackage>();
  p->name = "Shapes";
  p->folder_name = "shp";
  p->SetFileCount(3);
  CExtensionFile& dll = *p->GetFile(0);
  dll.file_name = "Shapes.dll";
  dll.kind = kExtensionFileDll;
  dll.data = std::move(library);
  dll.initialization_function = "shapes_init";
  dll.finalization_function = "shapes_final";
  AddFunction(dll, "ext_add", "f111", 1, {2, 2});
  AddFunction(dll, "ext_text", "f22", 2, {1}, kExtensionTypeString);
  AddFunction(dll, "ext_log", "log_call", 3, {1});
  AddFunction(dll, "shapes_init", "log_init", 4, {});
  AddFunction(dll, "shapes_final", "log_final", 5, {});
  AddFunction(dll, "ext_missing", "not_exported", 6, {});
  AddFunction(dll, "ext_any", "f111", 7, {});
  dll.functions.back()->argument_count = -1;
  dll.SetConstantCount(1);
  dll.GetConstant(0)->name = "SHAPES_MAX";
  dll.GetConstant(0)->value = "10 * 2";
  CExtensionFile& readme = *p->GetFile(1);
  readme.file_name = "readme.txt";
  readme.kind = kExtensionFileOther;
  readme.data = Bytes("read me");
  return p;
}

// A script file with CR, LF and CR LF line ends, text before the first
// define and a last line without an end.
void AddScriptFile(CExtensionFile& file) {
  file.file_name = "util.gml";
  file.kind = kExtensionFileScript;
  file.initialization_function = "util_init";
  file.finalization_function = "util_final";
  AddFunction(file, "util_twice", "twice", 10, {});
  file.functions.back()->argument_count = -1;
  AddFunction(file, "util_init", "uinit", 11, {});
  AddFunction(file, "util_final", "ufinal", 12, {});
  file.data = Bytes(
      "not code at all (\n"
      "#define twice\r\n"
      "var r;\r"
      "r = argument0 * 2 + ext_add(0, argument1)\n"
      "return r + argument2; // argument2 is 0\r\n"
      "#define uinit\n"
      "ext_log(\"script init \" + string(SHAPES_MAX))\r\n"
      "#define ufinal\r"
      "ext_log(\"script final\")");
}

class ExtensionGame : public PackedGame {
 protected:
  std::string Calls() const {
    std::ifstream in(dir_ / "calls.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static GameDesc WithCode(const std::string& code) {
    GameDesc game;
    game.rooms[0].res->creation_code = code;
    return game;
  }
};

TEST_F(ExtensionGame, PackagesBindCompileAndCallAtStartAndEnd) {
  GameDesc game = WithCode(
      "ext_log(\"add \" + string(ext_add(2, 3)));"
      "ext_log(\"text \" + ext_text(\"abcd\"));"
      "ext_log(\"twice \" + string(util_twice(4, 1)));"
      "ext_log(\"unbound \" + string(ext_missing()) + string(ext_any(1, 2)));"
      "ext_log(\"const \" + string(SHAPES_MAX));");
  auto p = ShapesPackage(LibraryBytes());
  AddScriptFile(*p->GetFile(2));
  game.extension_packages = {p};
  const platform::RChildResult r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(Calls(),
            "dll init\nscript init 20\n"
            "add 320\ntext 40\ntwice 108\nunbound 00\nconst 20\n"
            "dll final\nscript final\n")
      << r.err;
  EXPECT_TRUE(TempLeftovers().empty());
}

// A library that does not load leaves its functions unbound: their calls
// give 0 without a message, and the game runs on.
TEST_F(ExtensionGame, ALibraryThatDoesNotLoadGivesZero) {
  auto broken = std::make_shared<CExtensionPackage>();
  broken->name = "Broken";
  broken->folder_name = "brk";
  broken->SetFileCount(1);
  CExtensionFile& file = *broken->GetFile(0);
  file.file_name = "broken.dll";
  file.kind = kExtensionFileDll;
  file.data = Bytes(std::string("MZ\x90\0", 4) + std::string(300, 'x'));
  AddFunction(file, "broken_add", "f111", 20, {2, 2});
  GameDesc game = WithCode("ext_log(\"broken \" + string(broken_add(2, 3)));");
  game.extension_packages = {broken, ShapesPackage(LibraryBytes())};
  const platform::RChildResult r = Run(game);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(Calls(), "dll init\nbroken 0\ndll final\n") << r.err;
}

TEST_F(ExtensionGame, MissingInitFunctionAbortsTheGame) {
  auto p = ShapesPackage(LibraryBytes());
  p->GetFile(0)->initialization_function = "nowhere_init";
  GameDesc game = WithCode("ext_log(\"room ran\");");
  game.extension_packages = {p};
  const platform::RChildResult r = Run(game);
  EXPECT_TRUE(ShowedMessage(r, "Could not locate initialization function nowhere_init"));
  EXPECT_EQ(Calls().find("room ran"), std::string::npos);
}

TEST_F(ExtensionGame, ScriptFunctionThatDoesNotCompileStopsPreparation) {
  auto p = ShapesPackage(LibraryBytes());
  CExtensionFile& file = *p->GetFile(2);
  AddScriptFile(file);
  file.data = Bytes("#define twice\r\nreturn (;\r\n#define uinit\r\n#define ufinal\r\n");
  GameDesc game = WithCode("ext_log(\"room ran\");");
  game.extension_packages = {p};
  const platform::RChildResult r = Run(game);
  EXPECT_NE(r.exit_status, 0);
  EXPECT_TRUE(ShowedMessage(r, "COMPILATION ERROR in extension package Shapes"));
  EXPECT_EQ(Calls(), "");
}

}  // namespace
