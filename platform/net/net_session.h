// The session service of the multiplayer layer: one connection of this
// machine over which it creates, finds, joins and leaves sessions of players
// and sends them messages. The layer above holds at most one service; it gets
// it from the current provider (the system's, or one a test installs).
//
// Our own session protocol runs under it: the machine that created a session
// (the host) admits players, hands every player the player list and relays
// messages between them. Player ids are 32-bit and never 0 (0 means all
// players, and the system as sender). Sessions carry the game's id as their
// application id: a search lists only sessions of that application and a join
// of another application's session fails.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using RAppGuid = std::array<uint8_t, 16>;

struct RFoundSession {
  RAppGuid instance{};  // the session's own id, unique per created session
  std::string name;
  // Where the session answered; the join goes there.
  std::string host;
  uint16_t port = 0;
  // What a join needs besides the address, as the search found it: the game
  // it was found for and the host's public key (UDP).
  RAppGuid application{};
  std::array<uint8_t, 32> host_key{};
};

struct RSessionPlayer {
  uint32_t id = 0;
  std::string name;
};

// What a session is created or joined with.
struct RSessionRequest {
  RAppGuid application{};
  std::string session_name;
  int32_t max_players = 0;  // 0 or less: no limit
  bool migrate_host = false;
  std::string player_name;
};

// A message that arrived for this machine's player.
struct RArrivedMessage {
  uint32_t sender = 0;
  std::vector<uint8_t> data;
  // It came guaranteed: the layer above leaves it waiting here, rather than
  // drop it, while it has no room for it.
  bool guaranteed = false;
};

// What arrives between polls waits in the service, at most this many messages
// and bytes: two minutes of a busy game's traffic (three players each
// sending a 300-byte message to all sixty times a second). Later arrivals
// not guaranteed are dropped until the layer above takes some; a guaranteed
// one past it puts this player out of its session (UDP), as it could not
// take what it was promised.
constexpr size_t kMaxWaitingMessages = 32768;
constexpr size_t kMaxWaitingBytes = size_t(64) << 20;
// Longest message the service carries (the layer's largest wire form).
constexpr size_t kMaxSessionMessage = 10 + 32000;
// Longest session and player names in bytes a session carries; a create or
// join with a longer one fails at once.
constexpr size_t kMaxSessionNameBytes = 1024;
constexpr size_t kMaxPlayerNameBytes = 256;
// How long a search waits for answers, in milliseconds.
constexpr int kSessionSearchMillis = 1000;

class CSessionService {
 public:
  virtual ~CSessionService() = default;
  // Opens a new session hosted here with its first player; false when it
  // cannot. own_id receives the player's id.
  virtual bool CreateSession(const RSessionRequest& request, uint32_t& own_id) = 0;
  // The sessions of the application that answer within the search time and
  // have room for another player.
  virtual std::vector<RFoundSession> FindSessions(const RAppGuid& application) = 0;
  // Joins a found session with a new player; false when the session has gone,
  // is full or belongs to another application.
  virtual bool JoinSession(const RFoundSession& session, const RSessionRequest& request, uint32_t& own_id) = 0;
  // Leaves the current session (a host hands it on when it allows migration,
  // else ends it for everyone). Nothing without a session. False when the
  // wait for the other players to take what this player sent them ran out
  // first: some of it may never arrive.
  virtual bool LeaveSession() = 0;
  // The other players of the session as the service knows them now, in the
  // order they joined; empty outside a session or once it has ended.
  virtual std::vector<RSessionPlayer> RemotePlayers() = 0;
  // Sends to one player or, with to 0, to every other player; false outside a
  // session, to a player that is not in it, or for a message that is too long.
  virtual bool Send(uint32_t to, const uint8_t* data, size_t size, bool guaranteed) = 0;
  // Takes the oldest waiting message; false when none waits.
  virtual bool Receive(RArrivedMessage& out) = 0;
  // The oldest waiting message, left waiting; null when none waits. Valid
  // until the next call on the service.
  virtual const RArrivedMessage* Next() const = 0;
  // Moves the link along (keeps connections alive, takes arrivals into the
  // wait); called from the event pump and before every receive.
  virtual void Service() = 0;
  // The session this end is in has ended without this end leaving it: the
  // host dropped this player or said goodbye, or went away without handing
  // the session on. The end still has to leave it.
  virtual bool SessionEnded() const = 0;
  // Messages this service has dropped for want of room.
  size_t Dropped() const { return dropped_; }

 protected:
  size_t dropped_ = 0;
};

// The serial link's settings as the game passes them.
struct RSerialSettings {
  int32_t port = 0;
  int32_t baud_rate = 0;
  int32_t stop_bits = 0;  // 0 one, 1 one and a half, 2 two
  int32_t parity = 0;     // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int32_t flow_control = 0;  // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 DTR/DSR, 4 RTS and DTR
};

// Opens services for the layer above.
class CSessionProvider {
 public:
  virtual ~CSessionProvider() = default;
  // host may be empty (search the local network); port 0 means the default.
  virtual std::unique_ptr<CSessionService> OpenTcpIp(const std::string& host, uint16_t port) = 0;
  virtual std::unique_ptr<CSessionService> OpenSerial(const RSerialSettings& settings) = 0;
};

// The port a session listens on when the game names none.
constexpr uint16_t kDefaultSessionPort = 6510;

// The current provider; SetSessionProvider replaces it (not owned), null
// restores the system's (UDP through our protocol, terminal devices).
CSessionProvider& SessionProvider();
void SetSessionProvider(CSessionProvider* provider);

// Services every open system service; the game's event pump calls it each
// step so links stay alive while the game does not poll.
void ServiceSessionLinks();

// An in-process network for tests: every service opened from it is one more
// machine on it; sessions, searches, joins and messages pass between them
// directly (guaranteed or not, every message arrives, in order).
class CLoopbackNetwork : public CSessionProvider {
 public:
  CLoopbackNetwork();
  ~CLoopbackNetwork() override;
  std::unique_ptr<CSessionService> OpenTcpIp(const std::string& host, uint16_t port) override;
  std::unique_ptr<CSessionService> OpenSerial(const RSerialSettings& settings) override;
  // Opens answer null while set (a refused connection).
  bool refuse_open = false;
  // Sends answer false while set (a link that refuses to send).
  bool fail_sends = false;
  // The next player ids handed out, in order; after them ids count up from 1.
  std::vector<uint32_t> next_ids;
  // Every message handed to Send, across all machines.
  struct RSent {
    uint32_t to;
    size_t size;
    bool guaranteed;
  };
  std::vector<RSent> sent;
  // Delivers a message from a sender that is not a player (a forged or
  // system sender) straight into the wait of the machine whose player is to.
  void Inject(uint32_t to, uint32_t sender, std::vector<uint8_t> data);

  struct Hub;

 private:
  std::unique_ptr<Hub> hub_;
};

}  // namespace platform
