// Extension packages in packed games run by the real runner: the package's
// files in the temporary folder, its constants, its library functions bound
// to a real shared library, its script functions compiled, and its
// initialisation and finalisation calls at game start and end.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/resources/extension.h"
#include "core/world/room.h"
#include "tests/support/fixtures/extension_fixtures.h"
#include "tests/support/fixtures/packed_game.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> LibraryBytes() {
  std::ifstream in(EXTERNAL_SHAPES_LIBRARY, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The library as "Shapes.dll" with its functions, a constant, and the
// library's own init and final functions.
std::shared_ptr<CExtensionPackage> ShapesPackage(std::vector<uint8_t> library) {
  auto p = NewPackage("Shapes", "shp");
  CExtensionFile& dll = AddExtensionFile(*p, "Shapes.dll", kExtensionFileDll, std::move(library));
  dll.initialization_function = "shapes_init";
  dll.finalization_function = "shapes_final";
  AddExtensionFunction(dll, "ext_add", "f111", 1, {2, 2});
  AddExtensionFunction(dll, "ext_text", "f22", 2, {1}, kExtensionTypeString);
  AddExtensionFunction(dll, "ext_log", "log_call", 3, {1});
  AddExtensionFunction(dll, "shapes_init", "log_init", 4, {});
  AddExtensionFunction(dll, "shapes_final", "log_final", 5, {});
  AddExtensionFunction(dll, "ext_missing", "not_exported", 6, {});
  AddExtensionFunction(dll, "ext_any", "f111", 7, {}).argument_count = -1;
  dll.SetConstantCount(1);
  dll.GetConstant(0)->name = "SHAPES_MAX";
  dll.GetConstant(0)->value = "10 * 2";
  AddExtensionFile(*p, "readme.txt", kExtensionFileOther, BytesOf("read me"));
  return p;
}

// A script file with CR, LF and CR LF line ends, text before the first
// define and a last line without an end.
CExtensionFile& AddScriptFile(CExtensionPackage& package) {
  CExtensionFile& file = AddExtensionFile(package, "util.gml", kExtensionFileScript);
  file.initialization_function = "util_init";
  file.finalization_function = "util_final";
  AddExtensionFunction(file, "util_twice", "twice", 10, {}).argument_count = -1;
  AddExtensionFunction(file, "util_init", "uinit", 11, {});
  AddExtensionFunction(file, "util_final", "ufinal", 12, {});
  file.data = BytesOf(
      "not code at all (\n"
      "#define twice\r\n"
      "var r;\r"
      "r = argument0 * 2 + ext_add(0, argument1)\n"
      "return r + argument2; // argument2 is 0\r\n"
      "#define uinit\n"
      "ext_log(\"script init \" + string(SHAPES_MAX))\r\n"
      "#define ufinal\r"
      "ext_log(\"script final\")");
  return file;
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
  AddScriptFile(*p);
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
  auto broken = NewPackage("Broken", "brk");
  CExtensionFile& file = AddExtensionFile(*broken, "broken.dll", kExtensionFileDll,
                                          BytesOf(std::string("MZ\x90\0", 4) + std::string(300, 'x')));
  AddExtensionFunction(file, "broken_add", "f111", 20, {2, 2});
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
  AddScriptFile(*p).data = BytesOf("#define twice\r\nreturn (;\r\n#define uinit\r\n#define ufinal\r\n");
  GameDesc game = WithCode("ext_log(\"room ran\");");
  game.extension_packages = {p};
  const platform::RChildResult r = Run(game);
  EXPECT_NE(r.exit_status, 0);
  EXPECT_TRUE(ShowedMessage(r, "COMPILATION ERROR in extension package Shapes"));
  EXPECT_EQ(Calls(), "");
}

}  // namespace
