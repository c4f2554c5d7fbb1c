// build_game [--runner RUNNER] FOLDER OUTPUT: makes a packed, runnable game
// from a description folder. A bad description gets one message naming the
// file and the field, and no output file.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/variables/builtin_variables.h"
#include "functions/function_families.h"
#include "core/loading/game_data_loader.h"
#include "core/variables/script_host.h"
#include "core/loading/temp_folder.h"
#include "platform/files/file_ops.h"
#include "platform/text/cp1252.h"
#include "script/function_registry.h"
#include "tests/support/game_writer.h"
#include "tests/support/section_seeds.h"
#include "tests/support/packer.h"
#include "tools/build_game/action_reference.h"
#include "tools/build_game/description.h"
#include "tools/build_game/function_reference.h"
#include "tools/build_game/game_reader.h"
#include "tools/build_game/language_reference.h"
#include "tools/build_game/runner_file.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: build_game [--runner RUNNER] FOLDER OUTPUT\n"
    "       build_game --section-seeds FOLDER OUTPUT_FOLDER\n"
    "       build_game --actions-reference\n"
    "       build_game --functions-reference\n"
    "       build_game --variables-reference\n"
    "       build_game --constants-reference\n"
    "Makes a packed game from FOLDER/game.json; its fields are listed under\n"
    "\"game.json reference\" in the README. --actions-reference prints the\n"
    "README's reference of the actions; --functions-reference prints every\n"
    "built-in function with its argument count and what it does;\n"
    "--variables-reference every built-in variable, per instance or global,\n"
    "array or not, read-only or not, and what it is; --constants-reference\n"
    "every built-in constant with its value.\n";

int Fail(const std::string& text) {
  std::fprintf(stderr, "build_game: %s\n", text.c_str());
  return 1;
}

// Packs beside the output and renames, so a failure never leaves a partial
// or stale-looking game at the output's name.
bool PackAtomically(const std::string& runner, const std::vector<uint8_t>& data, const fs::path& output,
                    std::string& why) {
  const fs::path part = output.string() + ".part";
  std::error_code ec;
  if (PackGame(runner, data, part.string()) == 0) {
    fs::remove(part, ec);
    why = "cannot pack the game behind " + runner + " into " + output.string();
    return false;
  }
  fs::rename(part, output, ec);
  if (ec) {
    fs::remove(part, ec);
    why = "cannot write " + output.string();
    return false;
  }
  return true;
}

// The section fuzz target's seeds: one file per reader, named for it.
int WriteSeeds(const GameDesc& game, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const RSectionSeed& seed : WriteSectionSeeds(game)) {
    const std::string file = (folder / seed.name).string();
    if (!platform::WriteWholeFile(file, seed.bytes.data(), seed.bytes.size())) return Fail("cannot write " + file);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string runner = BUILD_GAME_RUNNER;
  std::vector<std::string> positional;
  bool section_seeds = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runner" && i + 1 < argc) {
      runner = argv[++i];
    } else if (arg == "--section-seeds") {
      section_seeds = true;
    } else if (arg == "--actions-reference") {
      // The README's reference of the actions, from the runner's own table.
      std::fputs(ActionsReferenceMarkdown().c_str(), stdout);
      return 0;
    } else if (arg == "--functions-reference") {
      // Every built-in function, from the runner's own function table.
      RegisterAllFunctions();
      std::fputs(FunctionsReferenceMarkdown().c_str(), stdout);
      return 0;
    } else if (arg == "--variables-reference") {
      // Every built-in variable, from the runner's own variable registry.
      RegisterBuiltinVariables();
      std::fputs(VariablesReferenceMarkdown().c_str(), stdout);
      return 0;
    } else if (arg == "--constants-reference") {
      // Every built-in constant, from the runner's own constant table.
      std::fputs(ConstantsReferenceMarkdown().c_str(), stdout);
      return 0;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fputs(kUsage, stderr);
      return Fail("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const fs::path folder = positional[0], output = positional[1];
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Fail(folder.string() + " is not a folder");
  // The game is packed into the output's folder, which must be there.
  const fs::path output_folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
  if (!section_seeds && !fs::is_directory(output_folder, ec))
    return Fail("the output's folder " + output_folder.string() + " does not exist");
  std::string why;
  if (!section_seeds && !IsRunnerFile(runner, why)) return Fail(why);
  // Action calls are checked against the built-in functions, registered as
  // the runner's start-up registers them.
  InstallGameScriptHost();
  RegisterBuiltinVariables();
  RegisterAllFunctions();
  GameDesc game;
  TScriptOrigins origins;
  std::string id_from;
  try {
    id_from = ReadGameDescription(folder, game, &origins);
  } catch (const EDescriptionError& e) {
    return Fail(e.what());
  }
  UseCrLfLineEnds(game);
  if (section_seeds) return WriteSeeds(game, output);
  std::vector<uint8_t> data = WriteGameData(game);
  // The runner's own loader must accept what was written.
  std::string message;
  // Loading writes the extension packages' files into the run's temporary
  // folder, as the runner's start does; the check has one of its own.
  CreateTempFolder();
  const bool loads = ReadGameDataVector(data, message);
  if (!loads) RemoveTempFolder();
  if (!loads) return Fail("the written game data does not load: " + platform::Cp1252ToUtf8(message));
  // The constants are defined as the game's start defines them; one the
  // runner would refuse stops the build as it would stop every start.
  const std::string constant_error = DefineConstants(game, (folder / kDescriptionFileName).string());
  if (!constant_error.empty()) {
    RemoveTempFolder();
    return Fail(constant_error);
  }
  // Code is compiled against the loaded game, so resource names, scripts
  // and extension functions are known; every error is listed.
  const RCodeCheck check = CheckCode(game, origins);
  RemoveTempFolder();
  for (const std::string& w : check.warnings) std::fprintf(stderr, "build_game: warning: %s\n", w.c_str());
  if (!check.errors.empty()) {
    for (const std::string& e : check.errors) std::fprintf(stderr, "build_game: %s\n", e.c_str());
    return 1;
  }
  if (!PackAtomically(runner, data, output, why)) return Fail(why);
  // The id names the game's save files and its highscore table; one made
  // from the folder's name is shared by every folder of that name.
  if (id_from.empty())
    std::printf("build_game: game id %d (game.json's game_id)\n", game.game_id);
  else
    std::printf("build_game: game id %d, made from the folder's name \"%s\" (shared with every folder of that "
                "name; \"game_id\" sets one of its own)\n", game.game_id, id_from.c_str());
  return 0;
}
