// The file system built-ins: file and folder tests and changes, the one file
// search, file names taken apart, included files, programs and documents,
// the command line, the environment and disk space.
#include <algorithm>
#include <cctype>

#include "core/loop/run_state.h"
#include "core/resources/included_file.h"
#include "core/resources/included_files.h"
#include "core/loading/application.h"
#include "core/loading/secure_mode.h"
#include "core/loading/temp_folder.h"
#include "functions/function_file.h"
#include "functions/function_frame.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_translate.h"
#include "platform/files/self_exe.h"
#include "platform/text/cp1252.h"
#include "script/error_report.h"

namespace {

// Every handler has the registry's signature; these ignore both instances and the argument count.
#define HANDLER(name) bool name(CInstance*, CInstance*, int, RValue* args, RValue& result)

// Secure mode's messages of this group spell "Secure" with a capital S.
bool Refused(bool refused, const std::string& message) {
  // The flag is returned unchanged, so a caller can test and return in one line.
  if (refused) ShowRuntimeError(message, false);
  return refused;
}

// ---- files and folders

HANDLER(F_file_exists) {
  // A folder of that name gives false, since only a regular file counts.
  SetResultBool(result, platform::IsRegularFile(platform::NativePath(ArgString(args, 0))));
  return true;
}

HANDLER(F_file_delete) {
  (void)result;
  const std::string& name = ArgString(args, 0);
  if (Refused(SecureRefusesName(name), "In Secure mode you cannot delete file " + name)) return true;
  // A failed delete is not reported.
  platform::DeleteFileAt(platform::NativePath(name));
  return true;
}

HANDLER(F_file_rename) {
  (void)result;
  const std::string& from = ArgString(args, 0);
  const std::string& to = ArgString(args, 1);
  if (Refused(SecureRefusesName(from) || SecureRefusesName(to),
              "In Secure mode you cannot rename file " + from + " into " + to))
    return true;
  // A failed rename is not reported.
  platform::RenameNoReplace(platform::NativePath(from), platform::NativePath(to));
  return true;
}

HANDLER(F_file_copy) {
  (void)result;
  const std::string& from = ArgString(args, 0);
  const std::string& to = ArgString(args, 1);
  if (Refused(SecureRefusesName(from) || SecureRefusesName(to),
              "In Secure mode you cannot copy file " + from + " to " + to))
    return true;
  // A missing source is not reported; a target that cannot be written is.
  const std::string source = platform::NativePath(from);
  if (platform::IsRegularFile(source) && !platform::CopyFileTo(source, platform::NativePath(to)))
    ShowRuntimeError("Failed to copy file " + from + " to " + to, false);
  return true;
}

HANDLER(F_directory_exists) {
  SetResultBool(result, platform::IsFolder(platform::NativePath(ArgString(args, 0))));
  return true;
}

HANDLER(F_directory_create) {
  (void)result;
  const std::string& name = ArgString(args, 0);
  if (Refused(SecureRefusesName(name), "In Secure mode you cannot create directory " + name)) return true;
  platform::MakeFolders(platform::NativePath(name));
  return true;
}

HANDLER(F_file_attributes) {
  int32_t bits = 0;
  // -1 when the attributes cannot be read. Otherwise the result is whether any bit of the mask is
  // set: bits 2 with mask 6 gives true.
  if (!platform::FileAttributeBits(platform::NativePath(ArgString(args, 0)), bits)) {
    SetResultReal(result, -1);
    return true;
  }
  SetResultBool(result, (bits & ArgInt(args, 1)) != 0);
  return true;
}

// ---- the file search

struct RFileSearch {
  // Set only when file_find_first found at least one match; next indexes the match to return next.
  bool active = false;
  std::vector<std::string> matches;
  size_t next = 0;
};
RFileSearch g_search;

// Windows wildcard matching without regard to case: "*" any run, "?" one
// character, and a mask ending in ".*" also matches names without a point.
bool WildMatch(const char* mask, const char* name) {
  if (*mask == '\0') return *name == '\0';
  // A star tries every suffix of the name, the empty one last, so "a*c" matches "abc" by letting
  // the star take "b".
  if (*mask == '*') {
    for (const char* n = name;; ++n) {
      if (WildMatch(mask + 1, n)) return true;
      if (*n == '\0') return false;
    }
  }
  if (*name == '\0') return false;
  if (*mask != '?' && tolower(static_cast<unsigned char>(*mask)) != tolower(static_cast<unsigned char>(*name)))
    return false;
  return WildMatch(mask + 1, name + 1);
}

bool MaskMatches(const std::string& mask, const std::string& name) {
  if (WildMatch(mask.c_str(), name.c_str())) return true;
  // "*.*" fails on "README" because no point exists. It is then retried on "README.", where the
  // first star takes "README" and the last one takes nothing.
  return mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos &&
         WildMatch(mask.c_str(), (name + ".").c_str());
}

// Hidden (2), system (4) and folder (16) entries need their bit in attr.
bool AttributesAllow(int32_t bits, int32_t attr) { return (bits & 22 & ~attr) == 0; }

std::vector<std::string> FindMatches(const std::string& mask_text, int32_t attr) {
  // The mask is split at its last backslash, slash or colon, and the folder keeps that separator.
  // "saves\*.sav" gives folder "saves\" and mask "*.sav"; no separator searches ".".
  size_t cut = mask_text.find_last_of("\\/:");
  std::string folder = cut == std::string::npos ? std::string() : mask_text.substr(0, cut + 1);
  std::string mask = cut == std::string::npos ? mask_text : mask_text.substr(cut + 1);
  std::string native = platform::NativePath(folder.empty() ? std::string(".") : folder);
  std::vector<platform::RFolderEntry> entries;
  // An empty mask or a folder that cannot be listed yields no matches.
  if (mask.empty() || !platform::ListFolder(native, entries)) return {};
  // Each entry by its game name (in Windows-1252) beside its name on disk.
  struct Entry {
    std::string game, disk;
  };
  // "." and ".." always come first, unsorted, and still pass the mask and attribute tests like any
  // entry.
  std::vector<Entry> names = {{".", "."}, {"..", ".."}};
  std::vector<Entry> rest;
  for (const auto& e : entries) rest.push_back({platform::GameFileName(e.name), e.name});
  // The sort ignores case, so names differing only in case have no fixed order between them.
  std::sort(rest.begin(), rest.end(), [](const Entry& a, const Entry& b) {
    return std::lexicographical_compare(a.game.begin(), a.game.end(), b.game.begin(), b.game.end(), [](char x, char y) {
      return tolower(static_cast<unsigned char>(x)) < tolower(static_cast<unsigned char>(y));
    });
  });
  names.insert(names.end(), rest.begin(), rest.end());
  std::vector<std::string> matches;
  for (const auto& name : names) {
    int32_t bits = 0;
    // The mask is tested on the game's name, while the attributes are read through the name on
    // disk.
    if (!MaskMatches(mask, name.game) || !platform::FileAttributeBits(native + "/" + name.disk, bits)) continue;
    if (AttributesAllow(bits, attr)) matches.push_back(name.game);
  }
  return matches;
}

HANDLER(F_file_find_first) {
  // Any earlier search is dropped, and the result is an empty string when nothing matches.
  g_search = RFileSearch{};
  SetResultString(result, std::string());
  g_search.matches = FindMatches(ArgString(args, 0), ArgInt(args, 1));
  if (g_search.matches.empty()) return true;
  g_search.active = true;
  // The first match is returned now, so the next call starts at index 1.
  g_search.next = 1;
  SetResultString(result, g_search.matches[0]);
  return true;
}

bool F_file_find_next(CInstance*, CInstance*, int, RValue*, RValue& result) {
  SetResultString(result, std::string());
  // Once the list is used up, or no search is active, every call returns an empty string.
  if (g_search.active && g_search.next < g_search.matches.size()) SetResultString(result, g_search.matches[g_search.next++]);
  return true;
}

bool F_file_find_close(CInstance*, CInstance*, int, RValue*, RValue&) {
  g_search = RFileSearch{};
  return true;
}

// ---- file names (delimiters: backslash and colon)

// Zero-based index of the last character of chars in name, or npos.
size_t LastDelimiter(const std::string& name, const char* chars) { return name.find_last_of(chars); }

HANDLER(F_filename_name) {
  const std::string& s = ArgString(args, 0);
  // Only backslash and colon split names, so a forward slash stays in the name. "C:\a\b.txt" gives
  // "b.txt".
  size_t i = LastDelimiter(s, "\\:");
  SetResultString(result, i == std::string::npos ? s : s.substr(i + 1));
  return true;
}

HANDLER(F_filename_path) {
  const std::string& s = ArgString(args, 0);
  size_t i = LastDelimiter(s, "\\:");
  // The path keeps its final delimiter: "C:\a\b.txt" gives "C:\a\".
  SetResultString(result, i == std::string::npos ? std::string() : s.substr(0, i + 1));
  return true;
}

HANDLER(F_filename_dir) {
  const std::string& s = ArgString(args, 0);
  size_t i = LastDelimiter(s, "\\:");
  if (i == std::string::npos) return SetResultString(result, std::string()), true;
  // The final backslash goes unless it is the root's ("C:\", "\\", "\").
  if (i > 0 && s[i] == '\\' && s[i - 1] != '\\' && s[i - 1] != ':') --i;
  SetResultString(result, s.substr(0, i + 1));
  return true;
}

HANDLER(F_filename_drive) {
  const std::string& s = ArgString(args, 0);
  std::string drive;
  if (s.size() >= 2 && s[1] == ':') {
    drive = s.substr(0, 2);
  } else if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
    // "\\server\share": up to the backslash after the share.
    size_t i = 2;
    int seen = 0;
    // "\\srv\share\f" stops at the backslash before "f", which step 891 then excludes, giving
    // "\\srv\share". Without that backslash the whole text is kept.
    while (i + 1 < s.size() && seen < 2) {
      if (s[i] == '\\') ++seen;
      if (seen < 2) ++i;
    }
    if (i < s.size() && s[i] == '\\') --i;
    drive = s.substr(0, i + 1);
  }
  SetResultString(result, drive);
  return true;
}

