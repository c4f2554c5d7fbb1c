// The in-process network for tests: machines, sessions and messages as plain
// records, with the same rules as the system's service (application ids,
// player limits, the host's leave with or without migration, bounded waits).
#include <algorithm>
#include <deque>

#include "platform/net/net_session.h"

namespace platform {

namespace {
class CLoopbackService;
}

// The shared records of every open session; each service opened from one network points to the
// same hub.
struct CLoopbackNetwork::Hub {
  struct Member {
    uint32_t id;
    std::string name;
    CLoopbackService* machine;
  };
  struct Session {
    RAppGuid instance{};
    RAppGuid application{};
    std::string name;
    int32_t max_players = 0;
    bool migrate = false;
    std::vector<Member> members;  // members[0] is the host
  };
  CLoopbackNetwork* network = nullptr;
  std::vector<std::unique_ptr<Session>> sessions;
  uint32_t last_id = 0;
  // Counter for the first byte of each new instance id; the other bytes stay zero.
  uint8_t last_instance = 0;

  // Ids listed in the network's next_ids are handed out first, in order; after that, ids count up
  // from 1.
  uint32_t NewId() {
    if (!network->next_ids.empty()) {
      const uint32_t id = network->next_ids.front();
      network->next_ids.erase(network->next_ids.begin());
      return id;
    }
    return ++last_id;
  }
  Session* Find(const RAppGuid& instance) {
    for (auto& s : sessions)
      if (s->instance == instance) return s.get();
    return nullptr;
  }
  // Destroys the session record, so members' pointers to it must already be cleared.
  void Remove(Session* session) {
    std::erase_if(sessions, [&](const std::unique_ptr<Session>& s) { return s.get() == session; });
  }
};

namespace {

// One machine's view: at most one session at a time, with its own queue of arrived messages
// bounded by kMaxWaitingMessages and kMaxWaitingBytes.
class CLoopbackService : public CSessionService {
 public:
  CLoopbackService(CLoopbackNetwork::Hub* hub) : hub_(hub) {}
  // Destroying a machine leaves its session, so no session keeps a pointer to it.
  ~CLoopbackService() override { LeaveSession(); }

  bool CreateSession(const RSessionRequest& request, uint32_t& own_id) override {
    // A machine already in a session can neither create nor join another.
    if (session_ != nullptr) return false;
    auto session = std::make_unique<CLoopbackNetwork::Hub::Session>();
    session->instance[0] = ++hub_->last_instance;
    session->application = request.application;
    session->name = request.session_name;
    session->max_players = request.max_players;
    session->migrate = request.migrate_host;
    own_id = hub_->NewId();
    session->members.push_back({own_id, request.player_name, this});
    session_ = session.get();
    own_id_ = own_id;
    ended_ = false;
    hub_->sessions.push_back(std::move(session));
    return true;
  }

  std::vector<RFoundSession> FindSessions(const RAppGuid& application) override {
    std::vector<RFoundSession> found;
    for (auto& s : hub_->sessions) {
      // A max_players of zero or less means no limit; full sessions are not listed.
      const bool room = s->max_players <= 0 || int32_t(s->members.size()) < s->max_players;
      if (s->application == application && room) found.push_back({s->instance, s->name, "127.0.0.1", 0});
    }
    return found;
  }

  bool JoinSession(const RFoundSession& found, const RSessionRequest& request, uint32_t& own_id) override {
    if (session_ != nullptr) return false;
    CLoopbackNetwork::Hub::Session* session = hub_->Find(found.instance);
    if (session == nullptr || session->application != request.application) return false;
    // The same limit as in FindSessions, checked again since the session may have filled after it
    // was found.
    if (session->max_players > 0 && int32_t(session->members.size()) >= session->max_players) return false;
    own_id = hub_->NewId();
    session->members.push_back({own_id, request.player_name, this});
    session_ = session;
    own_id_ = own_id;
    ended_ = false;
    return true;
  }

