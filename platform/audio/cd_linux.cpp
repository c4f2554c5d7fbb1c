// The command channel without a CD drive: the device exists, the disc never.
#include "platform/audio/cd_device.h"

namespace platform {

namespace {
// The command channel's backends: the system's device and the one a test
// plugged in its place (null: the system's). Plugs, not run-time state: a
// game never changes them, so nothing resets them.
struct CdState {
  CMciNoDrive no_drive;
  CMciDevice* plugged = nullptr;
};
CdState g_cd;
}  // namespace

std::string CMciNoDrive::Send(const std::string& command) {
  if (command == "status cdaudio media present") return "false";
  return "";
}

std::string MciSendString(const std::string& command, size_t reply_size) {
  CMciDevice* device = g_cd.plugged ? g_cd.plugged : &g_cd.no_drive;
  std::string reply = device->Send(command);
  size_t keep = reply_size > 0 ? reply_size - 1 : 0;
  if (reply.size() > keep) reply.resize(keep);
  // The reply is read as a zero-terminated text.
  size_t zero = reply.find('\0');
  if (zero != std::string::npos) reply.resize(zero);
  return reply;
}

void SetMciDevice(CMciDevice* device) { g_cd.plugged = device; }

}  // namespace platform