// Index of the extension's point, or npos when the name has none.
size_t ExtensionPoint(const std::string& s) {
  // Only a point counts, so a point before the last backslash or colon is not an extension:
  // "a.b\c" has none.
  size_t i = LastDelimiter(s, ".\\:");
  return i != std::string::npos && s[i] == '.' ? i : std::string::npos;
}

HANDLER(F_filename_ext) {
  const std::string& s = ArgString(args, 0);
  size_t i = ExtensionPoint(s);
  // The extension includes its point, for example ".txt".
  SetResultString(result, i == std::string::npos ? std::string() : s.substr(i));
  return true;
}

HANDLER(F_filename_change_ext) {
  const std::string& s = ArgString(args, 0);
  size_t i = ExtensionPoint(s);
  // A name without an extension gets the new text appended; the point must be part of ext.
  SetResultString(result, (i == std::string::npos ? s : s.substr(0, i)) + ArgString(args, 1));
  return true;
}

// ---- included files

CDataFile* IncludedFile(const std::string& name, const char* missing) {
  // A negative index and a null file are both reported, and the caller receives null.
  int32_t index = FindIncludedFile(name);
  CDataFile* file = index < 0 ? nullptr : GetIncludedFile(index);
  if (!file) ShowRuntimeError(missing, false);
  return file;
}

