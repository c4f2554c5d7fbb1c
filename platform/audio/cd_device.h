// The media control command channel: command strings such as
// "status cdaudio mode" go in, a reply text comes out ("" when the command
// failed). The Linux backend has no CD drive behind it; tests put a recording
// device in its place.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace platform {

class CMciDevice {
 public:
  virtual ~CMciDevice() = default;
  // The full reply; callers cut it to the size of their reply buffer.
  virtual std::string Send(const std::string& command) = 0;
};

// Sends through the current device and keeps at most reply_size - 1
// characters of the reply, as a fixed reply buffer of that size would.
std::string MciSendString(const std::string& command, size_t reply_size);

// Replaces the current device (not owned); null restores the system's.
void SetMciDevice(CMciDevice* device);

// The system's device on Linux: no drive, so no disc; every other command
// fails with an empty reply.
class CMciNoDrive : public CMciDevice {
 public:
  std::string Send(const std::string& command) override;
};

// Records every command and answers from a table of replies (command ->
// reply; "" for commands not in it).
class CMciRecorder : public CMciDevice {
 public:
  std::string Send(const std::string& command) override;
  std::vector<std::string> commands;
  std::map<std::string, std::string> replies;
};

}  // namespace platform
