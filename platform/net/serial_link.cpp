// Our session protocol over a serial line: a terminal device opened with
// termios at the game's settings, carrying the protocol's control messages in
// the frames of serial_frames. A line joins two machines, so a session over
// it holds at most two players; the machine that created it is the host.
//
// Guaranteed frames are numbered and kept until the other end acknowledges
// them; when no acknowledgement comes for a while, every one still kept is
// written again (the other end drops those it has, and those after a gap).
//
// Port n is the device /dev/ttyS(n-1). The variable VANTREL_SERIAL_PORT<n>
// may name another device for port n (a USB adapter, or a pseudo-terminal in
// tests); it must be a path under /dev/ without "..", and only a terminal
// device is accepted there, never a file.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <random>

#include "platform/time/mono_clock.h"
#include "platform/net/net_links.h"
#include "platform/net/serial_frames.h"
#include "platform/net/session_protocol.h"

namespace platform {

namespace {

constexpr int kJoinMillis = 3000;
constexpr int kLeaveMillis = 1000;
constexpr int64_t kResendMillis = 250;
constexpr int32_t kMaxPort = 256;
// What waits to leave is bounded: the bytes the device has still to take
// and the guaranteed frames still waiting for their acknowledgement. Beyond
// the bound a send fails (or, unguaranteed, is dropped as a lossy line would
// drop it).
constexpr size_t kMaxPendingBytes = size_t(4) << 20;

int64_t NowMillis() { return MonotonicMicros() / 1000; }

struct RBaud {
  int32_t rate;
  speed_t speed;
};

constexpr RBaud kBauds[] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> BaudSpeed(int32_t rate) {
  for (const RBaud& b : kBauds)
    if (b.rate == rate) return b.speed;
  return std::nullopt;
}

// The device that stands for a port number, or none.
std::optional<std::string> SerialDevicePath(int32_t port) {
  if (port < 1 || port > kMaxPort) return std::nullopt;
  const std::string variable = "VANTREL_SERIAL_PORT" + std::to_string(port);
  if (const char* named = std::getenv(variable.c_str()); named != nullptr) {
    const std::string path = named;
    if (path.rfind("/dev/", 0) != 0 || path.find("/..") != std::string::npos) return std::nullopt;
    return path;
  }
  return "/dev/ttyS" + std::to_string(port - 1);
}

// The line's character format and flow control as termios flags; false for
// settings it cannot express (1.5 stop bits, DTR flow control).
bool LineFlags(const RSerialSettings& s, tcflag_t& cflag, tcflag_t& iflag) {
  cflag = CS8;
  iflag = 0;
  switch (s.stop_bits) {
    case 0: break;
    case 2: cflag |= CSTOPB; break;
    default: return false;
  }
  switch (s.parity) {
    case 0: break;
    case 1: cflag |= PARENB | PARODD; break;
    case 2: cflag |= PARENB; break;
    case 3: cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: cflag |= PARENB | CMSPAR; break;
    default: return false;
  }
  switch (s.flow_control) {
    case 0: break;
    case 1: iflag |= IXON | IXOFF; break;
    case 2: cflag |= CRTSCTS; break;
    default: return false;  // DTR flow control, alone or with RTS, and unknown kinds
  }
  return true;
}

// Opens and sets up the terminal device for the settings; -1 when the port
// has no device, the device is not a terminal or refuses the settings.
int OpenSerialDevice(const RSerialSettings& settings) {
  const auto path = SerialDevicePath(settings.port);
  const auto speed = BaudSpeed(settings.baud_rate);
  tcflag_t cflag = 0, iflag = 0;
  if (!path || !speed || !LineFlags(settings, cflag, iflag)) return -1;
  const int fd = open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st{};
  termios line{};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd) || tcgetattr(fd, &line) != 0) {
    close(fd);
    return -1;
  }
  cfmakeraw(&line);
  constexpr tcflag_t kFormat = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS;
  line.c_cflag = (line.c_cflag & ~kFormat) | cflag | CREAD | CLOCAL;
  line.c_iflag = (line.c_iflag & ~(IXON | IXOFF | IXANY)) | iflag;
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  cfsetispeed(&line, *speed);
  cfsetospeed(&line, *speed);
  // tcsetattr succeeds when any part of the change took: read the settings
  // back to see that all of it did.
  termios now{};
  if (tcsetattr(fd, TCSANOW, &line) != 0 || tcgetattr(fd, &now) != 0 || (now.c_cflag & kFormat) != cflag ||
      (now.c_iflag & (IXON | IXOFF)) != iflag || cfgetospeed(&now) != *speed) {
    close(fd);
    return -1;
  }
  tcflush(fd, TCIOFLUSH);
  return fd;
}