HANDLER(F_export_include_file) {
  (void)result;
  if (CDataFile* file = IncludedFile(ArgString(args, 0), "Trying to export non-existing file.")) file->Export();
  return true;
}

HANDLER(F_export_include_file_location) {
  (void)result;
  if (Refused(g_run.secure_mode, "In secure mode you cannot export a file to a location.")) return true;
  if (CDataFile* file = IncludedFile(ArgString(args, 0), "Trying to export non-existing file."))
    file->SaveToFile(ArgString(args, 1));
  return true;
}

HANDLER(F_discard_include_file) {
  (void)result;
  if (CDataFile* file = IncludedFile(ArgString(args, 0), "Trying to discard non-existing file.")) file->Discard();
  return true;
}

// ---- programs

// The game's strings reach the program as its argument vector only: no
// shell ever reads them.
HANDLER(F_execute_program) {
  (void)result;
  const std::string& prog = ArgString(args, 0);
  if (Refused(g_run.secure_mode, "In Secure mode you cannot execute program " + prog)) return true;
  // The wait flag is the raw real, not rounded.
  if (!RunProgram(prog, ArgString(args, 1), std::string(), args[2].real >= 0.5))
    ShowRuntimeError("Cannot execute " + prog, false);
  return true;
}

// A name counts as an address when it contains "://" anywhere or starts with "mailto:".
bool IsAddress(const std::string& s) { return s.find("://") != std::string::npos || s.rfind("mailto:", 0) == 0; }

HANDLER(F_execute_shell) {
  (void)result;
  const std::string& prog = ArgString(args, 0);
  if (Refused(g_run.secure_mode, "In Secure mode you cannot execute program " + prog)) return true;
  // The desktop's handler cannot report a missing document, so it is checked here.
  bool ok = (IsAddress(prog) || platform::PathExists(platform::NativePath(prog))) &&
            OpenDocument(prog, ArgString(args, 1), std::string());
  if (!ok) ShowRuntimeError("Cannot execute " + prog, false);
  return true;
}

// ---- command line and environment

bool F_parameter_count(CInstance*, CInstance*, int, RValue*, RValue& result) {
  size_t n = g_application.arguments.size();
  // The first argument is left out of the count, and an empty list counts 0.
  SetResultReal(result, n > 0 ? double(n - 1) : 0.0);
  return true;
}

