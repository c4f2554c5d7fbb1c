// Our session protocol over UDP: the session's state machine
// (session_machine.h) fed with the datagrams of one socket and the time, its
// words sent over the same socket (udp_link.h). The machine decides every
// rule; this service only reads, times and sends, and answers searches.
//
// The socket of a host that created a session is bound to the session's
// port and answers searches there. A player that took the session over
// answers them on the session's port as well, once it can have it (the old
// host may still hold it on this machine).
//
// One service does bounded work: it reads at most so many datagrams, and
// what is left waits in the socket for the next service.
#include <algorithm>
#include <deque>
#include <memory>
#include <random>

#include "platform/net/net_links.h"
#include "platform/net/session_machine.h"
#include "platform/net/session_times.h"
#include "platform/net/session_search.h"
#include "platform/net/udp_link.h"
#include "platform/time/mono_clock.h"

namespace platform {

namespace {

constexpr int kJoinMillis = 3000;
// The most players one view holds.
constexpr size_t kMostPlayers = 64;
// Reads per service: a flood waits in the socket rather than hold the game.
// A count rather than a time, so that a machine that runs the game slowly
// still reads as much per service (what is not a player's word costs a read
// and a look at its first bytes).
constexpr int kMaxReadsPerService = 1024;
// How often a host that took a session over tries to have the session's port.
constexpr int kSearchPortRetryMillis = 500;

int64_t NowMillis() { return MonotonicMicros() / 1000; }

uint64_t RandomSeed() {
  std::random_device random;
  return uint64_t(random()) << 32 | random();
}

RAppGuid NewInstance() {
  RAppGuid instance{};
  std::random_device random;
  for (uint8_t& b : instance) b = uint8_t(random());
  return instance;
}

RMachineSettings SettingsNow() {
  const RSessionTimes& times = SessionTimes();
  RMachineSettings settings;
  settings.lost_millis = times.lost_millis;
  settings.confirm_millis = std::max(600, times.lost_millis / 4);
  settings.join_millis = kJoinMillis;
  // A leaving player waits for a player that stopped a while, but no longer
  // than it takes to count that player lost.
  settings.leave_millis = times.lost_millis;
  settings.max_players = kMostPlayers;
  // A game may send a burst in one step: up to 1,024 messages or 2 MB wait
  // for each player, and what is in flight at once stays within what the
  // socket buffers take.
  settings.window_messages = 1024;
  settings.window_bytes = size_t(2) << 20;
  settings.flight_messages = 64;
  settings.flight_bytes = 256 << 10;
  settings.waiting_messages = kMaxWaitingMessages;
  settings.waiting_bytes = kMaxWaitingBytes;
  settings.max_message = kMaxSessionMessage;
  return settings;
}

class CUdpService : public CSessionService {
 public:
  CUdpService(const std::string& host, uint16_t port) : search_host_(host), port_(port) {
    AddServicedLink(this);
  }
  ~CUdpService() override {
    LeaveSession();
    RemoveServicedLink(this);
  }

  bool CreateSession(const RSessionRequest& request, uint32_t& own_id) override {
    if (machine_ != nullptr || request.session_name.size() > kMaxSessionNameBytes ||
        request.player_name.size() > kMaxPlayerNameBytes)
      return false;
    if (!link_.Open(port_)) return false;
    request_ = request;
    instance_ = NewInstance();
    session_name_ = request.session_name;
    machine_ = NewMachine(request.player_name);
    const uint32_t capacity = request.max_players > 0 ? uint32_t(request.max_players) : 0;
    machine_->Create(NowMillis(), request.migrate_host, capacity);
    own_id = machine_->own_id();
    return true;
  }

