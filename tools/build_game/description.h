// Reading a game description: a JSON document whose objects are read field by
// field. Every problem stops the build with one message naming the
// description file and the field's path, such as
//   "game.json: sprites.spr_ball.xorigin: expected an integer".
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Objects keep their fields in file order, so resources keep their order too.
using RJson = nlohmann::ordered_json;

class EDescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The description file and the folder its file names are relative to.
class CDescriptionSource {
 public:
  CDescriptionSource(std::filesystem::path folder, std::string file_name)
      : folder_(std::move(folder)), file_name_(std::move(file_name)) {}

  // Fails at path (a field) with the problem. Both are text of the game's
  // code page, as the description's text is once read (see code_page.h);
  // the message says them in the desktop's UTF-8.
  [[noreturn]] void Fail(const std::string& path, const std::string& problem) const;
  // The same for a path and problem still in UTF-8.
  [[noreturn]] void FailAsWritten(const std::string& path, const std::string& problem) const;
  // The bytes of a file the description names at path (a field). Names are
  // relative to the folder; a missing or unreadable file fails.
  std::vector<uint8_t> ReadFile(const std::string& path, const std::string& name) const;
  // The file's name on disk, in UTF-8, of a name in the game's code page.
  std::string FullName(const std::string& name) const;
  const std::string& file_name() const { return file_name_; }

 private:
  std::filesystem::path folder_;
  std::string file_name_;
};

// Resource names by kind ("sprite", "object", ...), each mapped to its index.
class CNameTable {
 public:
  void Add(const std::string& kind, const std::string& name, int32_t index) { names_[kind][name] = index; }
  // -1 when the kind has no such name.
  int32_t Find(const std::string& kind, const std::string& name) const;
  // How many names the kind has.
  int32_t Count(const std::string& kind) const;
  // The resource kind that already has the name (resource names are the
  // language's constants, so two resources may not share one); empty when
  // none. Triggers and extension functions have names of their own.
  std::string ResourceKindOf(const std::string& name) const;

 private:
  std::map<std::string, std::map<std::string, int32_t>> names_;
};

// One JSON object of the description. The reader asks for each field it
// knows (present or not); Done() then fails on any field never asked for.
class CFields {
 public:
  CFields(const CDescriptionSource& source, const RJson& value, std::string path);

  const RJson* Get(const std::string& key);
  std::string PathOf(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
  [[noreturn]] void Fail(const std::string& key, const std::string& problem) const {
    source_.Fail(PathOf(key), problem);
  }

  // Each reads the field when present and leaves out untouched otherwise.
  void Int(const std::string& key, int32_t& out, int64_t min = INT32_MIN, int64_t max = INT32_MAX);
  void Real(const std::string& key, double& out);
  void Bool(const std::string& key, bool& out);
  void String(const std::string& key, std::string& out);
  // A colour as the game stores it (0x00BBGGRR): an integer, or "#RRGGBB".
  void Color(const std::string& key, int32_t& out);
  // A name from a fixed list, or its value as an integer: the names stand
  // for first, first + 1, ... in list order.
  void Choice(const std::string& key, int32_t& out, const std::vector<std::string>& names, int32_t first = 0);
  // A resource of the kind by name, its index as an integer, or -1 / null for none.
  void Resource(const std::string& key, int32_t& out, const std::string& kind, const CNameTable& names);

  void Done() const;
  const CDescriptionSource& source() const { return source_; }
  const std::string& path() const { return path_; }

 private:
  const CDescriptionSource& source_;
  const RJson& value_;
  std::string path_;
  std::set<std::string> asked_;
};

// Told of every field a reader asks for, present or not, with the path of
// the object it belongs to (as in messages); a test compares them with the
// README's reference. Null (the default) tells nobody.
using TFieldWatcher = void (*)(const std::string& object_path, const std::string& field);
void SetFieldWatcher(TFieldWatcher watcher);

// A JSON number as source text of the game's language that reads back as the
// same double (see number_text.h); a number beyond the doubles fails.
std::string NumberSourceText(const CDescriptionSource& source, const std::string& path, const RJson& number);
// A colour written "#RRGGBB" as the game stores it (0x00BBGGRR); false for
// any other text.
bool ColorFromHashText(const std::string& text, int32_t& out);
// The indefinite article of a word for messages: "an " or "a ".
const char* Article(const std::string& word);
// The name of a JSON value's type for messages ("a string", "an array", ...).
std::string JsonTypeName(const RJson& value);
// Reads a resource reference held in a JSON value (see CFields::Resource).
int32_t ResolveResource(const CDescriptionSource& source, const std::string& path, const RJson& value,
                        const std::string& kind, const CNameTable& names);
