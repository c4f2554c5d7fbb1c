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
// The links are kept by a runner thread of the service's own while it is in
// a session: it waits on the socket a short while, reads, moves the machine
// on and sends what it says, whatever the game's thread does (a long step, a
// sleep, a box waiting for an answer). The machine is behind one lock; the
// game's calls take it for their own short work only, and nothing waits for
// another lock while holding it.
//
// One round does bounded work: it reads at most so many datagrams, and what
// is left waits in the socket for the next round.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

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
// How long the runner waits on the socket for a datagram before it moves
// the machine on anyway, and how often a game's call that waits for the
// machine (a join, a leave) looks again.
constexpr int kRunnerWaitMillis = 10;
constexpr int kCallerWaitMillis = 5;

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
  // socket buffers take. Receivers take them on arrival, read or not, so a
  // window fills only while the network is slower than the game.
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
    StartRunner();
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
    StartRunner();
    WaitWhile(EMachineStatus::kJoining);
    if (StatusNow() != EMachineStatus::kIn) {
      Close();
      return false;
    }
    own_id = machine_->own_id();
    return true;
  }

  bool LeaveSession() override {
    if (machine_ == nullptr) return true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      machine_->Leave(NowMillis());
      Flush();
    }
    // What this end accepted goes out before it does: the machine ends the
    // leave once every player took it, or its time is over.
    WaitWhile(EMachineStatus::kLeaving);
    const bool delivered = !LeaveIncompleteNow();
    Close();
    return delivered;
  }

  std::vector<RSessionPlayer> RemotePlayers() override {
    std::vector<RSessionPlayer> out;
    if (machine_ == nullptr) return out;
    std::lock_guard<std::mutex> lock(mutex_);
    if (machine_->status() != EMachineStatus::kIn) return out;
    for (const RViewMember& m : machine_->view().members)
      if (m.id != machine_->own_id()) out.push_back({m.id, m.name});
    return out;
  }

  bool Send(uint32_t to, const uint8_t* data, size_t size, bool guaranteed) override {
    if (machine_ == nullptr) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    const bool taken = machine_->Send(to, data, size, guaranteed, NowMillis());
    Flush();
    // A message to the own player waits to be read as any arrival.
    if (taken) arrivals_.store(true);
    return taken;
  }

  bool Receive(RArrivedMessage& out) override {
    if (!next_.empty()) {
      out = std::move(next_.front());
      next_.pop_front();
      return true;
    }
    return TakeArrival(out);
  }

  const RArrivedMessage* Next() const override {
    if (next_.empty()) {
      RArrivedMessage arrived;
      if (!TakeArrival(arrived)) return nullptr;
      next_.push_back(std::move(arrived));
    }
    return &next_.front();
  }

  // The runner keeps the links; the game's pump only learns what was
  // dropped.
  void Service() override {
    if (machine_ != nullptr) dropped_ = runner_dropped_.load();
  }

  bool SessionEnded() const override { return machine_ != nullptr && StatusNow() == EMachineStatus::kOut; }

 private:
  std::unique_ptr<CSessionMachine> NewMachine(const std::string& name) {
    auto machine = std::make_unique<CSessionMachine>(NewKeyPair(), PackAddress(0, link_.port()), RandomSeed(),
                                                     SettingsNow());
    machine->SetName(name);
    return machine;
  }

  bool LeaveIncompleteNow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return machine_->LeaveIncomplete();
  }

  EMachineStatus StatusNow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return machine_->status();
  }

  // A game that polls often finds nothing new most of the time: it looks
  // without the lock until the runner has read something.
  bool TakeArrival(RArrivedMessage& out) const {
    if (machine_ == nullptr || !arrivals_.load()) return false;
    RDelivery delivery;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!machine_->Receive(delivery)) {
        arrivals_.store(false);
        return false;
      }
    }
    out = {delivery.sender, std::move(delivery.data), delivery.guaranteed};
    return true;
  }

  // Waits, on the game's thread, while the runner moves the machine on in
  // this status; sessions of this process that the game does not service
  // meanwhile (serial links) are serviced here.
  void WaitWhile(EMachineStatus status) {
    while (StatusNow() == status && running_.load()) {
      ServiceOtherLinks(this);
      std::this_thread::sleep_for(std::chrono::milliseconds(kCallerWaitMillis));
    }
  }

  // The runner is started once the machine is made and stopped before the
  // machine and sockets go: only the game's thread starts or stops it, so
  // machine_ changes only while no runner reads it.
  void StartRunner() {
    stop_.store(false);
    running_.store(true);
    runner_ = std::thread([this] { Run(); });
  }

  void StopRunner() {
    stop_.store(true);
    if (runner_.joinable()) runner_.join();
    running_.store(false);
  }

  // Only the runner waits on the socket, and it alone closes it while it
  // runs (under the lock, when the session went on without this end).
  void Run() {
    for (bool open = true; open && !stop_.load();) {
      link_.Wait(kRunnerWaitMillis);
      std::lock_guard<std::mutex> lock(mutex_);
      if (ServiceLocked()) arrivals_.store(true);
      runner_dropped_.store(machine_->Dropped());
      open = link_.IsOpen();
    }
    running_.store(false);
  }

  // One round; whether it read anything.
  bool ServiceLocked() {
    if (!link_.IsOpen()) return false;
    const int64_t now = NowMillis();
    const bool read = ReadDatagrams(link_, now);
    machine_->Tick(now);
    Flush();
    AnswerOnSessionPort(now);
    // An end the session went on without gives its port back at once, so
    // the player that hosts now can answer searches there.
    if (machine_->status() == EMachineStatus::kOut || machine_->status() == EMachineStatus::kLeft) {
      link_.Close();
      search_link_.Close();
    }
    return read;
  }

  void Close() {
    StopRunner();
    link_.Close();
    search_link_.Close();
    dropped_ = machine_->Dropped();
    machine_.reset();
    next_.clear();
  }

  void Flush() {
    for (const RDatagramOut& d : machine_->TakeOutgoing()) link_.SendTo(d.to, d.bytes.data(), d.bytes.size());
  }

  // Reads what waits on the socket, within the service's budget, into the
  // machine; searches are answered on the way.
  bool ReadDatagrams(CUdpLink& link, int64_t now) {
    uint64_t from = 0;
    size_t size = 0;
    int n = 0;
    for (; n < kMaxReadsPerService && link.Read(from, buffer_, size); ++n) {
      if (IsSearchWord(buffer_, size))
        AnswerSearch(link, from, size, now);
      else if (&link == &link_)
        machine_->OnDatagram(from, buffer_, size, now);
    }
    return n > 0;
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

  // On the game's thread, with a buffer of its own: the runner may be
  // reading into the service's. One answer to a search for a named host
  // (searched not 0) counts only from the address searched, whoever else
  // answers.
  static void ReadAnswers(CUdpLink& socket, const RAppGuid& application, uint64_t searched,
                          std::vector<RFoundSession>& found) {
    std::vector<uint8_t> buffer(kMaxDatagramBytes);
    uint64_t from = 0;
    size_t size = 0;
    while (socket.Read(from, buffer.data(), size)) {
      if (searched != 0 && from != searched) continue;
      const std::optional<RSearchAnswer> answer = DecodeSearchAnswer(buffer.data(), size);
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
  // The game's: what Next showed and Receive has not taken yet.
  mutable std::deque<RArrivedMessage> next_;
  // The runner's.
  uint8_t buffer_[kMaxDatagramBytes];
  mutable std::mutex mutex_;
  std::thread runner_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  // Set by the runner after a round that read something, cleared by the
  // game under the lock when it finds nothing waiting.
  mutable std::atomic<bool> arrivals_{false};
  std::atomic<size_t> runner_dropped_{0};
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
