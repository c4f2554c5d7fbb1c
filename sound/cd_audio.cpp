/*
 * Drives an audio CD by sending command strings to the "cdaudio" device and reading replies of at
 * most 19 characters. Most functions first send "open cdaudio" or ask for the media status, and
 * return 0 or false, or do nothing, when no disc is present. Functions that switch the device to
 * milliseconds set it back to "tmsf" afterwards. Numbers are read by ParseMciNumber, and positions
 * in tmsf are read from fixed fields of a "tt:mm:ss:ff" reply.
 */
#include "sound/cd_audio.h"

#include "platform/audio/cd_device.h"

namespace {

// The reply buffer of the CD routines holds 19 characters and the terminator.
constexpr size_t kCdReplySize = 20;

// Parses `count` characters starting at `first`, or gives 0 when the reply is shorter than
// `first`; for example, "03:02:15:00" with 3 and 2 gives 2.
int32_t NumberAt(const std::string& reply, size_t first, size_t count) {
  if (first >= reply.size()) return 0;
  return ParseMciNumber(reply.substr(first, count));
}

}  // namespace

static std::string SendMciCommand(const std::string& command) {
  return platform::MciSendString(command, kCdReplySize);
}

// Every character that is not a digit is skipped, so "1:05" reads as 105, and an empty reply gives
// 0.
int32_t ParseMciNumber(const std::string& reply) {
  // Wraps like the 32-bit accumulator it stands for instead of overflowing.
  uint32_t value = 0;
  for (char c : reply)
    if (c >= '0' && c <= '9') value = value * 10u + uint32_t(c - '0');
  return int32_t(value);
}

void InitCdAudio() {
  SendMciCommand("close cdaudio");
  SendMciCommand("open cdaudio");
}

bool IsCdPresent() {
  SendMciCommand("open cdaudio");
  return SendMciCommand("status cdaudio media present") == "true";
}

int32_t GetCdTrackCount() {
  SendMciCommand("open cdaudio");
  if (!IsCdPresent()) return 0;
  return ParseMciNumber(SendMciCommand("status cdaudio number of tracks"));
}

bool IsCdPlaying() {
  SendMciCommand("open cdaudio");
  if (!IsCdPresent()) return false;
  return SendMciCommand("status cdaudio mode") == "playing";
}

bool IsCdPaused() {
  SendMciCommand("open cdaudio");
  if (!IsCdPresent()) return false;
  if (SendMciCommand("status cdaudio mode") == "paused") return true;
  // A stopped disc counts as paused.
  return SendMciCommand("status cdaudio mode") == "stopped";
}

int32_t GetCdTrack() {
  SendMciCommand("open cdaudio");
  SendMciCommand("set cdaudio time format tmsf wait");
  if (!IsCdPresent()) return 0;
  // In tmsf the first two characters hold the track, so "03:01:20:00" gives 3.
  return NumberAt(SendMciCommand("status cdaudio position"), 0, 2);
}

int32_t GetCdLength() {
  SendMciCommand("open cdaudio");
  SendMciCommand("set cdaudio time format ms wait");
  int32_t length = 0;
  // The reply is in milliseconds because of the format set above; with no disc the length stays 0.
  if (IsCdPresent()) length = ParseMciNumber(SendMciCommand("status cdaudio length wait"));
  SendMciCommand("set cdaudio time format tmsf wait");
  return length;
}

int32_t GetCdTrackLength(int32_t track) {
  SendMciCommand("open cdaudio");
  // GetCdTrackCount gives 0 when there is no disc, so every track is rejected then.
  if (track < 1 || track > GetCdTrackCount()) return 0;
  SendMciCommand("set cdaudio time format milliseconds wait");
  int32_t length = 0;
  if (IsCdPresent())
    length = ParseMciNumber(SendMciCommand("status cdaudio length track " + std::to_string(track)));
  SendMciCommand("set cdaudio time format tmsf wait");
  return length;
}

int32_t GetCdPosition() {
  SendMciCommand("open cdaudio");
  SendMciCommand("set cdaudio time format milliseconds wait");
  int32_t position = 0;
  if (IsCdPresent()) position = ParseMciNumber(SendMciCommand("status cdaudio position"));
  SendMciCommand("set cdaudio time format tmsf wait");
  return position;
}

int32_t GetCdTrackPosition() {
  SendMciCommand("open cdaudio");
  SendMciCommand("set cdaudio time format tmsf wait");
  if (!IsCdPresent()) return 0;
  // For example, "02:01:30:40" gives 1 * 60000 + 30 * 1000 = 90000.
  std::string reply = SendMciCommand("status cdaudio position");
  // tt:mm:ss:ff; the frames are not counted.
  return NumberAt(reply, 3, 2) * 60000 + NumberAt(reply, 6, 2) * 1000;
}

void PlayCd(int32_t first, int32_t last) {
  if (!IsCdPresent()) return;
  SendMciCommand("set cdaudio time format tmsf wait");
  if (last < first) return;
  // A first track below 1 is raised to 1; the check above has already compared the unraised value
  // with `last`.
  if (first < 1) first = 1;
  // With 5 tracks, play 2 to 3 sends "from 2 to 4", which stops where track 4 begins; a last track
  // at or past the count plays on to the end of the disc.
  if (last < GetCdTrackCount())
    SendMciCommand("play cdaudio from " + std::to_string(first) + " to " + std::to_string(int64_t(last) + 1));
  else
    SendMciCommand("play cdaudio from " + std::to_string(first));
}

void StopCd() {
  if (IsCdPresent()) SendMciCommand("stop cdaudio");
}

void PauseCd() {
  if (IsCdPresent()) SendMciCommand("pause cdaudio");
}

void ResumeCd() {
  if (IsCdPresent()) SendMciCommand("play cdaudio");
}

void SetCdPosition(int32_t ms) {
  if (!IsCdPresent()) return;
  SendMciCommand("set cdaudio time format milliseconds wait");
  // A disc that is playing restarts from the new point, while otherwise seek only moves the
  // position.
  if (IsCdPlaying()) SendMciCommand("play cdaudio from " + std::to_string(ms));
  else SendMciCommand("seek cdaudio to " + std::to_string(ms));
  SendMciCommand("set cdaudio time format tmsf");
}

void SetCdTrackPosition(int32_t ms) {
  if (!IsCdPresent() || GetCdTrack() < 1) return;
  // For example, 90500 ms on track 2 becomes "2:1:30"; the leftover 500 ms is dropped.
  std::string target = std::to_string(GetCdTrack()) + ":" + std::to_string(ms / 60000) + ":" +
                       std::to_string((ms % 60000) / 1000);
  SendMciCommand("set cdaudio time format tmsf wait");
  if (IsCdPlaying()) SendMciCommand("play cdaudio from " + target);
  else SendMciCommand("seek cdaudio to " + target);
  SendMciCommand("set cdaudio time format tmsf");
}

void OpenCdDoor() {
  SendMciCommand("open cdaudio");
  SendMciCommand("set cdaudio door open");
}

void CloseCdDoor() {
  SendMciCommand("open cdaudio");
  SendMciCommand("set cdaudio door closed");
}
