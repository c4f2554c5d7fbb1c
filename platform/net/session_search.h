// How a session is found: a searcher sends a lone datagram naming the game
// (its application id); a host of a session of that game with room answers
// with the session's own id and name, its public key, whether the session
// passes on when the host goes, and the port that takes joins. Neither word
// is coded: a search proves nothing, and a join that follows an answer is
// coded under the key the answer named.
//
// Both words start with a tag that no word between players starts with, so
// one socket takes both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/net_session.h"
#include "platform/net/session_keys.h"

namespace platform {

struct RSearchAnswer {
  RAppGuid instance{};
  RPublicKey host_key{};
  bool migrates = false;
  uint16_t join_port = 0;
  std::string session_name;
};

std::vector<uint8_t> EncodeSearch(const RAppGuid& application);
std::vector<uint8_t> EncodeSearchAnswer(const RSearchAnswer& answer);
// The application a search asks for; empty for anything else.
std::optional<RAppGuid> DecodeSearch(const uint8_t* bytes, size_t size);
// An answer; empty for anything else (a name over its limit, bytes left over).
std::optional<RSearchAnswer> DecodeSearchAnswer(const uint8_t* bytes, size_t size);
// Whether the datagram is a search or an answer (it starts with their tag).
bool IsSearchWord(const uint8_t* bytes, size_t size);

// Answers are rationed per source: each source has a few answers at once and
// regains one every quarter second, so an answer, larger than the search,
// cannot be used to flood a third party with much more than it was sent.
class CSearchRation {
 public:
  bool MayAnswer(uint32_t source, int64_t now_millis);

 private:
  static constexpr int kBurst = 4;
  static constexpr int kEveryMillis = 250;
  static constexpr size_t kMaxSources = 1024;
  std::map<uint32_t, int64_t> full_at_;  // when each source's credit is whole again
};

}  // namespace platform
