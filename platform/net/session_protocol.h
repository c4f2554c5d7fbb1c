// The control messages of the session protocol of a serial line (two
// players on one cable), as bytes on the line. Every
// message starts with its type byte; integers are little-endian, strings an
// int32 length and their bytes. A member speaks only to the host; the host
// stamps the sender of every relayed message itself, so a member cannot
// speak for another player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/net_secret.h"
#include "platform/net/net_session.h"

namespace platform {

enum class EControl : uint8_t {
  kJoin = 1,     // member -> host: application, instance, earlier id (0 new), its secret, name
  kWelcome = 2,  // host -> member: the member's id and secret (to that member alone)
  kRefuse = 3,   // host -> member: the join failed
  kPlayers = 4,  // host -> members: host migration on or off, the generation it hosts at, every
                 // player with the address it reaches and the proof of its secret
  kData = 5,     // a user message: sender (set by the host), receiver, the sender's number for a
                 // guaranteed one (0 for another), bytes
  kLeave = 6,    // member -> host
  kMigrate = 7,  // leaving host -> members: the id of the next host
  kEnd = 8,      // leaving host -> members: the session is over
  kFind = 9,     // searcher -> host (a lone datagram): application
  kFound = 10,   // host -> searcher: instance, the port that takes joins, session name
  kHello = 11,      // player -> player (a lone datagram): instance, own id; asks for a kHelloBack
  kHelloBack = 12,  // player -> player (a lone datagram): instance, own id
  kAck = 13,  // receiver -> sender through the host: the receiver (set by the host), the sender,
              // the number of the last guaranteed message of that sender the receiver's game took
  kReplaced = 14,  // member -> a host it has left for a new one (a lone datagram): instance, own
                   // id, its secret, which the old host holds the proof of
  kHosting = 15,  // a host that took the session over -> a listed player without a link to it (a
                  // lone datagram): instance, own id, the generation it hosts at
};

struct RPlayerEntry {
  uint32_t id = 0;
  std::string name;
  uint32_t address = 0;  // IPv4 as the host's link reports it
  uint16_t port = 0;
  RSecretProof proof{};  // all zeros: the player cannot come back
};

// One decoded control message; only the fields of its type are set.
struct RControl {
  EControl type = EControl::kRefuse;
  RAppGuid application{};
  RAppGuid instance{};
  uint32_t id = 0;    // kJoin: earlier id; kWelcome, kMigrate: the id; kData: sender; kHello...: the sender
  uint32_t to = 0;    // kData: receiver (0 all); kAck: the sender acknowledged
  uint32_t seq = 0;   // kData: the sender's number of a guaranteed message; kAck: the last one taken
  uint16_t port = 0;  // kFound: where joins go (0: where the answer came from)
  RPlayerSecret secret{};  // kJoin: the secret of the earlier id (zeros for a new player); kWelcome: the new
                           // one; kReplaced: the sender's
  std::string name;   // kJoin: player name; kFound: session name
  bool migrate = false;  // kPlayers: the session passes to the next player when the host leaves
  uint32_t generation = 0;  // kPlayers, kHosting: how many takeovers the session has seen
  std::vector<RPlayerEntry> players;
  std::vector<uint8_t> data;  // kData: the user message
};

// Most players in a list. The longest list, like every other control
// message, is no longer than a user message with its header, the longest
// message a link has to take.
constexpr size_t kMaxControlPlayers = 100;
constexpr size_t kMaxControlBytes = 1 + 4 + 4 + 4 + kMaxSessionMessage;
static_assert(1 + 1 + 4 + 4 + kMaxControlPlayers * (4 + 4 + 2 + 32 + 4 + kMaxPlayerNameBytes) <= kMaxControlBytes);

// A player id that is not 0 and not among the players taken.
uint32_t NewPlayerId(const std::vector<RPlayerEntry>& taken);

// What one end knows of the session it is in, the same for every kind of
// link: the kinds differ only in how their bytes travel.
class CSessionSide {
 protected:
  // Makes this end the host of a new session with itself as the only
  // player; returns its player id.
  uint32_t StartHostedSession(const RSessionRequest& request);

  RSessionRequest request_;
  RAppGuid instance_{};
  std::vector<RPlayerEntry> players_;  // the host first
  uint32_t own_id_ = 0;
  bool is_host_ = false;
  bool in_session_ = false;
  bool ended_ = false;
  bool session_migrates_ = false;
};

std::vector<uint8_t> EncodeControl(const RControl& message);
// False when the bytes are not one whole message of a known type (wrong
// lengths, bytes left over, a name, list or user message over its limit).
bool DecodeControl(const uint8_t* bytes, size_t size, RControl& out);

}  // namespace platform
