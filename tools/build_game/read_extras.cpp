// Included files, extension packages and the game information.
#include <filesystem>

#include "core/resources/extension.h"
#include "core/resources/included_file.h"
#include "tools/build_game/section_readers.h"
#include "tools/common/define_file.h"

namespace {

// The file's bytes are read first. The default name is the path's last part, so "data/level1.txt"
// gives "level1.txt", and a "name" field read afterwards overrides it.
std::shared_ptr<CDataFile> ReadIncludedFile(RReadContext& c, const RJson& value, const std::string& path) {
  auto d = std::make_shared<CDataFile>();
  CFields f(c.source, value, path);
  std::string file;
  f.String("file", file);
  const std::vector<uint8_t> bytes = c.source.ReadFile(f.PathOf("file"), file);
  d->name = std::filesystem::path(file).filename().string();
  f.String("name", d->name);
  f.Choice("export", d->export_mode, {"none", "temp", "game", "folder"});
  f.String("folder", d->folder);
  f.Bool("overwrite", d->overwrite);
  f.Bool("free_after_export", d->free_after_export);
  f.Bool("remove_at_end", d->remove_at_end);
  f.Done();
  // The check sits after Done, so an explicit empty "name", or a path with no file part, is
  // refused with its own message.
  if (d->name.empty()) f.Fail("name", "an included file needs a name");
  d->source_file_name = file;
  d->data_held = d->data_present = true;
  // The size is the byte count narrowed to int32_t, and the bytes are copied into d->data.
  d->size = int32_t(bytes.size());
  d->data.WriteBytes(bytes.data(), bytes.size());
  return d;
}

int32_t ArgumentType(RReadContext& c, const RJson& v, const std::string& path) {
  if (v == "string") return kExtensionTypeString;
  if (v == "real") return kExtensionTypeReal;
  c.source.Fail(path, "an argument type is \"real\" or \"string\"");
}

// All argument types start as real. An integer "args" sets only the count, from -1 up to
// kExtensionArgumentTypes - 1, and leaves every type real. An array sets the count to its length
// and its types in order, and must hold fewer than kExtensionArgumentTypes entries.
void ReadArgumentTypes(RReadContext& c, CFields& f, CExtensionFunction& fn) {
  fn.argument_types.fill(kExtensionTypeReal);
  const RJson* args = f.Get("args");
  if (!args) return;
  if (args->is_number_integer()) {
    f.Int("args", fn.argument_count, -1, kExtensionArgumentTypes - 1);
    return;
  }
  if (!args->is_array() || args->size() >= size_t(kExtensionArgumentTypes))
    f.Fail("args", "expected -1 (any number), a count, or an array of up to 16 argument types");
  fn.argument_count = int32_t(args->size());
  // The lambda's own counter i numbers the array's elements, so element n fills argument_types[n].
  ForEachElement(c, *args, f.PathOf("args"), [&, i = 0](const RJson& v, const std::string& at) mutable {
    fn.argument_types[size_t(i++)] = ArgumentType(c, v, at);
  });
}

// next_id is shared by every file and package being read. A function takes next_id as its id
// unless "id" sets one from 0 to kMaxExtensionFunctionId. next_id then becomes the larger of
// itself and id + 1. Example: with next_id 3, id 10 makes it 11, and id 1 leaves it 3.
std::unique_ptr<CExtensionFunction> ReadFunction(RReadContext& c, const RJson& value, const std::string& path,
                                                 int32_t& next_id) {
  auto fn = std::make_unique<CExtensionFunction>();
  CFields f(c.source, value, path);
  f.String("name", fn->name);
  if (fn->name.empty()) f.Fail("name", "a function needs a name");
  f.String("external", fn->external_name);
  // Only "cdecl" changes call_convention. "stdcall" leaves its initial value, and any other word
  // is refused.
  if (const RJson* convention = f.Get("convention")) {
    if (*convention == "cdecl")
      fn->call_convention = kExtensionCdecl;
    else if (*convention != "stdcall")
      f.Fail("convention", "the calling convention is \"stdcall\" or \"cdecl\"");
  }
  ReadArgumentTypes(c, f, *fn);
  f.Choice("result", fn->result_type, {"string", "real"}, kExtensionTypeString);
  fn->id = next_id;
  f.Int("id", fn->id, 0, kMaxExtensionFunctionId);
  f.Done();
  next_id = std::max(next_id, fn->id + 1);
  // The name is registered so that actions can call it. CheckFunction and CheckArguments look it
  // up under "extension function".
  c.names.Add("extension function", fn->name, fn->id);
  return fn;
}

int32_t DefaultFileKind(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  // The extension is lowercased before comparing, so "LIB.DLL" counts as a dll.
  for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  if (ext == ".dll" || ext == ".so") return kExtensionFileDll;
  if (ext == ".gml") return kExtensionFileScript;
  return kExtensionFileOther;
}

// A script file that lists no functions offers each of its scripts.
void FunctionsFromScripts(RReadContext& c, const std::string& path, CExtensionFile& file, int32_t& next_id) {
  std::vector<RScriptText> scripts;
  std::string why;
  if (!SplitDefineFile(std::string(file.data.begin(), file.data.end()), scripts, why))
    c.source.Fail(path, "\"" + file.file_name + "\": " + why);
  for (const RScriptText& s : scripts) {
    auto fn = std::make_unique<CExtensionFunction>();
    fn->name = fn->external_name = s.name;
    fn->argument_types.fill(kExtensionTypeReal);
    fn->id = next_id++;
    c.names.Add("extension function", fn->name, fn->id);
    file.functions.push_back(std::move(fn));
  }
}

std::unique_ptr<CExtensionFile> ReadExtensionFile(RReadContext& c, const RJson& value, const std::string& path,
                                                  int32_t& next_id) {
  auto file = std::make_unique<CExtensionFile>();
  CFields f(c.source, value, path);
  std::string name;
  f.String("file", name);
  if (name.empty()) f.Fail("file", "a file name is needed");
  file->file_name = std::filesystem::path(name).filename().string();
  // The kind guessed from the extension is the default, and the "kind" field can replace it.
  file->kind = DefaultFileKind(name);
  f.Choice("kind", file->kind, {"dll", "script", "none", "other"}, kExtensionFileDll);
  // The data is read before the functions. When a script file lists no functions, they come from
  // splitting this data.
  if (file->kind != kExtensionFileNoData) file->data = c.source.ReadFile(f.PathOf("file"), name);
  f.String("init", file->initialization_function);
  f.String("final", file->finalization_function);
  if (const RJson* list = f.Get("functions"))
    ForEachElement(c, *list, f.PathOf("functions"), [&](const RJson& v, const std::string& at) {
      file->functions.push_back(ReadFunction(c, v, at, next_id));
    });
  else if (file->kind == kExtensionFileScript)
    FunctionsFromScripts(c, f.PathOf("file"), *file, next_id);
  if (const RJson* list = f.Get("constants"))
    ForEachNamed(c, *list, f.PathOf("constants"), [&](const std::string& key, const RJson& v, const std::string& at) {
      // Strings are kept as written, and numbers as the JSON's own dump text.
      if (!v.is_string() && !v.is_number()) c.source.Fail(at, "expected the value's source text or a number");
      auto k = std::make_unique<CExtensionConstant>();
      k->name = key;
      k->value = v.is_string() ? v.get<std::string>() : v.dump();
      file->constants.push_back(std::move(k));
    });
  f.Done();
  return file;
}

std::shared_ptr<CExtensionPackage> ReadPackage(RReadContext& c, const RJson& value, const std::string& path,
                                               int32_t& next_id) {
  auto p = std::make_shared<CExtensionPackage>();
  CFields f(c.source, value, path);
  f.String("name", p->name);
  if (p->name.empty()) f.Fail("name", "a package needs a name");
  // The folder defaults to the package name, and a "folder" field overrides it.
  p->folder_name = p->name;
  f.String("folder", p->folder_name);
  if (const RJson* list = f.Get("files"))
    ForEachElement(c, *list, f.PathOf("files"), [&](const RJson& v, const std::string& at) {
      p->files.push_back(ReadExtensionFile(c, v, at, next_id));
    });
  f.Done();
  return p;
}

}  // namespace

