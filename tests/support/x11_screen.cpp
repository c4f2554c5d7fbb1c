#include "tests/support/x11_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "graphics/bitmap.h"
#include "platform/process/process_capture.h"

bool ToolsRequired() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string value = ci;
  return !value.empty() && value != "0" && value != "false";
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

namespace {

// Where the locks on display numbers live: one place for every test of
// every build on the machine, as the X servers' sockets are.
constexpr const char* kDisplayLocks = "/tmp/vantrel-x11-displays";

// A value in single quotes for the shell.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::string XvfbScript(const std::string& inner, const std::string& folder, const std::string& screen,
                       const std::string& options) {
  // Each server gets a display number that no other server started this way
  // can be taking or releasing meanwhile: the script holds a lock on the
  // number (a file in kDisplayLocks, on descriptor 9, inherited by the
  // server) from before its server starts until after it has ended. A server
  // that ends unlinks its socket, and one of the same number starting beside
  // it could lose its own. The numbers start at a random place from 100 on,
  // away from the lowest free ones that servers finding their own number
  // take, and from a number another test just gave up. A number some other
  // server holds (its lock file or socket is there, or the server refuses
  // it) is passed over. The server counts as ready once the lock file names
  // it and a client sees its root window. It never resets: by default a
  // server starts afresh when its last client leaves (the readiness check,
  // or one game of several run on it), and refuses connections meanwhile.
  return "log=" + Quoted(folder + "/xvfb.log") + "; locks=" + Quoted(kDisplayLocks) +
         "\n"
         "mkdir -p \"$locks\" 2> /dev/null; chmod 1777 \"$locks\" 2> /dev/null\n"
         "xvfb=\n"
         "trap '[ -z \"$xvfb\" ] || { kill $xvfb 2> /dev/null; wait $xvfb 2> /dev/null; }' EXIT\n"
         "n=$(( $(od -An -N2 -tu2 /dev/urandom) % 800 ))\n"
         "for try in $(seq 40); do\n"
         "  d=$(( (n + try) % 800 + 100 ))\n"
         "  [ -e /tmp/.X$d-lock ] || [ -e /tmp/.X11-unix/X$d ] && continue\n"
         "  ( : >> \"$locks/$d\" ) 2> /dev/null || continue\n"
         "  exec 9>> \"$locks/$d\"\n"
         "  if ! flock -n 9 || [ -e /tmp/.X$d-lock ]; then exec 9>&-; continue; fi\n"
         "  Xvfb :$d -screen 0 " + Quoted(screen) + " -nolisten tcp -noreset " + options + " > \"$log\" 2>&1 &\n"
         "  xvfb=$!\n"
         "  DISPLAY=:$d; export DISPLAY\n"
         "  i=0\n"
         "  while kill -0 $xvfb 2> /dev/null && [ $i -lt 2400 ]; do\n"
         "    [ \"$(tr -d ' ' 2> /dev/null < /tmp/.X$d-lock)\" = $xvfb ] && xwininfo -root > /dev/null 2>&1 && break\n"
         "    i=$((i+1)); sleep 0.05\n"
         "  done\n"
         "  kill -0 $xvfb 2> /dev/null && [ $i -lt 2400 ] && break\n"
         "  kill $xvfb 2> /dev/null; wait $xvfb 2> /dev/null; xvfb=; exec 9>&-\n"
         "done\n"
         "[ -n \"$xvfb\" ] || { echo \"Xvfb found no display it could serve:\" >&2; cat \"$log\" >&2; exit 93; }\n"
         "(\n" + inner + "\n)\n"
         "status=$?\n"
         "[ $status -eq 0 ] || { echo \"--- Xvfb on $DISPLAY:\" >&2; cat \"$log\" >&2; }\n"
         "exit $status\n";
}

std::string MissingXServer() {
  std::string missing;
  for (const char* program : {"Xvfb", "xwd", "xwininfo", "flock"})
    if (FindProgram(program).empty()) missing += std::string(missing.empty() ? "" : ", ") + program;
  return missing;
}

namespace {
uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
}  // namespace

bool ReadXwd(const std::string& file, TBitmap32& out, std::string& why) {
  std::ifstream f(file, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.size() < 100) return why = "dump too short", false;
  const uint32_t header = BigEndian(b, 0), format = BigEndian(b, 8), width = BigEndian(b, 16),
                 height = BigEndian(b, 20), byte_order = BigEndian(b, 28), bpp = BigEndian(b, 44),
                 line = BigEndian(b, 48), colours = BigEndian(b, 76);
  if (format != 2 || (bpp != 24 && bpp != 32) || width == 0 || width > 10000 || height > 10000)
    return why = "not a 24- or 32-bit ZPixmap dump", false;
  const size_t step = bpp / 8;
  const size_t pixels = size_t(header) + size_t(colours) * 12;
  if (line < width * step || b.size() < pixels + size_t(line) * height) return why = "dump size does not add up", false;
  out.SetSize(int32_t(width), int32_t(height));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = &b[pixels + size_t(y) * line + size_t(x) * step];
      const uint32_t v = byte_order == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                                         : uint32_t(p[step - 1]) | uint32_t(p[step - 2]) << 8 | uint32_t(p[step - 3]) << 16;
      out.SetPixel(int32_t(x), int32_t(y), 0xFF000000u | v);
    }
  return true;
}

namespace {
constexpr const char* kChildFolderVariable = "X11_CHILD_FOLDER";
}  // namespace

void ExpectPassInsideXvfb(const std::string& test, const std::string& child_flag, const std::string& folder) {
  const std::string missing = MissingXServer();
  if (!missing.empty()) SKIP_FOR_WANT_OF(missing << " not installed (packages xvfb, x11-apps, x11-utils): no real window");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string own = folder + "/" + std::to_string(getpid());
  std::filesystem::remove_all(own);
  std::filesystem::create_directories(own);
  const platform::RChildResult r =
      platform::RunAndCapture({"/bin/sh", "-c", XvfbScript("\"$X11_SELF\" --gtest_filter=" + test, own)},
                              {child_flag + "=1", "SDL_VIDEODRIVER=x11", "X11_SELF=" + self,
                               std::string(kChildFolderVariable) + "=" + own},
                              {"WAYLAND_DISPLAY"}, ".", 240000);
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
  if (!::testing::Test::HasFailure()) {
    std::error_code ec;
    std::filesystem::remove_all(own, ec);
  }
}

std::string XChildFolder() {
  const char* own = std::getenv(kChildFolderVariable);
  return own != nullptr ? own : ".";
}
