#include "platform/files/path_translate.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace platform {

namespace {

bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// The entry of folder whose name equals name without regard to ASCII case.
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

bool FindCaseless(const std::string& folder, const std::string& name, std::string& found) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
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
  std::string p = NativeSeparators(game_path);
  if (p.empty() || Exists(p)) return p;
  // Walk the components, fixing the case of each one that does not exist.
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
    std::string comp = p.substr(i, j - i);
    if (!comp.empty()) {
      std::string base = out;
      std::string cand = base + comp;
      if (!lost && !Exists(cand)) {
        std::string found;
        if (comp != "." && comp != ".." && FindCaseless(base.empty() ? "." : base, comp, found))
          cand = base + found;
        else
          lost = true;
      }
      out = cand;
      if (j < p.size()) out += '/';
    } else if (j < p.size() && !out.empty() && out.back() != '/') {
      out += '/';
    }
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