void ReadIncludedFiles(RReadContext& c, const RJson& value) {
  c.game.included_files.clear();
  ForEachElement(c, value, "included_files", [&](const RJson& v, const std::string& path) {
    c.game.included_files.push_back(ReadIncludedFile(c, v, path));
  });
}

void ReadExtensionPackages(RReadContext& c, const RJson& value) {
  c.game.extension_packages.clear();
  // Function ids start at 1 and keep counting across all packages, since next_id is passed through
  // each one.
  int32_t next_id = 1;
  ForEachElement(c, value, "extensions", [&](const RJson& v, const std::string& path) {
    c.game.extension_packages.push_back(ReadPackage(c, v, path, next_id));
  });
}

void ReadGameInformation(RReadContext& c, const RJson& value) {
  WGameInformation& g = c.game.game_information;
  CFields f(c.source, value, "game_information");
  f.String("caption", g.caption);
  f.String("text", g.rich_text);
  std::string file;
  f.String("file", file);
  // An empty "file" counts as no file. A file's bytes replace the text, and giving both "text" and
  // "file" is refused.
  if (!file.empty()) {
    if (f.Get("text")) f.Fail("file", "give either text or file, not both");
    const std::vector<uint8_t> bytes = c.source.ReadFile(f.PathOf("file"), file);
    g.rich_text.assign(bytes.begin(), bytes.end());
  }
  f.Color("color", g.background_color);
  f.Bool("in_game_window", g.in_game_window);
  f.Int("left", g.left);
  f.Int("top", g.top);
  // Width and height must be at least 1.
  f.Int("width", g.width, 1);
  f.Int("height", g.height, 1);
  f.Bool("show_border", g.show_border);
  f.Bool("sizeable", g.sizeable);
  f.Bool("stay_on_top", g.stay_on_top);
  f.Bool("pause_game", g.pause_game);
  f.Done();
}