uint32_t NewLinkNumber() {
  static std::mt19937 random(std::random_device{}());
  return uint32_t(random());
}

// Sequence numbers wrap: a is before b when it lies less than half the
// range behind.
bool SeqBefore(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }

class CSerialService : public CSessionService, protected CSessionSide {
 public:
  explicit CSerialService(int fd) : fd_(fd), link_(NewLinkNumber()) { AddServicedLink(this); }
  ~CSerialService() override {
    LeaveSession();
    RemoveServicedLink(this);
    close(fd_);
  }

  bool CreateSession(const RSessionRequest& request, uint32_t& own_id) override {
    if (in_session_) return false;
    own_id = StartHostedSession(request);
    return true;
  }

  std::vector<RFoundSession> FindSessions(const RAppGuid& application) override {
    found_.clear();
    searching_ = true;
    RControl query;
    query.type = EControl::kFind;
    query.application = application;
    SendControl(query, false);
    // The line reaches one machine: its answer ends the wait.
    WaitFor([&] { return !found_.empty(); }, kSessionSearchMillis);
    searching_ = false;
    std::vector<RFoundSession> found;
    found.swap(found_);
    return found;
  }

  bool JoinSession(const RFoundSession& session, const RSessionRequest& request, uint32_t& own_id) override {
    if (in_session_) return false;
    request_ = request;
    instance_ = session.instance;
    is_host_ = false;
    joining_ = true;
    welcomed_ = have_list_ = refused_ = false;
    RControl join;
    join.type = EControl::kJoin;
    join.application = request.application;
    join.instance = session.instance;
    join.name = request.player_name;
    SendControl(join, true);
    WaitFor([&] { return (welcomed_ && have_list_) || refused_; }, kJoinMillis);
    joining_ = false;
    if (!welcomed_ || !have_list_) {
      // A welcome that comes after all is answered with a leave.
      late_welcome_ = !refused_;
      return false;
    }
    in_session_ = true;
    ended_ = false;
    own_id = own_id_;
    return true;
  }

  bool LeaveSession() override {
    if (!in_session_) return true;
    bool delivered = true;
    if (!ended_) {
      RControl farewell;
      if (!is_host_) {
        farewell.type = EControl::kLeave;
        SendControl(farewell, true);
      } else if (const RPlayerEntry* other = Other(); other != nullptr) {
        farewell.type = session_migrates_ ? EControl::kMigrate : EControl::kEnd;
        farewell.id = other->id;
        SendControl(farewell, true);
      }
      // Let the goodbye reach the other end before the line may close.
      delivered = WaitFor([&] { return unacked_.empty(); }, kLeaveMillis);
    }
    in_session_ = false;
    ended_ = false;
    is_host_ = false;
    players_.clear();
    return delivered;
  }

  std::vector<RSessionPlayer> RemotePlayers() override {
    std::vector<RSessionPlayer> out;
    if (!in_session_ || ended_) return out;
    for (const RPlayerEntry& p : players_)
      if (p.id != own_id_) out.push_back({p.id, p.name});
    return out;
  }

  bool Send(uint32_t to, const uint8_t* data, size_t size, bool guaranteed) override {
    if (!in_session_ || ended_ || size > kMaxSessionMessage) return false;
    if (to != 0 && FindPlayer(to) == nullptr) return false;
    if (to == own_id_) {
      Arrive(own_id_, std::vector<uint8_t>(data, data + size));
      return true;
    }
    if (Other() == nullptr) return true;  // to all, and nobody else is here
    RControl message;
    message.type = EControl::kData;
    message.id = own_id_;
    message.to = to;
    message.data.assign(data, data + size);
    return SendControl(message, guaranteed);
  }

  bool SessionEnded() const override { return in_session_ && ended_; }

  const RArrivedMessage* Next() const override { return waiting_.empty() ? nullptr : &waiting_.front(); }

  bool Receive(RArrivedMessage& out) override {
    if (waiting_.empty()) return false;
    out = std::move(waiting_.front());
    waiting_.pop_front();
    waiting_bytes_ -= out.data.size();
    return true;
  }

  void Service() override {
    ReadLine();
    if (!unacked_.empty() && out_.empty() && NowMillis() - last_progress_ >= kResendMillis) {
      for (const RSerialFrame& frame : unacked_) Write(frame);
      last_progress_ = NowMillis();
    }
    WriteLine();
  }

