#include "platform/files/path_translate.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/text/cp1252.h"

namespace platform {

namespace {

bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

bool HasControlCharacter(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

// The absolute path with every link resolved; false when a part is missing.
bool ResolvedPath(const std::string& p, std::string& resolved) {
  char buf[PATH_MAX];
  if (!realpath(p.c_str(), buf)) return false;
  resolved = buf;
  return true;
}

// The game's form of one name read from the disk: its Windows-1252 form
// when it is UTF-8 of characters the code page holds; else its bytes as they
// are (a name in an older single-byte encoding, or one with characters the
// code page lacks), which the translation finds again as given.
std::string GameComponent(const std::string& disk_name) {
  std::string game;
  return Utf8ToCp1252Exactly(disk_name, game) ? game : disk_name;
}

bool SameWithoutCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Cp1252Upper(static_cast<unsigned char>(a[i])) != Cp1252Upper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The entry of folder whose game name equals name without regard to case.
bool FindCaseless(const std::string& folder, const std::string& name, std::string& found) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    if (SameWithoutCase(GameComponent(e->d_name), name)) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

// The disk's entry for one component of a game's name under base (which
// ends in '/' or is empty): its UTF-8 form, else the bytes as given (a
// name the disk holds in another encoding, or a folder the system named),
// else a match without regard to case. False when none exists.
bool FindComponent(const std::string& base, const std::string& comp, std::string& entry) {
  entry = Cp1252ToUtf8(comp);
  if (Exists(base + entry)) return true;
  if (entry != comp && Exists(base + comp)) {
    entry = comp;
    return true;
  }
  return comp != "." && comp != ".." && FindCaseless(base.empty() ? "." : base, comp, entry);
}

}  // namespace

std::string NativeSeparators(const std::string& game_path) {
  std::string p = game_path;
  for (char& c : p)
    if (c == '\\') c = '/';
  // A drive letter prefix names the root of the one file system.
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    p = p.size() == 2 ? std::string("/") : p.substr(2);
    if (p.empty() || p[0] != '/') p = "/" + p;
  }
  return p;
}

std::string NativePath(const std::string& game_path) {
  const std::string p = NativeSeparators(game_path);
  if (p.empty()) return p;
  const std::string utf8 = Cp1252ToUtf8(p);
  if (Exists(utf8)) return utf8;
  if (utf8 != p && Exists(p)) return p;
  // Walk the components, finding each one that does not exist as written.
  std::string out;
  size_t i = 0;
  if (p[0] == '/') {
    out = "/";
    i = 1;
  }
  bool lost = false;  // once a component is missing, the rest is kept as given
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    const std::string comp = p.substr(i, j - i);
    if (!comp.empty()) {
      std::string entry;
      if (lost || !FindComponent(out, comp, entry)) {
        lost = true;
        entry = Cp1252ToUtf8(comp);
      }
      out += entry;
      if (j < p.size()) out += '/';
    } else if (j < p.size() && !out.empty() && out.back() != '/') {
      out += '/';
    }
    i = j + 1;
  }
  return out;
}

std::string GameFileName(const std::string& disk_path) {
  std::string out;
  size_t i = 0;
  while (i <= disk_path.size()) {
    size_t j = disk_path.find('/', i);
    if (j == std::string::npos) j = disk_path.size();
    out += GameComponent(disk_path.substr(i, j - i));
    if (j < disk_path.size()) out += '/';
    i = j + 1;
  }
  return out;
}

bool NameStaysInCurrentFolder(const std::string& game_name) {
  if (HasControlCharacter(game_name)) return false;
  const std::string plain = NativeSeparators(game_name);
  if (plain.find('/') != std::string::npos || plain == "." || plain == "..") return false;
  if (plain.empty()) return true;
  const std::string entry = NativePath(plain);
  struct stat st;
  if (lstat(entry.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  std::string folder, target;
  if (!ResolvedPath(".", folder) || !ResolvedPath(entry, target)) return false;
  if (folder == "/") return target != "/";
  return target.size() > folder.size() + 1 && target.compare(0, folder.size(), folder) == 0 &&
         target[folder.size()] == '/';
}

}  // namespace platform