  bool LeaveSession() override {
    CLoopbackNetwork::Hub::Session* session = session_;
    // Calling this after the session ended clears the flag and returns true.
    ended_ = false;
    if (session == nullptr) return true;
    session_ = nullptr;
    // members[0] is the host; with migration, removing it makes the next member host.
    const bool was_host = session->members.front().machine == this;
    std::erase_if(session->members, [&](const auto& m) { return m.machine == this; });
    // The session ends for all remaining members when the last one leaves or when the host leaves
    // without migration; each then sees SessionEnded until it leaves or joins again.
    if (session->members.empty() || (was_host && !session->migrate)) {
      for (auto& m : session->members) {
        m.machine->session_ = nullptr;
        m.machine->ended_ = true;
      }
      hub_->Remove(session);
    }
    return true;
  }

  std::vector<RSessionPlayer> RemotePlayers() override {
    std::vector<RSessionPlayer> players;
    if (session_ == nullptr) return players;
    for (auto& m : session_->members)
      if (m.machine != this) players.push_back({m.id, m.name});
    return players;
  }

  bool Send(uint32_t to, const uint8_t* data, size_t size, bool guaranteed) override {
    // Every attempt is recorded in the network's sent list, even one that then fails.
    hub_->network->sent.push_back({to, size, guaranteed});
    if (session_ == nullptr || hub_->network->fail_sends || size > kMaxSessionMessage) return false;
    // A broadcast (to 0) succeeds even with no other members; a message to an id no member has
    // fails.
    bool found = to == 0;
    for (auto& m : session_->members) {
      // The sender skips itself, except when it sends to its own id.
      if (m.machine == this && to != own_id_) continue;
      if (to != 0 && m.id != to) continue;
      found = true;
      m.machine->Arrive(own_id_, std::vector<uint8_t>(data, data + size), guaranteed);
    }
    return found;
  }

  // Takes the oldest waiting message and gives its bytes back to the queue's room.
  bool Receive(RArrivedMessage& out) override {
    if (waiting_.empty()) return false;
    out = std::move(waiting_.front());
    waiting_.pop_front();
    waiting_bytes_ -= out.data.size();
    return true;
  }

  const RArrivedMessage* Next() const override { return waiting_.empty() ? nullptr : &waiting_.front(); }

  void Service() override {}

  bool SessionEnded() const override { return ended_; }

  void Arrive(uint32_t sender, std::vector<uint8_t> data, bool guaranteed = false) {
    // A message that would exceed either bound is dropped and counted, not queued.
    if (waiting_.size() >= kMaxWaitingMessages || waiting_bytes_ + data.size() > kMaxWaitingBytes) {
      ++dropped_;
      return;
    }
    waiting_bytes_ += data.size();
    waiting_.push_back({sender, std::move(data), guaranteed});
  }

  CLoopbackNetwork::Hub* hub_;
  CLoopbackNetwork::Hub::Session* session_ = nullptr;
  bool ended_ = false;
  uint32_t own_id_ = 0;
  std::deque<RArrivedMessage> waiting_;
  size_t waiting_bytes_ = 0;
};

}  // namespace

CLoopbackNetwork::CLoopbackNetwork() : hub_(std::make_unique<Hub>()) { hub_->network = this; }

CLoopbackNetwork::~CLoopbackNetwork() = default;

std::unique_ptr<CSessionService> CLoopbackNetwork::OpenTcpIp(const std::string&, uint16_t) {
  // With refuse_open set, both opens return null.
  if (refuse_open) return nullptr;
  return std::make_unique<CLoopbackService>(hub_.get());
}

std::unique_ptr<CSessionService> CLoopbackNetwork::OpenSerial(const RSerialSettings&) {
  if (refuse_open) return nullptr;
  return std::make_unique<CLoopbackService>(hub_.get());
}

// Delivers data as an unguaranteed message to the first member with id to in any session; nothing
// happens if no member has that id.
void CLoopbackNetwork::Inject(uint32_t to, uint32_t sender, std::vector<uint8_t> data) {
  for (auto& s : hub_->sessions)
    for (auto& m : s->members)
      if (m.id == to) {
        m.machine->Arrive(sender, std::move(data));
        return;
      }
}

}  // namespace platform