 private:
  // Services the line until done holds or the time is over; whether it held.
  template <class F>
  bool WaitFor(F done, int millis) {
    const int64_t deadline = NowMillis() + millis;
    for (;;) {
      Service();
      ServiceOtherLinks(this);
      if (done()) return true;
      const int64_t left = deadline - NowMillis();
      if (left <= 0) return false;
      pollfd p{fd_, short(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0};
      poll(&p, 1, int(std::min<int64_t>(left, 5)));
    }
  }

  void ReadLine() {
    uint8_t bytes[4096];
    std::vector<RSerialFrame> frames;
    for (;;) {
      const ssize_t n = read(fd_, bytes, sizeof bytes);
      if (n <= 0) break;
      reader_.Feed(bytes, size_t(n), frames);
    }
    for (RSerialFrame& frame : frames) ack_due_ |= HandleFrame(frame);
  }

  // Sends what waits, then the acknowledgement due. It is made only once the
  // line has taken everything before it and covers every frame taken so
  // far, so an end that never reads is owed one, not one a service.
  void WriteLine() {
    for (;;) {
      if (out_.empty()) {
        if (!ack_due_) return;
        ack_due_ = false;
        RSerialFrame answer;
        answer.kind = ESerialFrame::kAck;
        answer.link = peer_link_;
        answer.seq = expected_;
        Write(answer);
      }
      const ssize_t n = write(fd_, out_.data(), out_.size());
      if (n <= 0) return;
      out_.erase(out_.begin(), out_.begin() + n);
    }
  }

  // Handles one frame; true when it asks for an acknowledgement.
  bool HandleFrame(const RSerialFrame& frame) {
    if (frame.kind == ESerialFrame::kAck) {
      if (frame.link != link_) return false;
      while (!unacked_.empty() && SeqBefore(unacked_.front().seq, frame.seq)) {
        unacked_bytes_ -= unacked_.front().payload.size();
        unacked_.pop_front();
        last_progress_ = NowMillis();
      }
      // The other end waits for frames older than any kept: it was opened
      // anew. Start numbering again under a new link number.
      if (SeqBefore(frame.seq, unacked_.empty() ? next_seq_ : unacked_.front().seq)) Renumber();
      return false;
    }
    if (frame.link != peer_link_) {
      // Another end (or the same one opened again): its numbering starts anew.
      peer_link_ = frame.link;
      expected_ = 0;
    }
    if (frame.kind == ESerialFrame::kGuaranteed) {
      if (frame.seq != expected_) return true;  // a repeat, or after a gap
      ++expected_;
    }
    RControl message;
    if (DecodeControl(frame.payload.data(), frame.payload.size(), message)) HandleControl(message);
    return frame.kind == ESerialFrame::kGuaranteed;
  }

  void HandleControl(const RControl& m) {
    switch (m.type) {
      case EControl::kFind: AnswerSearch(m); break;
      case EControl::kFound:
        if (searching_ && found_.empty()) found_.push_back({m.instance, m.name, "", 0});
        break;
      case EControl::kJoin: Admit(m); break;
      case EControl::kWelcome:
        if (joining_) {
          own_id_ = m.id;
          welcomed_ = true;
        } else if (late_welcome_) {
          late_welcome_ = false;
          RControl leave;
          leave.type = EControl::kLeave;
          SendControl(leave, true);
        }
        break;
      case EControl::kRefuse:
        if (joining_) refused_ = true;
        break;
      case EControl::kPlayers:
        if (joining_ || (in_session_ && !is_host_)) {
          players_ = m.players;
          session_migrates_ = m.migrate;
          have_list_ = true;
        }
        break;
      case EControl::kData: ArriveData(m); break;
      case EControl::kLeave:
        if (is_host_ && in_session_) std::erase_if(players_, [&](const RPlayerEntry& p) { return p.id != own_id_; });
        break;
      case EControl::kMigrate:
        // The host has left and handed the session over: this player is now
        // its host, and alone in it.
        if (in_session_ && !is_host_ && m.id == own_id_) {
          is_host_ = true;
          std::erase_if(players_, [&](const RPlayerEntry& p) { return p.id != own_id_; });
        }
        break;
      case EControl::kEnd:
        if (in_session_ && !is_host_) {
          ended_ = true;
          players_.clear();
        }
        break;
      case EControl::kHello:
      case EControl::kHelloBack:
        break;  // a line joins two players: nobody else to greet
      case EControl::kAck:
      case EControl::kReplaced:
      case EControl::kHosting:
        // A line's frames arrive in order and its two players reach each
        // other directly: there is no host between them to lose or replace.
        break;
    }
  }

  void AnswerSearch(const RControl& query) {
    if (!is_host_ || !in_session_ || ended_ || query.application != request_.application || !HasRoom()) return;
    RControl answer;
    answer.type = EControl::kFound;
    answer.instance = instance_;
    answer.name = request_.session_name;
    SendControl(answer, false);
  }

  void Admit(const RControl& join) {
    RControl answer;
    answer.type = EControl::kRefuse;
    // Without the session asked for (never made, or over) the join is
    // refused at once rather than left to time out.
    if (is_host_ && in_session_ && !ended_ && join.application == request_.application &&
        join.instance == instance_ && HasRoom()) {
      players_.push_back({NewPlayerId(players_), join.name, 0, 0});
      answer.type = EControl::kWelcome;
      answer.id = players_.back().id;
    }
    SendControl(answer, true);
    if (answer.type != EControl::kWelcome) return;
    RControl list;
    list.type = EControl::kPlayers;
    list.migrate = session_migrates_;
    list.players = players_;
    SendControl(list, true);
  }

  void ArriveData(const RControl& m) {
    // A host sends as soon as it has admitted this end, so its first
    // messages can come in the same read as the welcome and the list.
    const bool admitted = in_session_ || (joining_ && welcomed_ && have_list_);
    if (!admitted || ended_) return;
    const RPlayerEntry* other = Other();
    if (other == nullptr || (m.to != 0 && m.to != own_id_)) return;
    // The other end speaks only for its own player.
    Arrive(other->id, m.data);
  }

  bool SendControl(const RControl& message, bool guaranteed) {
    RSerialFrame frame;
    frame.kind = guaranteed ? ESerialFrame::kGuaranteed : ESerialFrame::kQuick;
    frame.link = link_;
    frame.payload = EncodeControl(message);
    if (guaranteed) {
      if (unacked_bytes_ + frame.payload.size() > kMaxPendingBytes) return false;
      frame.seq = next_seq_++;
    } else if (out_.size() + frame.payload.size() > kMaxPendingBytes) {
      return true;  // lost on the way, as unguaranteed messages may be
    }
    Write(frame);
    if (guaranteed) {
      if (unacked_.empty()) last_progress_ = NowMillis();
      unacked_bytes_ += frame.payload.size();
      unacked_.push_back(std::move(frame));
    }
    WriteLine();
    return true;
  }

  void Write(const RSerialFrame& frame) {
    const std::vector<uint8_t> bytes = EncodeSerialFrame(frame);
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }

  void Renumber() {
    link_ = NewLinkNumber();
    next_seq_ = 0;
    for (RSerialFrame& frame : unacked_) {
      frame.link = link_;
      frame.seq = next_seq_++;
      Write(frame);
    }
    last_progress_ = NowMillis();
  }

  void Arrive(uint32_t sender, std::vector<uint8_t> data) {
    if (waiting_.size() >= kMaxWaitingMessages || waiting_bytes_ + data.size() > kMaxWaitingBytes) {
      ++dropped_;
      return;
    }
    waiting_bytes_ += data.size();
    waiting_.push_back({sender, std::move(data)});
  }

  const RPlayerEntry* FindPlayer(uint32_t id) const {
    for (const RPlayerEntry& p : players_)
      if (p.id == id) return &p;
    return nullptr;
  }

  // The player at the other end of the line, if any.
  const RPlayerEntry* Other() const {
    for (const RPlayerEntry& p : players_)
      if (p.id != own_id_) return &p;
    return nullptr;
  }

  // The line joins two machines: a session has room for one more player.
  bool HasRoom() const {
    return players_.size() < 2 && (request_.max_players <= 0 || int32_t(players_.size()) < request_.max_players);
  }

  int fd_;
  uint32_t link_;  // this end's link number
  uint32_t next_seq_ = 0;
  std::deque<RSerialFrame> unacked_;  // guaranteed frames sent, oldest first
  size_t unacked_bytes_ = 0;
  int64_t last_progress_ = 0;
  uint32_t peer_link_ = 0;
  uint32_t expected_ = 0;  // the next guaranteed frame of the other end
  bool ack_due_ = false;   // frames taken that no acknowledgement sent covers
  std::vector<uint8_t> out_;
  CSerialFrameReader reader_;

  bool searching_ = false;
  std::vector<RFoundSession> found_;
  bool joining_ = false;
  bool welcomed_ = false;
  bool have_list_ = false;
  bool refused_ = false;
  bool late_welcome_ = false;
  std::deque<RArrivedMessage> waiting_;
  size_t waiting_bytes_ = 0;
};

}  // namespace

std::unique_ptr<CSessionService> OpenSerialService(const RSerialSettings& settings) {
  const int fd = OpenSerialDevice(settings);
  if (fd < 0) return nullptr;
  return std::make_unique<CSerialService>(fd);
}

}  // namespace platform
