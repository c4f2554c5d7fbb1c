// A command channel for tests: records the commands, answers from a table.
#include "platform/audio/cd_device.h"

namespace platform {

std::string CMciRecorder::Send(const std::string& command) {
  commands.push_back(command);
  auto it = replies.find(command);
  return it == replies.end() ? std::string() : it->second;
}

}  // namespace platform