HANDLER(F_parameter_string) {
  int64_t n = ArgInt64(args, 0);
  const auto& argv = g_application.arguments;
  std::string text;
  // Index 0 gives the running executable's path rather than the first stored argument. A negative
  // or too large index leaves the text empty before the conversion.
  if (n == 0) text = platform::SelfExePath();
  else if (n > 0 && size_t(n) < argv.size()) text = argv[size_t(n)];
  // Arguments often name files: they keep to the file names' form.
  SetResultString(result, platform::GameFileName(text));
  return true;
}

HANDLER(F_environment_get_variable) {
  // Values often name folders ("HOME"): they keep to the file names' form.
  SetResultString(result, platform::GameFileName(platform::GetEnvironment(platform::Cp1252ToUtf8(ArgString(args, 0)))));
  return true;
}

// ---- disk space

// The folder whose file system stands for the drive argument: the game's
// folder when none is given; any drive letter names the one root, as in
// the path translator; other characters name no drive.
bool DriveFolder(int argc, const RValue* args, std::string& folder) {
  // The rows allow any count, so argc may be 0, which means the game's folder.
  std::string text = argc > 0 ? ArgString(args, 0) : std::string();
  if (text.empty()) {
    folder = platform::CurrentFolder();
    return true;
  }
  // Only the first character matters: "d" and "D:\x" both give the root built from "D:\".
  char c = char(toupper(static_cast<unsigned char>(text[0])));
  if (c < 'A' || c > 'Z') return false;
  folder = platform::NativeSeparators(std::string(1, c) + ":\\");
  return true;
}

bool DiskQuery(int argc, const RValue* args, RValue& result, bool free_space) {
  std::string folder;
  int64_t free_bytes = 0, total_bytes = 0;
  // -1 when the drive text names no drive or the space query fails.
  if (!DriveFolder(argc, args, folder) || !platform::DiskSpace(folder, free_bytes, total_bytes)) {
    SetResultReal(result, -1);
    return true;
  }
  // Bytes are returned as a real.
  SetResultReal(result, double(free_space ? free_bytes : total_bytes));
  return true;
}

bool F_disk_free(CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
  return DiskQuery(argc, args, result, true);
}
bool F_disk_size(CInstance*, CInstance*, int argc, RValue* args, RValue& result) {
  return DiskQuery(argc, args, result, false);
}

const RFunctionRow kSystemRows[] = {
    {"file_exists", F_file_exists, 1, "fname"},
    {"file_delete", F_file_delete, 1, "fname"},
    {"file_rename", F_file_rename, 2, "fname, fname2"},
    {"file_copy", F_file_copy, 2, "fname, fname2"},
    {"directory_exists", F_directory_exists, 1, "dname"},
    {"directory_create", F_directory_create, 1, "dname"},
    {"file_find_first", F_file_find_first, 2, "mask, attr"},
    {"file_find_next", F_file_find_next, 0, ""},
    {"file_find_close", F_file_find_close, 0, ""},
    {"file_attributes", F_file_attributes, 2, "fname, attr"},
    {"filename_name", F_filename_name, 1, "fname"},
    {"filename_path", F_filename_path, 1, "fname"},
    {"filename_dir", F_filename_dir, 1, "fname"},
    {"filename_drive", F_filename_drive, 1, "fname"},
    {"filename_ext", F_filename_ext, 1, "fname"},
    {"filename_change_ext", F_filename_change_ext, 2, "fname, ext"},
    {"export_include_file", F_export_include_file, 1, "name"},
    {"export_include_file_location", F_export_include_file_location, 2, "name, fname"},
    {"discard_include_file", F_discard_include_file, 1, "name"},
    {"execute_program", F_execute_program, 3, "prog, args, wait"},
    {"execute_shell", F_execute_shell, 2, "prog, args"},
    {"parameter_count", F_parameter_count, 0, ""},
    {"parameter_string", F_parameter_string, 1, "n"},
    {"environment_get_variable", F_environment_get_variable, 1, "name"},
};

// Both accept any number of arguments; only the first is read.
const RFunctionRow kDiskRows[] = {
    {"disk_free", F_disk_free, -1, "drive, ..."},
    {"disk_size", F_disk_size, -1, "drive, ..."},
};

}  // namespace

// This clears the search the same way file_find_close does.
void ResetFileSearch() { g_search = RFileSearch{}; }

std::span<const RFunctionRow> FileSystemRows() { return kSystemRows; }
std::span<const RFunctionRow> FileDiskRows() { return kDiskRows; }
