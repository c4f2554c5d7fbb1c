/*
 * Helpers for reading the game description: failing with a message that names the file and field,
 * reading files inside the game folder, looking up resource names, and reading typed fields from
 * JSON objects. CFields wraps one JSON object, and each typed getter goes through Get, which
 * records the key as asked and reports it to an optional process-wide watcher. Done must run after
 * every getter, because it refuses any key that no getter asked for. Errors are thrown as
 * EDescriptionError; Fail converts its texts from Windows-1252 to UTF-8 first, while FailAsWritten
 * takes them as they are.
 */
#include "tools/build_game/description.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/text/cp1252.h"
#include "tools/build_game/number_text.h"

namespace {
// Shared by the whole process; null means no watcher, and otherwise every CFields::Get reports its
// path and key to it.
TFieldWatcher field_watcher = nullptr;
}  // namespace

void SetFieldWatcher(TFieldWatcher watcher) { field_watcher = watcher; }

void CDescriptionSource::Fail(const std::string& path, const std::string& problem) const {
  FailAsWritten(platform::Cp1252ToUtf8(path), platform::Cp1252ToUtf8(problem));
}

void CDescriptionSource::FailAsWritten(const std::string& path, const std::string& problem) const {
  // With an empty path the message is just "file: problem".
  throw EDescriptionError(file_name_ + ": " + (path.empty() ? "" : path + ": ") + problem);
}

std::string CDescriptionSource::FullName(const std::string& name) const {
  return (folder_ / platform::Cp1252ToUtf8(name)).string();
}

// Refuses an empty name, an absolute path, and any path whose normalised first part is "..". For
// example, "a/../../x" normalises to "../x" and is refused. The target must also be a regular
// file.
std::vector<uint8_t> CDescriptionSource::ReadFile(const std::string& path, const std::string& name) const {
  if (name.empty()) Fail(path, "a file name is needed");
  const std::string written = platform::Cp1252ToUtf8(name);
  const std::filesystem::path relative = std::filesystem::path(written).lexically_normal();
  if (relative.is_absolute() || relative.begin() == relative.end() || *relative.begin() == "..")
    Fail(path, "file \"" + name + "\" lies outside the game folder");
  const std::filesystem::path full = folder_ / written;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(full, ec))
    FailAsWritten(platform::Cp1252ToUtf8(path), "file \"" + written + "\" not found in " + folder_.string());
  std::ifstream in(full, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading to the end sets eof as well as failbit, so only a failure without eof counts as a read
  // error.
  if (!in && !in.eof()) Fail(path, "cannot read file \"" + name + "\"");
  return bytes;
}

// Gives the first kind, in the table's order, that holds the name, skipping triggers and extension
// functions; the result is empty when no kind has it.
std::string CNameTable::ResourceKindOf(const std::string& name) const {
  for (const auto& [kind, names] : names_)
    if (kind != "trigger" && kind != "extension function" && names.count(name)) return kind;
  return std::string();
}

// Returns -1 for an unknown kind as well as for an unknown name.
int32_t CNameTable::Find(const std::string& kind, const std::string& name) const {
  auto k = names_.find(kind);
  if (k == names_.end()) return -1;
  auto n = k->second.find(name);
  return n == k->second.end() ? -1 : n->second;
}

int32_t CNameTable::Count(const std::string& kind) const {
  auto k = names_.find(kind);
  return k == names_.end() ? 0 : int32_t(k->second.size());
}

std::string NumberSourceText(const CDescriptionSource& source, const std::string& path, const RJson& number) {
  // Integers pass through double, so values beyond 2^53 may be rounded before they are formatted.
  if (number.is_number_unsigned()) return ExactNumberText(double(number.get<uint64_t>()));
  if (number.is_number_integer()) return ExactNumberText(double(number.get<int64_t>()));
  const double value = number.get<double>();
  // A float that is not finite, such as one too large for a double, is refused.
  if (!std::isfinite(value)) source.Fail(path, "the number is too large for the game");
  return ExactNumberText(value);
}

const char* Article(const std::string& word) {
  // Only lowercase vowels are checked, so "item" gets "an " but "Item" gets "a ".
  return !word.empty() && std::string("aeiou").find(word[0]) != std::string::npos ? "an " : "a ";
}

std::string JsonTypeName(const RJson& value) {
  switch (value.type()) {
    case RJson::value_t::null: return "null";
    case RJson::value_t::object: return "an object";
    case RJson::value_t::array: return "an array";
    case RJson::value_t::string: return "a string";
    case RJson::value_t::boolean: return "a boolean";
    case RJson::value_t::number_integer:
    case RJson::value_t::number_unsigned: return "an integer";
    case RJson::value_t::number_float: return "a number";
    default: return "an unusable value";
  }
}