  std::vector<RFoundSession> FindSessions(const RAppGuid& application) override {
    std::vector<RFoundSession> found;
    const bool broadcast = search_host_.empty();
    uint64_t target = BroadcastAddress(port_);
    if (!broadcast && !ResolveAddress(search_host_, port_, target)) return found;
    CUdpLink socket;
    if (!socket.Open(0, broadcast)) return found;
    const std::vector<uint8_t> search = EncodeSearch(application);
    if (!socket.SendTo(target, search.data(), search.size())) return found;
    const int64_t deadline = NowMillis() + kSessionSearchMillis;
    // A named host holds one session on its port: its answer ends the wait.
    for (int64_t left; (broadcast || found.empty()) && (left = deadline - NowMillis()) > 0;) {
      socket.Wait(int(std::min<int64_t>(left, 10)));
      ServiceOtherLinks(this);
      ReadAnswers(socket, application, broadcast ? 0 : target, found);
    }
    return found;
  }

  bool JoinSession(const RFoundSession& session, const RSessionRequest& request, uint32_t& own_id) override {
    if (machine_ != nullptr || request.player_name.size() > kMaxPlayerNameBytes) return false;
    if (session.application != request.application) return false;
    uint64_t host = 0;
    if (!ResolveAddress(session.host, session.port, host) || !link_.Open(0)) return false;
    request_ = request;
    instance_ = session.instance;
    session_name_ = session.name;
    machine_ = NewMachine(request.player_name);
    machine_->Join(host, session.host_key, NowMillis());
    Flush();
    while (machine_->status() == EMachineStatus::kJoining) {
      link_.Wait(10);
      ServiceOtherLinks(this);
      Service();
    }
    if (machine_->status() != EMachineStatus::kIn) {
      Close();
      return false;
    }
    own_id = machine_->own_id();
    return true;
  }

  void LeaveSession() override {
    if (machine_ == nullptr) return;
    machine_->Leave(NowMillis());
    Flush();
    // What this end accepted goes out before it does: the machine ends the
    // leave once every player took it, or its time is over.
    while (machine_->status() == EMachineStatus::kLeaving && link_.IsOpen()) {
      link_.Wait(10);
      Service();
    }
    Close();
  }

  std::vector<RSessionPlayer> RemotePlayers() override {
    std::vector<RSessionPlayer> out;
    if (machine_ == nullptr || machine_->status() != EMachineStatus::kIn) return out;
    for (const RViewMember& m : machine_->view().members)
      if (m.id != machine_->own_id()) out.push_back({m.id, m.name});
    return out;
  }

  bool Send(uint32_t to, const uint8_t* data, size_t size, bool guaranteed) override {
    if (machine_ == nullptr) return false;
    const bool taken = machine_->Send(to, data, size, guaranteed, NowMillis());
    Flush();
    return taken;
  }

  bool Receive(RArrivedMessage& out) override {
    if (!next_.empty()) {
      out = std::move(next_.front());
      next_.pop_front();
      return true;
    }
    RDelivery delivery;
    if (machine_ == nullptr || !machine_->Receive(delivery)) return false;
    out = {delivery.sender, std::move(delivery.data), delivery.guaranteed};
    return true;
  }

  const RArrivedMessage* Next() const override {
    if (next_.empty()) {
      RDelivery delivery;
      if (machine_ == nullptr || !machine_->Receive(delivery)) return nullptr;
      next_.push_back({delivery.sender, std::move(delivery.data), delivery.guaranteed});
    }
    return &next_.front();
  }

  void Service() override {
    if (machine_ == nullptr || !link_.IsOpen()) return;
    const int64_t now = NowMillis();
    ReadDatagrams(link_, now);
    machine_->Tick(now);
    Flush();
    AnswerOnSessionPort(now);
    dropped_ = machine_->Dropped();
    // An end the session went on without gives its port back at once, so
    // the player that hosts now can answer searches there.
    if (machine_->status() == EMachineStatus::kOut) {
      link_.Close();
      search_link_.Close();
    }
  }

  bool SessionEnded() const override {
    return machine_ != nullptr && machine_->status() == EMachineStatus::kOut;
  }

