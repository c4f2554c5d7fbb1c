/*
 * Gathers frame timing, text parsing and display control. InitFrameTimer sets the base for
 * GetTimeMicroseconds, which WaitMicroseconds polls while calling the installed message pump.
 * SplitCommaText feeds CreateFontFromText. The display functions read and set modes through the
 * platform layer, and a static object restores the desktop mode when the program exits.
 */
#include "graphics/display.h"

#include <cstdlib>
#include <vector>

#include "platform/display_modes.h"
#include "platform/mono_clock.h"

namespace {
// Stays 0 until InitFrameTimer runs, so earlier readings count from the monotonic clock's own
// origin.
int64_t g_clock_base = 0;
TMessagePump g_pump = nullptr;

bool ParseInteger(const std::string& s, int32_t& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  // The whole string must be a base-10 number within the int32 range, so 12x fails. out is left
  // untouched on failure.
  if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  out = int32_t(v);
  return true;
}

// Restores the desktop's mode when the program ends.
struct DisplayFinalizer {
  ~DisplayFinalizer() { platform::DisplayResetMode(); }
} g_display_finalizer;
}  // namespace

void InitFrameTimer() { g_clock_base = platform::MonotonicMicros(); }

int64_t GetTimeMicroseconds() {
  const int64_t diff = platform::MonotonicMicros() - g_clock_base;
  // Only the low 32 bits are kept, as a signed count, so after 2^31 microseconds (about 35.8
  // minutes) the time turns negative.
  return int64_t(int32_t(uint32_t(uint64_t(diff))));
}

void SetMessagePump(TMessagePump pump) { g_pump = pump; }

void ProcessMessages() {
  if (g_pump != nullptr) g_pump();
}

void WaitMicroseconds(int64_t duration) {
  if (duration < 1) return;
  const int64_t start = GetTimeMicroseconds();
  const int64_t end = start + duration;
  // Example: a 5500 microsecond wait first sleeps (5500 - 1000) / 1000 * 1000 = 4000, which always
  // leaves at least a millisecond to poll.
  if (duration >= 2000) platform::SleepMicros((duration - 1000) / 1000 * 1000);
  for (;;) {
    ProcessMessages();
    const int64_t now = GetTimeMicroseconds();
    // now < start also catches the 32-bit wrap of the clock, which ends the wait at once.
    if (now < start || now >= end) break;
    // Short naps keep the processor free; they stay well under the
    // millisecond the loop is left with.
    platform::SleepMicros(std::min<int64_t>(end - now, 200));
  }
}

std::string ExpandHashNewlines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#') {
      // The backslash was already copied, so it is taken back: a\#b#c becomes a#b, a carriage
      // return, then c.
      if (i > 0 && text[i - 1] == '\\') {
        if (!out.empty()) out.pop_back();
        out.push_back('#');
      } else {
        out.push_back('\r');
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void SplitCommaText(const std::string& text, std::string* items, int32_t max_items, int32_t& count) {
  count = 0;
  size_t p = 0;
  const size_t n = text.size();
  // Spaces and control characters count as blanks, but NUL does not.
  auto blank = [&](size_t i) { return i < n && text[i] != '\0' && static_cast<unsigned char>(text[i]) <= ' '; };
  while (blank(p)) ++p;
  while (p < n) {
    std::string item;
    if (text[p] == '"') {
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          // Inside quotes a doubled quote stands for one quote.
          if (p + 1 < n && text[p + 1] == '"') {
            item.push_back('"');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item.push_back(text[p++]);
      }
    } else {
      while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',') item.push_back(text[p++]);
    }
    // Every item is counted, even past max_items, but only the first max_items are stored.
    if (count < max_items) items[count] = item;
    ++count;
    while (blank(p)) ++p;
    // One comma, with any blanks after it, ends an item, so a,,b gives a, an empty item and b.
    // Blanks alone also separate items, as in a b.
    if (p < n && text[p] == ',') {
      do {
        ++p;
      } while (blank(p));
    }
  }
}

std::unique_ptr<RFontDescription> CreateFontFromText(const std::string& text) {
  std::string items[7];
  int32_t count = 0;
  SplitCommaText(text, items, 7, count);
  if (count < 7) return nullptr;
  auto font = std::make_unique<RFontDescription>();
  font->name = items[0];
  if (!ParseInteger(items[1], font->size) || !ParseInteger(items[2], font->colour)) return nullptr;
  // A flag is true only for exactly 1: Arial,12,255,1,0,0,0 is a bold Arial of size 12 and colour
  // 255. Items after the seventh are ignored.
  font->bold = items[3] == "1";
  font->italic = items[4] == "1";
  font->underline = items[5] == "1";
  font->strikeout = items[6] == "1";
  return font;
}

int32_t GetDisplayWidth() { return platform::DisplayCurrentMode().width; }
int32_t GetDisplayHeight() { return platform::DisplayCurrentMode().height; }
int32_t GetDisplayFrequency() { return platform::DisplayCurrentMode().frequency; }
int32_t GetDisplayColorDepth() { return platform::DisplayCurrentMode().depth; }

bool TestDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth) {
  return platform::DisplayTestMode({width, height, frequency, depth});
}

bool SetDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth) {
  // Values below 1 are left as they are.
  const platform::RDisplayMode cur = platform::DisplayCurrentMode();
  // Width, height and depth below 1 take the current mode's values, but a frequency below 1 is
  // passed as 0.
  platform::RDisplayMode req{width >= 1 ? width : cur.width, height >= 1 ? height : cur.height,
                             frequency >= 1 ? frequency : 0, depth >= 1 ? depth : cur.depth};
  return platform::DisplaySetMode(req);
}

// The zeros make SetDisplayMode keep the other current values.
bool SetDisplaySize(int32_t width, int32_t height) { return SetDisplayMode(width, height, 0, 0); }
bool SetDisplayFrequency(int32_t frequency) { return SetDisplayMode(0, 0, frequency, 0); }
bool SetDisplayColorDepth(int32_t depth) { return SetDisplayMode(0, 0, 0, depth); }
void ResetDisplayMode() { platform::DisplayResetMode(); }

int32_t GetDisplayMouseX() {
  int32_t x, y;
  platform::DisplayMousePosition(x, y);
  return x;
}

int32_t GetDisplayMouseY() {
  int32_t x, y;
  platform::DisplayMousePosition(x, y);
  return y;
}

void SetDisplayMouse(int32_t x, int32_t y) { platform::DisplaySetMousePosition(x, y); }