// Null means no resource and gives -1. Integers from -1 to INT32_MAX are taken as indexes without
// checking them against the count. Strings are looked up among the names of that kind, and
// anything else is refused.
int32_t ResolveResource(const CDescriptionSource& source, const std::string& path, const RJson& value,
                        const std::string& kind, const CNameTable& names) {
  if (value.is_null()) return -1;
  if (value.is_number_integer()) {
    const int64_t v = value.get<int64_t>();
    if (v < -1 || v > INT32_MAX) source.Fail(path, "a " + kind + " index must be -1 or more");
    return int32_t(v);
  }
  if (!value.is_string()) source.Fail(path, "expected the name of a " + kind + ", got " + JsonTypeName(value));
  const std::string& name = value.get_ref<const std::string&>();
  const int32_t index = names.Find(kind, name);
  if (index < 0) source.Fail(path, "no " + kind + " named \"" + name + "\"");
  return index;
}

CFields::CFields(const CDescriptionSource& source, const RJson& value, std::string path)
    : source_(source), value_(value), path_(std::move(path)) {
  if (!value.is_object()) source.Fail(path_, "expected an object, got " + JsonTypeName(value));
}

const RJson* CFields::Get(const std::string& key) {
  asked_.insert(key);
  if (field_watcher) field_watcher(path_, key);
  auto it = value_.find(key);
  return it == value_.end() ? nullptr : &*it;
}

// A missing key leaves out unchanged, as in every getter. An unsigned value above INT64_MAX is
// clamped to INT64_MAX so that it fails the range check instead of wrapping negative.
void CFields::Int(const std::string& key, int32_t& out, int64_t min, int64_t max) {
  const RJson* v = Get(key);
  if (!v) return;
  if (!v->is_number_integer()) Fail(key, "expected an integer, got " + JsonTypeName(*v));
  const int64_t x = v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX : v->get<int64_t>();
  if (x < min || x > max)
    Fail(key, "must be from " + std::to_string(min) + " to " + std::to_string(max) + ", got " + std::to_string(x));
  out = int32_t(x);
}

void CFields::Real(const std::string& key, double& out) {
  const RJson* v = Get(key);
  if (!v) return;
  if (!v->is_number()) Fail(key, "expected a number, got " + JsonTypeName(*v));
  out = v->get<double>();
}

void CFields::Bool(const std::string& key, bool& out) {
  const RJson* v = Get(key);
  if (!v) return;
  if (!v->is_boolean()) Fail(key, "expected true or false, got " + JsonTypeName(*v));
  out = v->get<bool>();
}

void CFields::String(const std::string& key, std::string& out) {
  const RJson* v = Get(key);
  if (!v) return;
  if (!v->is_string()) Fail(key, "expected a string, got " + JsonTypeName(*v));
  out = v->get<std::string>();
}

void CFields::Color(const std::string& key, int32_t& out) {
  const RJson* v = Get(key);
  if (!v) return;
  if (v->is_number_integer()) {
    const int64_t x = v->get<int64_t>();
    if (x < 0 || x > 0xFFFFFF) Fail(key, "a colour number must be from 0 to 16777215 (0xBBGGRR)");
    out = int32_t(x);
    return;
  }
  if (!v->is_string()) Fail(key, "expected a colour (\"#RRGGBB\" or a number), got " + JsonTypeName(*v));
  const std::string& s = v->get_ref<const std::string&>();
  if (!ColorFromHashText(s, out)) Fail(key, "expected a colour as \"#RRGGBB\", got \"" + s + "\"");
}

bool ColorFromHashText(const std::string& text, int32_t& out) {
  if (text.size() != 7 || text[0] != '#' || text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    return false;
  const uint32_t rgb = uint32_t(std::stoul(text.substr(1), nullptr, 16));
  // Swaps "#RRGGBB" into 0xBBGGRR, so "#FF0000" gives 0x0000FF, which is 255.
  out = int32_t((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF));
  return true;
}

// An integer must lie from first to first + size - 1, while a string must match a name exactly and
// gives first plus its position. For example, with names {"a", "b"} and first 1, "b" gives 2.
void CFields::Choice(const std::string& key, int32_t& out, const std::vector<std::string>& names, int32_t first) {
  const RJson* v = Get(key);
  if (!v) return;
  if (v->is_number_integer()) {
    Int(key, out, first, first + int64_t(names.size()) - 1);
    return;
  }
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "\"" : ", \"") + n + "\"";
  if (!v->is_string()) Fail(key, "expected one of " + list + ", got " + JsonTypeName(*v));
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == v->get_ref<const std::string&>()) {
      out = first + int32_t(i);
      return;
    }
  Fail(key, "expected one of " + list + ", got \"" + v->get<std::string>() + "\"");
}

void CFields::Resource(const std::string& key, int32_t& out, const std::string& kind, const CNameTable& names) {
  const RJson* v = Get(key);
  // The field's full path is passed along so that a failed lookup names the field.
  if (v) out = ResolveResource(source_, PathOf(key), *v, kind, names);
}

// Refuses the first key, in the object's iteration order, that no getter asked for.
void CFields::Done() const {
  for (auto it = value_.begin(); it != value_.end(); ++it)
    if (!asked_.count(it.key())) source_.Fail(PathOf(it.key()), "unknown field");
}