 private:
  std::unique_ptr<CSessionMachine> NewMachine(const std::string& name) {
    auto machine = std::make_unique<CSessionMachine>(NewKeyPair(), PackAddress(0, link_.port()), RandomSeed(),
                                                     SettingsNow());
    machine->SetName(name);
    return machine;
  }

  void Close() {
    link_.Close();
    search_link_.Close();
    machine_.reset();
    next_.clear();
  }

  void Flush() {
    for (const RDatagramOut& d : machine_->TakeOutgoing()) link_.SendTo(d.to, d.bytes.data(), d.bytes.size());
  }

  // Reads what waits on the socket, within the service's budget, into the
  // machine; searches are answered on the way.
  void ReadDatagrams(CUdpLink& link, int64_t now) {
    uint64_t from = 0;
    size_t size = 0;
    for (int n = 0; n < kMaxReadsPerService && link.Read(from, buffer_, size); ++n) {
      if (IsSearchWord(buffer_, size))
        AnswerSearch(link, from, size, now);
      else if (&link == &link_)
        machine_->OnDatagram(from, buffer_, size, now);
    }
  }

  void AnswerSearch(CUdpLink& link, uint64_t from, size_t size, int64_t now) {
    const std::optional<RAppGuid> asked = DecodeSearch(buffer_, size);
    if (!asked || *asked != request_.application || !machine_->Admits() || !machine_->HasRoom()) return;
    if (!ration_.MayAnswer(uint32_t(from >> 16), now)) return;
    RSearchAnswer answer;
    answer.instance = instance_;
    answer.host_key = machine_->public_key();
    answer.migrates = machine_->view().migrates;
    answer.join_port = link_.port();
    answer.session_name = session_name_;
    const std::vector<uint8_t> bytes = EncodeSearchAnswer(answer);
    link.SendTo(from, bytes.data(), bytes.size());
  }

  // A player that took the session over answers searches on the session's
  // port too, once nobody on this machine holds it.
  void AnswerOnSessionPort(int64_t now) {
    if (!machine_->IsHost() || link_.port() == port_) {
      search_link_.Close();
      return;
    }
    if (!search_link_.IsOpen() && now >= search_retry_at_) {
      search_retry_at_ = now + kSearchPortRetryMillis;
      search_link_.Open(port_);
    }
    if (search_link_.IsOpen()) ReadDatagrams(search_link_, now);
  }

  // Answers to a search; one for a named host (searched not 0) counts only
  // from the address searched, whoever else answers.
  void ReadAnswers(CUdpLink& socket, const RAppGuid& application, uint64_t searched,
                   std::vector<RFoundSession>& found) {
    uint64_t from = 0;
    size_t size = 0;
    while (socket.Read(from, buffer_, size)) {
      if (searched != 0 && from != searched) continue;
      const std::optional<RSearchAnswer> answer = DecodeSearchAnswer(buffer_, size);
      if (!answer) continue;
      if (std::any_of(found.begin(), found.end(),
                      [&](const RFoundSession& f) { return f.instance == answer->instance; }))
        continue;
      RFoundSession session;
      session.instance = answer->instance;
      session.name = answer->session_name;
      session.host = HostTextOf(from);
      session.port = answer->join_port;
      session.application = application;
      session.host_key = answer->host_key;
      found.push_back(std::move(session));
    }
  }

  std::string search_host_;
  uint16_t port_ = 0;
  CUdpLink link_;
  CUdpLink search_link_;
  int64_t search_retry_at_ = 0;
  CSearchRation ration_;
  std::unique_ptr<CSessionMachine> machine_;
  RSessionRequest request_;
  RAppGuid instance_{};
  std::string session_name_;
  mutable std::deque<RArrivedMessage> next_;
  uint8_t buffer_[kMaxDatagramBytes];
};

}  // namespace

std::unique_ptr<CSessionService> OpenUdpService(const std::string& host, uint16_t port) {
  if (!host.empty()) {
    uint64_t address = 0;
    if (!ResolveAddress(host, port, address)) return nullptr;
  }
  return std::make_unique<CUdpService>(host, port);
}

}  // namespace platform
