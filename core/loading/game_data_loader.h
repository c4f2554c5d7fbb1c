// Finding, reading and preparing the game data appended to the executable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CStream;
namespace platform {
struct SdlWindow;
using WindowHandle = SdlWindow*;
}  // namespace platform

constexpr int32_t kGameDataMarker = 1234321;
constexpr size_t kFirstMarkerOffset = 697344;
constexpr size_t kMarkerStep = 10000;
constexpr int32_t kGameDataVersion = 800;

bool OpenGameData();
// Both make the game window of the one given (the program's main window;
// null without a video driver).
bool PrepareGame(platform::WindowHandle window);
bool PrepareGraphics(platform::WindowHandle window);

// Reads game data held in memory (from its version field on) exactly as the
// start-up does, without windows or message boxes: the first message that
// start-up would show is returned in message. Exceptions become the start-up's
// corrupted-file message, as they would there.
bool ReadGameDataBytes(const uint8_t* data, size_t size, std::string& message);
// The same, taking the bytes over (no copy of them is made).
bool ReadGameDataVector(std::vector<uint8_t> bytes, std::string& message);
