/*
 * Reads an extension package from game data: its name and folder, then each file with its
 * functions and constants, then a data block. After the records are read, function names are
 * trimmed and defaulted. The data block is then walked file by file. Library and other files are
 * written into the package's folder inside the temporary folder, script files are split into
 * per-function code at their #define lines, and no-data files take no block. Each count is checked
 * against the bytes left before a vector is sized to it.
 */
#include "core/resources/extension.h"

#include <random>

#include "core/loading/temp_folder.h"
#include "base/stream.h"
#include "platform/files/file_ops.h"

namespace {

// The smallest record of each kind, to refuse counts the bytes left cannot hold.
constexpr size_t kMinFileBytes = 7 * 4;
// Six 4-byte fields, one per argument type and one for the result, make the least that a function
// record can take.
constexpr size_t kMinFunctionBytes = (6 + kExtensionArgumentTypes + 1) * 4;
constexpr size_t kMinConstantBytes = 3 * 4;

bool CountFits(int32_t count, size_t record_bytes, const CStream& s) {
  // Dividing the bytes left, instead of multiplying the count, keeps a huge count from
  // overflowing: with 100 bytes left and 12-byte constants, at most 8 fit.
  return count >= 0 && size_t(count) <= s.Remaining() / record_bytes;
}

std::string TrimBlanks(const std::string& text) {
  size_t lo = 0, hi = text.size();
  while (lo < hi && uint8_t(text[lo]) <= ' ') ++lo;
  while (hi > lo && uint8_t(text[hi - 1]) <= ' ') --hi;
  return text.substr(lo, hi - lo);
}

// Before a package is read its folder gets a name of its own: "temp" and a
// number from 0 to 998.
std::string DefaultFolderName() {
  // The generator is seeded once and shared by every later call.
  static std::minstd_rand generator(std::random_device{}());
  return "temp" + std::to_string(generator() % 999);
}

// A line shorter than seven characters simply compares unequal.
bool StartsWithDefine(const std::string& line) { return line.compare(0, 7, "#define") == 0; }

// A line ends at CR LF, at a lone CR or at a lone LF, so script files keep
// their lines whichever system wrote them. A last line without its end is
// kept as well, so a file that does not end in a line break keeps its last
// statement.
std::vector<std::string> SplitLines(const CStream& s) {
  std::vector<std::string> lines;
  std::string line;
  bool after_cr = false;
  for (uint8_t byte : s.Bytes()) {
    // Only an LF right after a CR is dropped, so "a", CR, CR, LF, "b" gives the lines "a", "" and
    // "b".
    const bool lf_of_crlf = byte == 10 && after_cr;
    after_cr = byte == 13;
    if (lf_of_crlf) continue;
    if (byte == 13 || byte == 10) {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(char(byte));
    }
  }
  // An empty remainder is not kept, so a file ending in a break gives no extra empty line.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

// A name that may stand as one component of a path inside the temporary
// folder: not empty, no separators, no drive, not "." or "..".
static bool IsPlainFileName(const std::string& name) {
  // The NUL check covers names that std::string can hold but a file path would cut short.
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string::npos && name.find('\0') == std::string::npos;
}

// --- constants ---

void CExtensionConstant::Clear() {
  name.clear();
  value.clear();
}

bool CExtensionConstant::LoadFromStream(CStream& s) {
  Clear();
  // Each record begins with the shared extension version; any other version stops the load.
  if (s.ReadInteger() != kExtensionVersion) return false;
  name = s.ReadString();
  value = s.ReadString();
  return true;
}

// --- functions ---

void CExtensionFunction::Clear() {
  name.clear();
  external_name.clear();
  call_convention = 0;
  id = 0;
  argument_count = -1;
  argument_types.fill(kExtensionTypeReal);
  result_type = kExtensionTypeReal;
  code.clear();
}

bool CExtensionFunction::LoadFromStream(CStream& s) {
  Clear();
  if (s.ReadInteger() != kExtensionVersion) return false;
  name = s.ReadString();
  external_name = s.ReadString();
  call_convention = s.ReadInteger();
  id = s.ReadInteger();
  argument_count = s.ReadInteger();
  // All argument-type slots are read whatever argument_count says, so every function record has
  // the same number of fields.
  for (auto& t : argument_types) t = s.ReadInteger();
  result_type = s.ReadInteger();
  // Ids index the tables of the prepared functions, so they must stay in reach.
  if (id < 0 || id > kMaxExtensionFunctionId) return false;
  // An unknown result type falls back to real instead of failing the load.
  if (result_type < kExtensionTypeString || result_type > kExtensionTypeReal) result_type = kExtensionTypeReal;
  return true;
}

int32_t CExtensionFunction::GetArgumentType(int32_t k) const {
  // Indices outside 0..15 read as real.
  return k >= 0 && k <= 15 ? argument_types[size_t(k)] : kExtensionTypeReal;
}

// --- files ---

void CExtensionFile::Clear() {
  file_name.clear();
  kind = 0;
  initialization_function.clear();
  finalization_function.clear();
  functions.clear();
  constants.clear();
  data.clear();
}

bool CExtensionFile::LoadFromStream(CStream& s) {
  Clear();
  if (s.ReadInteger() != kExtensionVersion) return false;
  file_name = s.ReadString();
  kind = s.ReadInteger();
  initialization_function = s.ReadString();
  finalization_function = s.ReadString();
  int32_t function_count = s.ReadInteger();
  // The count is checked before SetFunctionCount, so a count the stream cannot hold never sizes
  // the vector. A function that fails to load stops the whole file.
  if (!CountFits(function_count, kMinFunctionBytes, s)) return false;
  SetFunctionCount(function_count);
  for (auto& f : functions)
    if (!f->LoadFromStream(s)) return false;
  int32_t constant_count = s.ReadInteger();
  if (!CountFits(constant_count, kMinConstantBytes, s)) return false;
  SetConstantCount(constant_count);
  for (auto& c : constants)
    if (!c->LoadFromStream(s)) return false;
  return true;
}

CExtensionFunction* CExtensionFile::GetFunction(int32_t i) const {
  return i >= 0 && i < FunctionCount() ? functions[size_t(i)].get() : nullptr;
}

CExtensionConstant* CExtensionFile::GetConstant(int32_t i) const {
  return i >= 0 && i < ConstantCount() ? constants[size_t(i)].get() : nullptr;
}

void CExtensionFile::SetFunctionCount(int32_t n) {
  size_t count = n < 0 ? 0 : size_t(n);
  // resize keeps existing entries and the loop fills only the new null slots, so growing keeps
  // loaded functions, while shrinking destroys the tail.
  functions.resize(count);
  for (auto& f : functions)
    if (!f) f = std::make_unique<CExtensionFunction>();
}

void CExtensionFile::SetConstantCount(int32_t n) {
  size_t count = n < 0 ? 0 : size_t(n);
  constants.resize(count);
  for (auto& c : constants)
    if (!c) c = std::make_unique<CExtensionConstant>();
}

CExtensionFunction* CExtensionFile::FindFunctionByName(const std::string& wanted) const {
  // The first function with exactly this name wins. The package search goes file by file in order,
  // so among duplicates the earliest file wins.
  for (const auto& f : functions)
    if (f->name == wanted) return f.get();
  return nullptr;
}

CExtensionFunction* CExtensionFile::FindFunctionById(int32_t wanted) const {
  for (const auto& f : functions)
    if (f->id == wanted) return f.get();
  return nullptr;
}

void CExtensionFile::SplitCode(const CStream& s) {
  for (auto& f : functions) f->code.clear();
  // Code is cleared for every kind first, so a non-script file ends with no code.
  if (kind != kExtensionFileScript) return;
  std::vector<std::string> lines = SplitLines(s);
  size_t i = 0;
  while (i < lines.size() && !StartsWithDefine(lines[i])) ++i;
  while (i < lines.size()) {
    // The name is what follows the seven characters of #define, trimmed: "#define  draw_it " gives
    // "draw_it".
    std::string define_name = TrimBlanks(lines[i].substr(7));
    std::string body;
    for (++i; i < lines.size() && !StartsWithDefine(lines[i]); ++i) {
      // Body lines are joined with CR LF, with no break after the last.
      if (!body.empty()) body += "\r\n";
      body += lines[i];
    }
    for (auto& f : functions)
      if (f->external_name == define_name) f->code = body;
  }
}

// --- packages ---

CExtensionPackage::CExtensionPackage() { Clear(); }

void CExtensionPackage::Clear() {
  name.clear();
  // Clear draws a fresh random folder name, which a package record then replaces with its own.
  folder_name = DefaultFolderName();
  files.clear();
}

CExtensionFile* CExtensionPackage::GetFile(int32_t i) const {
  return i >= 0 && i < FileCount() ? files[size_t(i)].get() : nullptr;
}

void CExtensionPackage::SetFileCount(int32_t n) {
  size_t count = n < 0 ? 0 : size_t(n);
  files.resize(count);
  for (auto& f : files)
    if (!f) f = std::make_unique<CExtensionFile>();
}

CExtensionFunction* CExtensionPackage::FindFunctionByName(const std::string& wanted) const {
  for (const auto& file : files)
    if (CExtensionFunction* f = file->FindFunctionByName(wanted)) return f;
  return nullptr;
}

CExtensionFunction* CExtensionPackage::FindFunctionById(int32_t wanted) const {
  for (const auto& file : files)
    if (CExtensionFunction* f = file->FindFunctionById(wanted)) return f;
  return nullptr;
}

std::string CExtensionPackage::FolderPath() const { return GetTempFolder() + "/" + folder_name; }

bool CExtensionPackage::MakePackageFolder(std::string& folder) const {
  // The folder name comes from the data, so anything but a single component is refused, as is an
  // empty temporary folder.
  if (GetTempFolder().empty() || !IsPlainFileName(folder_name)) return false;
  folder = FolderPath();
  return platform::MakeFolders(folder);
}

bool CExtensionPackage::LoadFromStream(CStream& s) {
  Clear();
  if (s.ReadInteger() != kExtensionVersion) return false;
  name = s.ReadString();
  folder_name = s.ReadString();
  int32_t file_count = s.ReadInteger();
  if (!CountFits(file_count, kMinFileBytes, s)) return false;
  SetFileCount(file_count);
  for (auto& f : files)
    if (!f->LoadFromStream(s)) return false;
  // Tidying runs before the data block, so script code attaches by the trimmed and defaulted
  // external names.
  TidyFunctions();
  auto data = s.ReadStream();
  return WriteFiles(*data);
}

void CExtensionPackage::TidyFunctions() {
  for (auto& file : files) {
    for (auto& f : file->functions) {
      f->name = TrimBlanks(f->name);
      f->external_name = TrimBlanks(f->external_name);
      if (f->external_name.empty()) f->external_name = f->name;
      // With five or more arguments, every type is forced to real, whatever the record said.
      if (f->argument_count >= 5) f->argument_types.fill(kExtensionTypeReal);
    }
  }
}

// The data block: a plain seed, then the substituted bytes holding one
// compressed block per file that carries data. Names from the data become
// single path components inside the temporary folder, never more.
bool CExtensionPackage::WriteFiles(CStream& data) {
  int32_t seed = data.ReadInteger();
  // The seed is read before descrambling, so it is taken as stored, and the descrambling uses it
  // for the bytes that follow.
  data.DescrambleRange(seed, int32_t(data.Position()) + 1, 0);
  std::string folder;
  for (const auto& f : files) {
    if (f->kind == kExtensionFileNoData) continue;
    // A block is read for every file with data, even one of a kind neither written nor split, so
    // the later blocks stay in step.
    auto bytes = data.ReadCompressedStream();
    if (f->kind == kExtensionFileDll || f->kind == kExtensionFileOther) {
      // The folder is made once, on the first file that needs it.
      if (folder.empty() && !MakePackageFolder(folder)) return false;
      // A name with a separator, a drive or a dot component fails the whole package, and nothing
      // is written for it.
      if (!IsPlainFileName(f->file_name)) return false;
      if (!platform::WriteWholeFile(folder + "/" + f->file_name, bytes->Data(), bytes->Size())) return false;
    } else if (f->kind == kExtensionFileScript) {
      // Script text is not written to disk; it is split into function code instead.
      f->SplitCode(*bytes);
    }
  }
  return true;
}
