// The microsecond clock and the wait that keeps the window responsive, the
// "#" line breaks of the game's texts, fonts described by one line of text,
// and the display's size, depth, frequency, modes and mouse position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// ---- frame timing ----
void InitFrameTimer();
// Microseconds since the base, wrapping as a signed 32-bit count.
int64_t GetTimeMicroseconds();
// Waits while processing window messages: sleeps first when the wait is
// 2000 microseconds or more, then pumps until the time is up or the clock
// jumped back.
void WaitMicroseconds(int64_t duration);
// The window message pump the wait calls (set by the main window; none by default).
using TMessagePump = void (*)();
void SetMessagePump(TMessagePump pump);
void ProcessMessages();

// ---- texts ----
// "#" becomes a carriage return; "\#" becomes "#".
std::string ExpandHashNewlines(const std::string& text);

struct RFontDescription {
  std::string name;
  int32_t size = 0;
  int32_t colour = 0;
  bool bold = false, italic = false, underline = false, strikeout = false;
};
// "name,size,colour,bold,italic,underline,strikeout" in comma-text form;
// null when there are fewer than seven items or size or colour is no number.
std::unique_ptr<RFontDescription> CreateFontFromText(const std::string& text);
// The comma-text split: separators are commas and blanks; "..." quotes.
void SplitCommaText(const std::string& text, std::string* items, int32_t max_items, int32_t& count);

// ---- display ----
int32_t GetDisplayWidth();
int32_t GetDisplayHeight();
int32_t GetDisplayFrequency();
int32_t GetDisplayColorDepth();
bool TestDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool SetDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool SetDisplaySize(int32_t width, int32_t height);
bool SetDisplayFrequency(int32_t frequency);
bool SetDisplayColorDepth(int32_t depth);
void ResetDisplayMode();
int32_t GetDisplayMouseX();
int32_t GetDisplayMouseY();
void SetDisplayMouse(int32_t x, int32_t y);
