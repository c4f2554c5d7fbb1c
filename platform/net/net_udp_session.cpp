// Our session protocol over UDP through ENet: channel 0 carries guaranteed
// messages (reliable, in order), channel 1 the others. The host's socket also
// answers searches: a lone datagram that starts with the search tag, outside
// any connection. A player that took a session over answers them on the
// session's own port as well, so the session can still be found there.
//
// Members greet each other with lone datagrams at the addresses their host
// lists: a member goes to a new host after a migration only at an address
// from which that player has answered it, never at one a host merely named.
//
// A link that connects must finish its handshake within a second and join
// within a few; an address may hold only a few links that have not joined,
// and all addresses together a few more, the oldest of the address holding
// most giving way to a new one. Links take packets no longer
// than the longest control message and hold little waiting data.
//
// Every packet of a link carries a checksum seeded with the link's random
// connection number, which only the two ends have seen: a sender elsewhere
// cannot forge a packet of the link (one that ends it, say).
//
// One service does bounded work: a flood of packets from members, or of
// datagrams from anyone, waits in the socket for the next service instead of
// holding the game, and only a share of what each link brought is handed on.
//
// A guaranteed message a send accepted is never dropped on the way. A link
// holds only so much sent and not yet acknowledged: a send past that fails
// at once, and a message to hand on waits, with what came after it on its
// link, until every receiver has room. What waits counts as the link's
// waiting data, so once a link holds its share ENet stops acknowledging it
// and its sender is slowed and its own sends fail. A host drops a member
// whose full link has acknowledged nothing for a few seconds of service:
// the others see it leave as any player leaves.
#include <enet/enet.h>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <set>

#include "platform/time/mono_clock.h"
#include "platform/net/guaranteed_ledger.h"
#include "platform/net/link_room.h"
#include "platform/net/net_links.h"
#include "platform/net/session_migration.h"
#include "platform/net/session_protocol.h"

namespace platform {

namespace {

constexpr uint8_t kSearchTag[8] = {'V', 'N', 'T', 'L', 'S', 'E', 'S', 'S'};
constexpr int kJoinMillis = 3000;
constexpr int kLeaveMillis = 1000;
constexpr size_t kMaxPeers = 64;
// The host lists its own player and one per link.
constexpr size_t kMaxListedPlayers = kMaxPeers + 1;
static_assert(kMaxListedPlayers <= kMaxControlPlayers);
// A link that has not sent a join this long after it connected is dropped.
constexpr int kJoinDeadlineMillis = 5000;
// Links of one address that have not joined yet; more are refused. Nor may
// one address hold more than half the links, joined or still connecting.
constexpr size_t kMaxUnjoinedPerAddress = 8;
constexpr size_t kMaxLinksPerAddress = kMaxPeers / 2;
// Links that have not joined, from all addresses: when a new one would pass
// this, the oldest is dropped, so a joining player always finds a slot and
// has a round trip's time to join.
constexpr size_t kMaxUnjoined = 16;
static_assert(kMaxUnjoined < kMaxPeers / 2);
// Each end sees its host lost through its own link's timeout (SessionTimes:
// up to 30 s of that end's running). A player coming back may so reach the
// next host long before that one has seen the loss itself: it waits for the
// next host's word, and the next host holds its join, for as long as both
// links live. The next host, once hosting, keeps a place for each player
// still to come back for the come-back time of its own serviced time, and
// tells each of them once a kGreetMillis where the session is now, so that a
// player that was stopped comes back as soon as it runs again.
// What one service may do: handle this many events, and read the socket for
// this long while it still holds datagrams.
constexpr int kMaxEventsPerService = 32;
constexpr int64_t kMaxServiceMicros = 4000;
// The socket's receive buffer, so a burst waits there instead of being lost.
constexpr int kReceiveBufferBytes = 4 << 20;
// What a link may hold of messages sent on it and not yet acknowledged (a
// plain one: not yet sent): a send that would pass it fails, and a message
// to hand on to it waits.
constexpr size_t kMaxLinkOutgoingBytes = 64 * kMaxControlBytes;
// What of a link's sends ENet holds at once, not yet acknowledged (a plain
// one: not yet sent); the rest waits in the link's own queue, in order. ENet
// sends at most its window a round trip, and each time it sends it walks
// every piece it holds unsent on every link: a longer queue there would make
// every step of a busy host slower and move nothing faster.
constexpr size_t kMaxLinkHandedBytes = 8 * kMaxControlBytes;
// What one link may hold of messages ready to be read and not yet taken
// (with what waits in its link queue), and, beside that, of messages held
// behind a missing piece: as much as an honest sender may have sent and not
// seen acknowledged, and a little more.
constexpr size_t kMaxLinkWaitingBytes = 8 * kMaxControlBytes;
constexpr size_t kMaxHeldBehindGapBytes = kMaxLinkOutgoingBytes + 2 * kMaxControlBytes;
// What one service hands on from one link, and from all links together; the
// rest waits in its link for the next service.
constexpr size_t kMaxReadPerLink = 3 * kMaxControlBytes;
constexpr size_t kMaxReadPerService = 8 * kMaxControlBytes;
// A member whose link is full and has acknowledged nothing for this long is
// dropped. Time counts only while the host services: a gap between two
// services counts at most kMaxServiceGapMillis, so a stall of the host's
// own machine drops nobody.
constexpr int kStalledLinkMillis = 3000;
// What the host's goodbye to a member it dropped carries, so the member ends
// its session instead of taking its link's end for the host gone.
constexpr enet_uint32 kDroppedByHost = 1;
// What a player that does not host (yet) says when it closes a link that
// asked to join it: try again later, or go where the host says.
constexpr enet_uint32 kNotHosting = 2;
constexpr int kMaxServiceGapMillis = 100;
// A connection that has not finished its handshake this long is dropped, so
// half-open links cannot hold the slots. Nor may one address have more than
// a few in their handshake at once, and all addresses together a few more,
// the oldest of the address holding most giving way to a new one: a flood of
// requests that never finish leaves room for a player's.
constexpr int kHalfOpenMillis = 1000;
constexpr size_t kMaxHalfOpenPerAddress = 8;
constexpr size_t kMaxHalfOpen = 16;
static_assert(kMaxHalfOpen + kMaxUnjoined < kMaxPeers);
// The socket is read at least this many times a service (256 datagrams
// each), more while time is left.
constexpr int kMinSocketReads = 2;
// Search answers one source address gets: a few at once, then one per this
// many milliseconds. At most this many sources are remembered.
constexpr int kSearchAnswerBurst = 4;
constexpr int kSearchAnswerMillis = 250;
constexpr size_t kMaxSearchSources = 1024;
constexpr enet_uint8 kGuaranteedChannel = 0;
constexpr enet_uint8 kQuickChannel = 1;

bool EnsureEnet() {
  static const bool ready = enet_initialize() == 0;
  return ready;
}

int64_t NowMillis() { return MonotonicMicros() / 1000; }

std::vector<uint8_t> Tagged(const std::vector<uint8_t>& control) {
  std::vector<uint8_t> out(sizeof kSearchTag + control.size());
  std::copy(std::begin(kSearchTag), std::end(kSearchTag), out.begin());
  std::copy(control.begin(), control.end(), out.begin() + sizeof kSearchTag);
  return out;
}

// Sends one tagged control word outside any link (a search, its answer, a
// greeting); whether the datagram went out.
bool SendOutsideLinks(ENetSocket socket, const ENetAddress& to, const RControl& control) {
  const std::vector<uint8_t> bytes = Tagged(EncodeControl(control));
  ENetBuffer buffer{const_cast<uint8_t*>(bytes.data()), bytes.size()};
  return enet_socket_send(socket, &to, &buffer, 1) >= 0;
}

class CUdpService;
std::map<ENetHost*, CUdpService*>& Hosts() {
  static auto* hosts = new std::map<ENetHost*, CUdpService*>;
  return *hosts;
}

int InterceptDatagram(ENetHost* host, ENetEvent* event);

// What a link holds of this end's sends. A packet counts from its send
// until ENet has let go of it and of every packet sent on the link before it:
// once acknowledged (a plain one: once sent), or when the link ends. Packets
// acknowledged behind one still unacknowledged keep counting, since the other
// end holds them until the missing one comes: what it holds so never passes
// what a link may have outgoing.
struct RLinkLoad {
  size_t outgoing = 0;
  // The packets counted, in the order they were sent; a null packet is one
  // ENet has let go of.
  std::deque<std::pair<ENetPacket*, size_t>> sent;
  // Sends ENet does not hold yet, in order, each with the connection it was
  // made on: one left over from a link that has ended is let go of.
  struct RQueued {
    ENetPacket* packet;
    enet_uint8 channel;
    enet_uint32 connect_id;
  };
  std::deque<RQueued> queued;
  // What ENet holds of them and has not let go of.
  size_t handed = 0;
  // A guaranteed packet was acknowledged since the last look.
  bool acknowledged = false;
  // The serviced time at which the link last had room or took something.
  int64_t progress_at = 0;
  // When a datagram for the link last came.
  int64_t heard_at = 0;
};

void ReleaseCounted(ENetPacket* packet);

void ReleaseOutgoing(ENetPacket* packet) {
  auto* load = static_cast<RLinkLoad*>(packet->userData);
  load->handed -= std::min(load->handed, packet->dataLength);
  ReleaseCounted(packet);
}

// A packet let go of before ENet held it: its link ended first.
void ReleaseCounted(ENetPacket* packet) {
  auto* load = static_cast<RLinkLoad*>(packet->userData);
  // Guaranteed packets are mostly acknowledged in the order they went, near
  // the front; plain ones are let go of once sent, near the back.
  const auto own = [&](const auto& s) { return s.first == packet; };
  if ((packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0) {
    auto found = std::find_if(load->sent.begin(), load->sent.end(), own);
    if (found != load->sent.end()) found->first = nullptr;
  } else {
    auto found = std::find_if(load->sent.rbegin(), load->sent.rend(), own);
    if (found != load->sent.rend()) found->first = nullptr;
  }
  while (!load->sent.empty() && load->sent.front().first == nullptr) {
    load->outgoing -= load->sent.front().second;
    load->sent.pop_front();
  }
  constexpr enet_uint32 kAcknowledged = ENET_PACKET_FLAG_RELIABLE | ENET_PACKET_FLAG_SENT;
  if ((packet->flags & kAcknowledged) == kAcknowledged) load->acknowledged = true;
}

// Whether a listed player's address is one to connect to: a unicast IPv4
// address and a port, never a broadcast, multicast or unspecified one.
bool Connectable(uint32_t address, uint16_t port) {
  const uint32_t a = ENET_NET_TO_HOST_32(address);
  const uint32_t first = a >> 24;
  return port != 0 && first != 0 && first < 224;
}

class CUdpService : public CSessionService, protected CSessionSide {
 public:
  CUdpService(const std::string& host, uint16_t port) : search_host_(host), port_(port) { AddServicedLink(this); }
  ~CUdpService() override {
    LeaveSession();
    RemoveServicedLink(this);
  }

  bool CreateSession(const RSessionRequest& request, uint32_t& own_id) override {
    if (in_session_ || request.session_name.size() > kMaxSessionNameBytes ||
        request.player_name.size() > kMaxPlayerNameBytes)
      return false;
    ENetAddress address{ENET_HOST_ANY, port_};
    if (!OpenHost(&address)) return false;
    own_id = StartHostedSession(request);
    return true;
  }

  std::vector<RFoundSession> FindSessions(const RAppGuid& application) override {
    std::vector<RFoundSession> found;
    ENetAddress target{ENET_HOST_BROADCAST, port_};
    const bool broadcast = search_host_.empty();
    if (!broadcast && enet_address_set_host(&target, search_host_.c_str()) != 0) return found;
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL) return found;
    enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
    if (broadcast) enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1);
    RControl query;
    query.type = EControl::kFind;
    query.application = application;
    if (SendOutsideLinks(socket, target, query)) {
      const int64_t deadline = NowMillis() + kSessionSearchMillis;
      // A named host holds one session on its port: its answer ends the wait.
      for (int64_t left; (broadcast || found.empty()) && (left = deadline - NowMillis()) > 0;) {
        enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(socket, &wait, enet_uint32(std::min<int64_t>(left, 10))) < 0) break;
        ServiceOtherLinks(this);
        // Read even without a datagram: that clears an error the socket
        // holds (nobody listening yet), which would end every wait at once.
        ReadAnswers(socket, found);
      }
    }
    enet_socket_destroy(socket);
    return found;
  }

  bool JoinSession(const RFoundSession& session, const RSessionRequest& request, uint32_t& own_id) override {
    if (in_session_ || request.player_name.size() > kMaxPlayerNameBytes) return false;
    ENetAddress address{ENET_HOST_ANY, 0};
    if (!OpenHost(&address)) return false;
    request_ = request;
    instance_ = session.instance;
    is_host_ = false;
    ENetAddress target{0, session.port};
    in_session_ = true;
    ended_ = false;
    if (enet_address_set_host_ip(&target, session.host.c_str()) != 0 || !ConnectToHost(target, kJoinMillis)) {
      CloseHost();
      return false;
    }
    own_id = own_id_;
    return true;
  }

  void LeaveSession() override {
    if (!in_session_ || host_ == nullptr) {
      CloseHost();
      return;
    }
    in_session_ = false;
    if (!ended_) {
      if (is_host_) {
        RControl farewell;
        const RPlayerEntry* next = NextHost();
        farewell.type = session_migrates_ && next != nullptr ? EControl::kMigrate : EControl::kEnd;
        if (next != nullptr) farewell.id = next->id;
        Broadcast(EncodeControl(farewell), nullptr);
      } else if (host_peer_ != nullptr) {
        RControl leave;
        leave.type = EControl::kLeave;
        SendControl(host_peer_, leave);
      }
    }
    // Let what is queued go out first, then wait a little for the goodbyes.
    for (auto& [peer, id] : peer_ids_) DisconnectLater(peer);
    if (host_peer_ != nullptr) DisconnectLater(host_peer_);
    const int64_t deadline = NowMillis() + kLeaveMillis;
    ENetEvent event;
    for (auto& [peer, link] : unjoined_) enet_peer_disconnect_now(peer, 0);
    unjoined_.clear();
    while (ConnectedPeers() > 0 && NowMillis() < deadline) {
      if (enet_host_service(host_, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
        enet_packet_destroy(event.packet);
    }
    CloseHost();
  }

  std::vector<RSessionPlayer> RemotePlayers() override {
    std::vector<RSessionPlayer> out;
    if (!in_session_ || ended_) return out;
    for (const RPlayerEntry& p : players_)
      if (p.id != own_id_) out.push_back({p.id, p.name});
    return out;
  }

  bool Send(uint32_t to, const uint8_t* data, size_t size, bool guaranteed) override {
    // While a member rejoins a new host its link belongs to no session, so
    // what went on it would be lost: the send fails and the game may retry.
    if (!in_session_ || ended_ || joining_ || host_ == nullptr || size > kMaxSessionMessage) return false;
    if (to != 0 && FindPlayer(to) == nullptr) return false;
    std::vector<uint8_t> bytes(data, data + size);
    if (to == own_id_) return Arrive(own_id_, std::move(bytes));
    RControl message;
    message.type = EControl::kData;
    message.id = own_id_;
    message.to = to;
    message.data = std::move(bytes);
    // A guaranteed message is kept until every receiver's game has taken
    // it; a receiver with its window full makes the send fail.
    std::vector<uint32_t> receivers;
    if (guaranteed) {
      receivers = ReceiversOf(to);
      if (!sent_.Takes(receivers, size, players_.size() - 1)) return false;
      message.seq = sent_.NextSeq();
    }
    bool sent = false;
    if (is_host_) {
      sent = Deliver(message, nullptr, guaranteed, true);
      enet_host_flush(host_);
      relayed_ = false;
    } else if (host_peer_ != nullptr) {
      const std::vector<uint8_t> wire = EncodeControl(message);
      sent = LinkTakes(host_peer_, wire.size()) && SendBytes(host_peer_, wire, guaranteed);
    }
    if (sent && guaranteed) sent_.Add(to, std::move(receivers), std::move(message.data));
    return sent;
  }

  // The players a message to `to` is for: the one, or every other.
  std::vector<uint32_t> ReceiversOf(uint32_t to) const {
    std::vector<uint32_t> receivers;
    for (const RPlayerEntry& p : players_)
      if (p.id != own_id_ && (to == 0 || p.id == to)) receivers.push_back(p.id);
    return receivers;
  }

  bool SessionEnded() const override { return in_session_ && ended_; }

  const RArrivedMessage* Next() const override { return waiting_.empty() ? nullptr : &waiting_.front().message; }

  bool Receive(RArrivedMessage& out) override {
    if (waiting_.empty()) return false;
    RWaiting& next = waiting_.front();
    waiting_bytes_ -= next.message.data.size();
    if (next.seq != 0) {
      arrivals_.Taken(next.message.sender, next.seq);
      --sure_count_;
      sure_bytes_ -= next.message.data.size();
    }
    out = std::move(next.message);
    waiting_.pop_front();
    return true;
  }

  void Service() override {
    if (host_ == nullptr) return;
    AdvanceServicedTime();
    read_this_service_ = 0;
    read_from_.fill(0);
    HandleEvents();
    if (host_ == nullptr) return;
    if (replaced_) {
      Retire();
      return;
    }
    FollowHostNotice();
    HandleInboxes();
    FinishRejoin();
    SendAcks();
    RefuseStaleHeldJoins();
    // What this service handed on, and what ENet has room for now of the
    // links' queues, goes out together: one walk of ENet's queues rather than
    // one for each message.
    if (HandQueuedOnAllLinks() || relayed_) enet_host_flush(host_);
    relayed_ = false;
    DropHalfOpen();
    DropUnjoined();
    AnswerSearchesOnSessionPort();
    GreetPlayers();
    if (is_host_) {
      TellMissingPlayers();
      ProbeLostPlayers();
      DropMissing();
      DropStalledLinks();
    }
  }

  // Time that counts against a stalled link: the time between services, a
  // long gap (this machine did not run us) counting only a little.
  // A gap long enough for the players to see this host lost makes a host
  // doubt that it still hosts: it offers the session to nobody until its
  // players have had time to say it was replaced.
  void AdvanceServicedTime() {
    const int64_t now = NowMillis();
    if (last_service_ != 0) serviced_millis_ += std::clamp<int64_t>(now - last_service_, 0, kMaxServiceGapMillis);
    if (last_service_ != 0 && now - last_service_ >= SessionTimes().link_lost_min_millis && session_migrates_) {
      if (is_host_)
        lost_.Doubt(now);
      else
        doubts_host_until_ = now + SessionTimes().link_lost_max_millis;
    }
    last_service_ = now;
  }

  // Handles what has arrived, at most kMaxEventsPerService events, reading
  // the socket until it is empty or the time is up. Every read also walks
  // each link's queue of unsent pieces, once to send before it and once
  // after: while the links hold much unsent, the socket is read only the
  // least number of times, and what is left waits there for the next service.
  void HandleEvents() {
    const int64_t until = MonotonicMicros() + kMaxServiceMicros;
    ENetEvent event;
    int reads = 0;
    for (int events = 0; host_ != nullptr && events < kMaxEventsPerService;) {
      // Events already taken in come first; the socket is read only when
      // none is left.
      int got = enet_host_check_events(host_, &event);
      if (got == 0) {
        if (reads >= kMinSocketReads && (MonotonicMicros() > until || LinksHoldMuchUnsent())) return;
        // What the acknowledgements of the last read made room for goes
        // out with this one.
        HandQueuedOnAllLinks();
        got = enet_host_service(host_, &event, 0);
        ++reads;
      }
      if (got < 0) return;
      if (got > 0) {
        Handle(event);
        ++events;
        continue;
      }
      if (!SocketHoldsData()) return;
    }
  }

  bool LinksHoldMuchUnsent() const {
    size_t handed = 0;
    for (const RLinkLoad& load : loads_) handed += load.handed;
    return handed > kMaxLinkOutgoingBytes;
  }

  bool SocketHoldsData() const {
    enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
    return enet_socket_wait(host_->socket, &wait, 0) == 0 && (wait & ENET_SOCKET_WAIT_RECEIVE) != 0;
  }

  // A lone datagram with the tag that reached the links' socket: a search,
  // or a greeting of another player of the session.
  void LoneDatagram(ENetSocket socket, const ENetAddress& from, const uint8_t* bytes, size_t size) {
    RControl m;
    if (!DecodeControl(bytes, size, m)) return;
    if (m.type == EControl::kFind) {
      AnswerSearch(socket, from, bytes, size);
      return;
    }
    if (m.type == EControl::kReplaced) {
      ReplacedBy(from, m);
      return;
    }
    if (m.instance == instance_) HeardFromFormerHost(from);
    if (m.type == EControl::kHosting) {
      HeardOfHost(from, m);
      return;
    }
    if ((m.type != EControl::kHello && m.type != EControl::kHelloBack) || !in_session_ || ended_ ||
        m.instance != instance_ || m.id == own_id_)
      return;
    // Only a listed player at the very address it is listed with counts,
    // and only it is answered.
    const RPlayerEntry* player = FindPlayer(m.id);
    if (player == nullptr || player->address != from.host || player->port != from.port) return;
    answered_.insert(m.id);
    if (m.type == EControl::kHello) SendGreeting(from, EControl::kHelloBack);
  }

  // A player of this host's session says it has gone on to a new host: this
  // host was stopped or cut off long enough for its players to see it lost.
  // Only a listed player at its very address, showing the secret whose
  // proof this host holds, is believed; the session is then over here
  // rather than going on beside the new one.
  void ReplacedBy(const ENetAddress& from, const RControl& m) {
    if (!is_host_ || !in_session_ || ended_ || m.instance != instance_ || m.id == own_id_) return;
    const RPlayerEntry* player = FindPlayer(m.id);
    if (player == nullptr) player = lost_.Find(m.id);
    if (player == nullptr || player->address != from.host || player->port != from.port ||
        !Proves(m.secret, player->proof))
      return;
    // Its links and its port go at the end of this service, so that the
    // session's searches reach the new host.
    replaced_ = true;
    EndedByHost();
  }

  // A replaced host closes its links and frees its port; its game still
  // sees the session ended until it leaves it.
  void Retire() {
    CloseHost();
    in_session_ = true;
    ended_ = true;
  }

  // A listed player at its very address says it hosts the session now. What
  // to do with it waits for the end of the handling of the socket.
  void HeardOfHost(const ENetAddress& from, const RControl& m) {
    if (!in_session_ || ended_ || m.instance != instance_ || m.id == own_id_) return;
    const RPlayerEntry* player = FindPlayer(m.id);
    if (player == nullptr || player->address != from.host || player->port != from.port) return;
    heard_host_ = {{m.id, m.generation}, from};
  }

  // Follows the word of a player hosting the session when it leads the host
  // this end has (or is on its way to): a member goes to it, a host hands
  // its players to it and joins it.
  void FollowHostNotice() {
    const auto [claim, address] = heard_host_;
    heard_host_ = {};
    if (claim.id == 0 || !in_session_ || ended_) return;
    // The word is a lone datagram that any player, or anyone naming a
    // player's address as its source, can send: a host believes it only
    // while it doubts that it still hosts (it did not run, or lost a
    // member's link) or no member has a link to it (it took the session
    // over as it came back from a stop, say), never while it hears its
    // members; a member only once it has lost its own host, or while it
    // doubts it (it did not run for long enough that its host may be gone
    // without its link knowing yet).
    if (is_host_) {
      const bool unsure = lost_.Doubting(NowMillis()) || peer_ids_.empty();
      if (unsure && Leads(claim, {own_id_, generation_})) StepDown(claim, address);
      return;
    }
    if (host_peer_ != nullptr && !joining_ && NowMillis() >= doubts_host_until_) return;
    const RHostClaim mine = joining_ ? RHostClaim{rejoin_target_id_, target_generation_}
                                     : RHostClaim{players_.empty() ? 0 : players_.front().id, generation_};
    // A member still waiting for its next host's word takes it from that host.
    const bool awaited = awaiting_word_ && claim.id == mine.id;
    if (awaited || (claim.id != mine.id && Leads(claim, mine))) GoToHost(claim, address);
  }

  // A member leaves its host, or the next host it was trying, for the one
  // at address; the host it leaves learns, should it run, that it was
  // replaced.
  void GoToHost(const RHostClaim& claim, const ENetAddress& address) {
    if (host_peer_ != nullptr) {
      if (!joining_ && session_migrates_) former_host_ = {host_peer_->address, 0};
      ForgetInbox(host_peer_);
      enet_peer_reset(host_peer_);
      host_peer_ = nullptr;
    }
    next_host_ = 0;
    AimRejoin(claim, address);
    if (!BeginJoin(address, own_id_)) EndedByHost();
  }

  // Where a member goes back to after its host went, with the generation it
  // expects there, and for how long it tries.
  void AimRejoin(const RHostClaim& claim, const ENetAddress& address) {
    rejoin_target_ = address;
    rejoin_target_id_ = claim.id;
    target_generation_ = claim.generation;
    rejoin_until_ = NowMillis() + SessionTimes().come_back_millis;
    retry_at_ = 0;
    awaiting_word_ = false;
  }

  // A host that hears of one that leads it: its players go there, as when
  // a host hands the session on, and it goes there itself.
  void StepDown(const RHostClaim& claim, const ENetAddress& address) {
    RControl migrate;
    migrate.type = EControl::kMigrate;
    migrate.id = claim.id;
    Broadcast(EncodeControl(migrate), nullptr);
    for (auto& [peer, id] : peer_ids_) {
      ForgetInbox(peer);
      DisconnectLater(peer);
    }
    peer_ids_.clear();
    for (auto& [peer, link] : unjoined_) enet_peer_disconnect_now(peer, kNotHosting);
    unjoined_.clear();
    outbox_.clear();
    outbox_bytes_ = 0;
    rejoin_deadline_ = 0;
    lost_.Clear();
    CloseSearchSocket();
    is_host_ = false;
    GoToHost(claim, address);
  }

  // Traffic of the links' protocol from the host this end left for a new
  // one: that host is running again and should learn it was replaced. Told
  // a few times a second at most.
  void HeardFromFormerHost(const ENetAddress& from) {
    if (!in_session_ || ended_ || former_host_.first.port == 0 || from.host != former_host_.first.host ||
        from.port != former_host_.first.port)
      return;
    const int64_t now = NowMillis();
    if (now - former_host_.second < kGreetMillis / 4) return;
    former_host_.second = now;
    RControl replaced;
    replaced.type = EControl::kReplaced;
    replaced.instance = instance_;
    replaced.id = own_id_;
    replaced.secret = own_secret_;
    SendOutsideLinks(host_->socket, from, replaced);
  }

  // A datagram came for the link at that place among the host's: it counts
  // only from the link's own address, not from anyone naming the link.
  void HeardOnLink(int link, const ENetAddress& from) {
    if (link < 0 || size_t(link) >= host_->peerCount) return;
    const ENetPeer& peer = host_->peers[link];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED || peer.address.host != from.host || peer.address.port != from.port)
      return;
    loads_[size_t(link)].heard_at = NowMillis();
  }

  // Answers a search that reached one of this end's sockets, from it.
  void AnswerSearch(ENetSocket socket, const ENetAddress& to, const uint8_t* bytes, size_t size) {
    RControl query;
    if (!is_host_ || !in_session_ || ended_ || !DecodeControl(bytes, size, query)) return;
    if (query.type != EControl::kFind || query.application != request_.application || !HasRoom()) return;
    if (lost_.Doubting(NowMillis()) || !MayAnswer(to.host)) return;
    RControl answer;
    answer.type = EControl::kFound;
    answer.instance = instance_;
    answer.port = link_port_;
    answer.name = request_.session_name;
    SendOutsideLinks(socket, to, answer);
  }

  // Whether a request for a new link from the address is turned away: the
  // address has its share of links in their handshake. When all addresses
  // together have theirs, the oldest of the address holding most is dropped
  // to make room.
  bool RefusesConnect(uint32_t address) {
    std::vector<ENetPeer*> peers;
    const std::vector<RLinkAge> links = HalfOpenLinks(peers);
    const auto from_address = std::count_if(links.begin(), links.end(),
                                            [&](const RLinkAge& l) { return l.address == address; });
    if (size_t(from_address) >= kMaxHalfOpenPerAddress) return true;
    if (links.size() >= kMaxHalfOpen) {
      const ptrdiff_t pick = OldestOfBusiestAddress(links);
      if (pick >= 0) {
        half_open_.erase(peers[size_t(pick)]);
        enet_peer_reset(peers[size_t(pick)]);
      }
    }
    return false;
  }

  bool IsHalfOpen(const ENetPeer* peer) const {
    return peer->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && peer != host_peer_;
  }

  // The links in their handshake, each since it was first seen; one with no
  // record came in during this service call, the newest.
  std::vector<RLinkAge> HalfOpenLinks(std::vector<ENetPeer*>& peers) const {
    std::vector<RLinkAge> links;
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer* peer = &host_->peers[i];
      if (!IsHalfOpen(peer)) continue;
      auto known = half_open_.find(peer);
      links.push_back({peer->address.host, known != half_open_.end() ? known->second.since : INT64_MAX, true});
      peers.push_back(peer);
    }
    return links;
  }

 private:
  bool OpenHost(const ENetAddress* address) {
    if (!EnsureEnet()) return false;
    host_ = enet_host_create(address, kMaxPeers, 2, 0, 0);
    if (host_ == nullptr) return false;
    host_->maximumPacketSize = kMaxControlBytes;
    host_->maximumWaitingData = kMaxLinkWaitingBytes;
    host_->duplicatePeers = kMaxLinksPerAddress;
    host_->intercept = InterceptDatagram;
    host_->checksum = enet_crc32;
    // Connection numbers from the system's random source, not from the time.
    host_->randomSeed = std::random_device{}();
    EnlargeReceiveBuffer(host_->socket);
    ENetAddress bound{};
    link_port_ = enet_socket_get_address(host_->socket, &bound) == 0 ? bound.port : address->port;
    Hosts()[host_] = this;
    return true;
  }

  // Asks for a larger receive buffer, beyond the system's usual limit when
  // the process may.
  static void EnlargeReceiveBuffer(ENetSocket socket) {
    const int bytes = kReceiveBufferBytes;
    if (setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
      setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }

  void CloseHost() {
    ForgetQueued();
    if (host_ != nullptr) {
      Hosts().erase(host_);
      enet_host_destroy(host_);
    }
    CloseSearchSocket();
    host_ = nullptr;
    host_peer_ = nullptr;
    peer_ids_.clear();
    unjoined_.clear();
    inboxes_.clear();
    loads_.fill({});
    half_open_.clear();
    seen_.clear();
    answered_.clear();
    greetings_.clear();
    own_secret_ = {};
    former_host_ = {};
    outbox_.clear();
    outbox_bytes_ = 0;
    sent_.Clear();
    arrivals_.Clear();
    rejoin_deadline_ = 0;
    retry_at_ = 0;
    awaiting_word_ = false;
    lost_.Clear();
    heard_host_ = {};
    replaced_ = false;
    generation_ = 0;
    joining_ = false;
    is_host_ = false;
    in_session_ = false;
  }

  void CloseSearchSocket() {
    if (search_socket_ != ENET_SOCKET_NULL) enet_socket_destroy(search_socket_);
    search_socket_ = ENET_SOCKET_NULL;
    search_retry_at_ = 0;
  }

  size_t ConnectedPeers() const {
    size_t n = 0;
    for (size_t i = 0; i < host_->peerCount; ++i)
      if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) ++n;
    return n;
  }

  // Connects to the host at target and asks to join; true once it is
  // welcomed with a list within wait_millis.
  bool ConnectToHost(const ENetAddress& target, int wait_millis) {
    if (!BeginJoin(target, 0)) return false;
    const int64_t deadline = NowMillis() + wait_millis;
    ENetEvent event;
    while (!Joined() && !JoinFailed() && NowMillis() < deadline) {
      if (enet_host_service(host_, &event, 5) > 0) Handle(event);
      DropUnjoined();
      ServiceOtherLinks(this);
    }
    return EndJoin();
  }

  // Opens a link to the host at target, on which the join goes once it
  // connects (as the player with earlier_id after a migration, showing its
  // secret).
  bool BeginJoin(const ENetAddress& target, uint32_t earlier_id) {
    host_peer_ = enet_host_connect(host_, &target, 2, 0);
    if (host_peer_ == nullptr) return false;
    TimeLinkOut(host_peer_);
    joining_ = true;
    join_put_off_ = false;
    join_refused_ = false;
    welcomed_ = false;
    have_list_ = false;
    rejoin_id_ = earlier_id;
    return true;
  }

  // A link whose other end answers nothing is lost within the session's
  // link times.
  static void TimeLinkOut(ENetPeer* peer) {
    const RSessionTimes& times = SessionTimes();
    enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, enet_uint32(times.link_lost_min_millis),
                      enet_uint32(times.link_lost_max_millis));
  }

  bool Joined() const { return welcomed_ && have_list_; }
  bool JoinFailed() const { return join_refused_ || host_peer_ == nullptr; }

  // Ends the join: true when it was welcomed, else its link is closed.
  bool EndJoin() {
    joining_ = false;
    if (Joined()) return true;
    if (host_peer_ != nullptr) enet_peer_reset(host_peer_);
    host_peer_ = nullptr;
    return false;
  }

  // A member coming back to the next host after a migration is back once
  // welcomed; its session ends when the join is refused, or when no host
  // has taken it back within the come-back time. The next host holds its
  // join until it has seen the old host's loss itself, however much later
  // than this member.
  void FinishRejoin() {
    if (!joining_ || is_host_) return;
    if (awaiting_word_) {
      if (NowMillis() >= rejoin_until_) {
        awaiting_word_ = false;
        joining_ = false;
        EndedByHost();
      }
      return;
    }
    if (retry_at_ != 0) {
      if (NowMillis() < retry_at_) return;
      retry_at_ = 0;
      if (NowMillis() >= rejoin_until_ || !BeginJoin(rejoin_target_, own_id_)) {
        joining_ = false;
        EndedByHost();
      }
      return;
    }
    if (!Joined() && !JoinFailed()) return;
    // A next host whose link did not come up (it is stopped, dead, or slow
    // on a busy machine) is tried again, a little later, for as long as it
    // keeps a place for this player; meanwhile the player next in line after
    // it takes the session over, and whichever of them hosts tells this one.
    const bool retry = !Joined() && !join_refused_ && !ended_ && NowMillis() < rejoin_until_;
    const bool put_off = join_put_off_;
    if (!EndJoin()) {
      if (!retry) {
        EndedByHost();
      } else if (put_off || !TakeOverPastUnreachableHost()) {
        joining_ = true;
        retry_at_ = NowMillis() + kGreetMillis;
      }
      return;
    }
    // What the old host may not have handed on goes again through the new
    // one, in order, before anything new; receivers drop what they have.
    for (const CSentLedger::REntry& entry : sent_.Unconfirmed()) SendNumbered(host_peer_, entry);
    enet_host_flush(host_);
  }

  // Sends one of this end's kept guaranteed messages on the link again.
  void SendNumbered(ENetPeer* peer, const CSentLedger::REntry& entry) {
    RControl message;
    message.type = EControl::kData;
    message.id = own_id_;
    message.to = entry.to;
    message.seq = entry.seq;
    message.data = entry.data;
    SendBytes(peer, EncodeControl(message), true, false);
  }

  // Acknowledges to each sender what this end's game has taken of its
  // guaranteed messages since the last time, so that it lets go of them and
  // may send more. A member's go through its host; the host's straight to
  // the sender's link (a sender not linked now hears it again when the
  // player list next changes).
  void SendAcks() {
    if (!in_session_ || ended_ || joining_ || (!is_host_ && host_peer_ == nullptr)) return;
    for (const auto& [sender, seq] : arrivals_.TakeAcks()) {
      RControl ack;
      ack.type = EControl::kAck;
      ack.id = own_id_;
      ack.to = sender;
      ack.seq = seq;
      ENetPeer* link = is_host_ ? PeerOf(sender) : host_peer_;
      if (link != nullptr) SendBytes(link, EncodeControl(ack), true, false);
      relayed_ = true;
    }
  }

  void ReadAnswers(ENetSocket socket, std::vector<RFoundSession>& found) {
    uint8_t bytes[2048];
    static_assert(sizeof bytes > sizeof kSearchTag + 1 + 16 + 2 + 4 + kMaxSessionNameBytes);
    ENetAddress from;
    ENetBuffer buffer{bytes, sizeof bytes};
    int n;
    while ((n = enet_socket_receive(socket, &from, &buffer, 1)) > 0) {
      RControl answer;
      if (size_t(n) < sizeof kSearchTag || std::memcmp(bytes, kSearchTag, sizeof kSearchTag) != 0) continue;
      if (!DecodeControl(bytes + sizeof kSearchTag, size_t(n) - sizeof kSearchTag, answer)) continue;
      if (answer.type != EControl::kFound) continue;
      if (std::any_of(found.begin(), found.end(), [&](const RFoundSession& f) { return f.instance == answer.instance; }))
        continue;
      char ip[64] = {};
      if (enet_address_get_host_ip(&from, ip, sizeof ip) != 0) continue;
      found.push_back({answer.instance, answer.name, ip, answer.port != 0 ? answer.port : from.port});
    }
  }

  void Handle(ENetEvent& event) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        // Unguaranteed messages go out as the game sends them: the link's
        // throttle, which drops them while round trips grow, stays open.
        enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
        TimeLinkOut(event.peer);
        if (event.peer == host_peer_) {
          RControl join;
          join.type = EControl::kJoin;
          join.application = request_.application;
          join.instance = instance_;
          join.id = rejoin_id_;
          if (rejoin_id_ != 0) join.secret = own_secret_;
          join.name = request_.player_name;
          SendControl(host_peer_, join);
        } else if (!is_host_ && !MayTakeOver()) {
          // Only the host, or the player next in line to host, takes
          // connections.
          enet_peer_disconnect(event.peer, 0);
        } else if (UnjoinedFrom(event.peer->address.host) >= kMaxUnjoinedPerAddress) {
          enet_peer_disconnect_now(event.peer, 0);
        } else {
          DropOldestUnjoinedAtLimit();
          unjoined_[event.peer].deadline = NowMillis() + kJoinDeadlineMillis;
        }
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        RControl message;
        const bool guaranteed = (event.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0;
        if (DecodeControl(event.packet->data, event.packet->dataLength, message)) {
          if ((is_host_ && peer_ids_.count(event.peer) != 0) || (!is_host_ && event.peer == host_peer_))
            Take(event.peer, std::move(message), guaranteed, event.packet->dataLength);
          else if (is_host_)
            HandleAtHost(event.peer, message, guaranteed);
          else
            HoldJoin(event.peer, message);
        }
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        unjoined_.erase(event.peer);
        if (is_host_) {
          NoteLost(event.peer);
          DropPeer(event.peer);
        } else if (event.peer == host_peer_) {
          ForgetInbox(event.peer);
          if (event.data == kNotHosting) join_put_off_ = true;
          if (event.data == kDroppedByHost) {
            host_peer_ = nullptr;
            EndedByHost();
          } else {
            HostGone(event.peer->address);
          }
        }
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }

  // A message from a link that has joined (or, at a member, from its host),
  // in the order the link brought them: handled now when its link has
  // nothing waiting and may still be read in this service, else it waits.
  // What waits counts as the link's waiting data, so that ENet stops
  // acknowledging a link that holds its share.
  void Take(ENetPeer* peer, RControl message, bool guaranteed, size_t size) {
    auto inbox = inboxes_.find(peer);
    if ((inbox == inboxes_.end() || inbox->second.empty()) && MayRead(peer) &&
        HandleFromLink(peer, message, guaranteed)) {
      CountRead(peer, size);
      return;
    }
    inboxes_[peer].push_back({std::move(message), guaranteed, size});
    peer->totalWaitingData += size;
  }

  // Handles what waits in the links, each up to its share and up to the
  // first message that still cannot go.
  void HandleInboxes() {
    std::vector<ENetPeer*> peers;
    for (const auto& [peer, held] : inboxes_) peers.push_back(peer);
    for (ENetPeer* peer : peers) {
      for (auto inbox = inboxes_.find(peer); inbox != inboxes_.end() && !inbox->second.empty() && MayRead(peer);
           inbox = inboxes_.find(peer)) {
        RHeld held = std::move(inbox->second.front());
        inbox->second.pop_front();
        if (!HandleFromLink(peer, held.message, held.guaranteed)) {
          inboxes_[peer].push_front(std::move(held));
          break;
        }
        Unhold(peer, held.size);
        CountRead(peer, held.size);
      }
      auto inbox = inboxes_.find(peer);
      if (inbox != inboxes_.end() && inbox->second.empty()) inboxes_.erase(inbox);
    }
  }

  // False when the message cannot be handled yet: a guaranteed one whose
  // receiver has no room.
  bool HandleFromLink(ENetPeer* peer, RControl& message, bool guaranteed) {
    return is_host_ ? HandleAtHost(peer, message, guaranteed) : HandleAtMember(message, guaranteed);
  }

  // A member reads all its host brings: it has that one link.
  bool MayRead(ENetPeer* peer) const {
    return !is_host_ || (read_this_service_ < kMaxReadPerService && read_from_[PeerIndex(peer)] < kMaxReadPerLink);
  }

  void CountRead(ENetPeer* peer, size_t size) {
    read_this_service_ += size;
    read_from_[PeerIndex(peer)] += size;
  }

  void Unhold(ENetPeer* peer, size_t size) {
    if (peer->state == ENET_PEER_STATE_CONNECTED || peer->state == ENET_PEER_STATE_DISCONNECT_LATER)
      peer->totalWaitingData -= std::min(size, peer->totalWaitingData);
  }

  // What waits from a link that has gone, or whose player has, goes with it.
  void ForgetInbox(ENetPeer* peer) {
    auto inbox = inboxes_.find(peer);
    if (inbox == inboxes_.end()) return;
    for (const RHeld& held : inbox->second) Unhold(peer, held.size);
    inboxes_.erase(inbox);
  }

  size_t PeerIndex(const ENetPeer* peer) const { return size_t(peer - host_->peers); }
  RLinkLoad& Load(const ENetPeer* peer) { return loads_[PeerIndex(peer)]; }

  // Whether the link may take this many more bytes of this end's sends.
  bool LinkTakes(const ENetPeer* peer, size_t bytes) {
    return Load(peer).outgoing + bytes <= kMaxLinkOutgoingBytes;
  }

  // Drops the members whose link is full and has taken nothing for
  // kStalledLinkMillis of serviced time: they leave as any player leaves.
  void DropStalledLinks() {
    std::vector<ENetPeer*> stalled;
    for (auto& [peer, id] : peer_ids_) {
      RLinkLoad& load = Load(peer);
      if (load.acknowledged || LinkTakes(peer, kMaxControlBytes)) load.progress_at = serviced_millis_;
      load.acknowledged = false;
      if (serviced_millis_ - load.progress_at >= kStalledLinkMillis) stalled.push_back(peer);
    }
    // The goodbye is guaranteed, so it reaches the member even when its
    // socket is too full to take it now; what was queued for it goes.
    for (ENetPeer* peer : stalled) {
      DropPeer(peer);
      enet_peer_disconnect(peer, kDroppedByHost);
    }
  }

  bool HandleAtHost(ENetPeer* peer, RControl& message, bool guaranteed) {
    auto known = peer_ids_.find(peer);
    if (known == peer_ids_.end()) {
      // Only a link that has connected and not yet joined may join.
      auto link = unjoined_.find(peer);
      if (link == unjoined_.end() || message.type != EControl::kJoin) return true;
      unjoined_.erase(link);
      Admit(peer, message);
      return true;
    }
    if (message.type == EControl::kData) {
      // The sender is the peer's player, whatever the message claims.
      message.id = known->second;
      if (message.to != 0 && FindPlayer(message.to) == nullptr) return true;
      return Deliver(message, peer, guaranteed, guaranteed);
    }
    if (message.type == EControl::kAck) {
      // The receiver is the peer's player; the sender is this end or
      // another player, to which it goes on.
      message.id = known->second;
      if (message.to == own_id_) {
        sent_.Acknowledged(message.id, message.seq);
      } else if (ENetPeer* to = PeerOf(message.to)) {
        SendControl(to, message, true);
      }
      return true;
    }
    if (message.type == EControl::kLeave) {
      DropPeer(peer);
      DisconnectLater(peer);
    }
    return true;
  }

  // Counted only: the multiplayer layer, which reads the count, says so
  // once a run.
  void Drop() { ++dropped_; }

  // Takes a new player, or a player of the session coming back to this host
  // after a migration, which it proves with the secret it was given; else
  // refuses the join and closes the link.
  void Admit(ENetPeer* peer, const RControl& join) {
    RControl answer;
    answer.type = EControl::kRefuse;
    const bool same = join.application == request_.application && join.instance == instance_;
    RPlayerEntry* earlier = join.id != 0 ? FindPlayer(join.id) : nullptr;
    if (earlier != nullptr) {
      if (same && ComesBack(*earlier, join)) answer.secret = join.secret;
      else earlier = nullptr;
      // A player coming back whose place has gone is refused, not taken in
      // as someone new.
    } else if (same && join.id == 0 && HasRoom()) {
      answer.secret = NewPlayerSecret();
      players_.push_back({NewPlayerId(players_), join.name, 0, 0, ProofOf(answer.secret)});
      earlier = &players_.back();
    }
    if (earlier != nullptr) {
      earlier->address = peer->address.host;
      earlier->port = peer->address.port;
      peer_ids_[peer] = earlier->id;
      // The link's time to show progress starts now, not when its slot was
      // last used: what a player coming back is sent at once fills it.
      Load(peer).progress_at = serviced_millis_;
      answer.type = EControl::kWelcome;
      answer.id = earlier->id;
    }
    SendControl(peer, answer);
    if (answer.type != EControl::kWelcome) {
      DisconnectLater(peer);
      return;
    }
    SendPlayerList();
    // A player coming back gets this end's own guaranteed messages it has
    // not confirmed, in order, then what others sent it meanwhile.
    for (const CSentLedger::REntry& entry : sent_.Unconfirmed())
      if (sent_.Awaits(entry, answer.id)) SendNumbered(peer, entry);
    SendHeld(peer, answer.id);
  }

  // Whether the join is the listed player coming back: it has no link, is
  // not this end's own, and shows the secret its proof was made from.
  bool ComesBack(const RPlayerEntry& player, const RControl& join) {
    return player.id != own_id_ && PeerOf(player.id) == nullptr && Proves(join.secret, player.proof);
  }

  // A player next in line to host holds the join of a player coming back
  // until it has taken the session over itself: only the loss of its own
  // link to the host, or the host's word on that link, makes it do so.
  void HoldJoin(ENetPeer* peer, const RControl& join) {
    auto link = unjoined_.find(peer);
    if (link == unjoined_.end() || link->second.held || join.type != EControl::kJoin) return;
    const RPlayerEntry* player = join.id != 0 ? FindPlayer(join.id) : nullptr;
    if (player == nullptr || player == &players_.front() || !ComesBack(*player, join)) {
      unjoined_.erase(link);
      Refuse(peer);
      return;
    }
    // A player of the session that this end will not host: it tries again
    // and follows whoever hosts.
    if (!MayTakeOver()) {
      unjoined_.erase(link);
      DisconnectLater(peer, kNotHosting);
      return;
    }
    // A player holds one join: a newer one (its earlier link lost) takes
    // the place of the older.
    for (auto& [other, held] : unjoined_) {
      if (other == peer || !held.held || held.join.id != join.id) continue;
      unjoined_.erase(other);
      enet_peer_disconnect_now(other, 0);
      break;
    }
    link->second.held = true;
    link->second.join = join;
  }

  // A held join waits for no clock, only for this end to take the session
  // over. It is refused once the player has left the list (the host dropped
  // it), or the session ended here; once this end is no longer about to
  // host (the host named another, or it joined another), the player is sent
  // on to try again and follow whoever hosts.
  void RefuseStaleHeldJoins() {
    if (is_host_) return;
    std::vector<std::pair<ENetPeer*, bool>> stale;
    for (const auto& [peer, link] : unjoined_) {
      if (!link.held) continue;
      const RPlayerEntry* player = FindPlayer(link.join.id);
      if (player == nullptr || player == &players_.front()) stale.push_back({peer, true});
      else if (!MayTakeOver()) stale.push_back({peer, false});
    }
    for (auto [peer, refused] : stale) {
      unjoined_.erase(peer);
      if (refused) Refuse(peer);
      else DisconnectLater(peer, kNotHosting);
    }
  }

  void Refuse(ENetPeer* peer) {
    RControl refuse;
    refuse.type = EControl::kRefuse;
    SendControl(peer, refuse);
    DisconnectLater(peer);
  }

  size_t UnjoinedFrom(uint32_t address) const {
    size_t n = 0;
    for (const auto& [peer, link] : unjoined_)
      if (peer->address.host == address) ++n;
    return n;
  }

  // Whether a source may have another search answer now: each has a few at
  // once and regains one every kSearchAnswerMillis, so an answer cannot be
  // used to flood a third party with much more than it was sent.
  bool MayAnswer(uint32_t source) {
    const int64_t now = NowMillis();
    if (answers_.size() >= kMaxSearchSources && answers_.count(source) == 0) {
      std::erase_if(answers_, [&](const auto& a) { return now - a.second >= kSearchAnswerBurst * kSearchAnswerMillis; });
      if (answers_.size() >= kMaxSearchSources) return false;
    }
    // The time at which the source's credit is back to full.
    int64_t& full_at = answers_[source];
    const int64_t earliest = now - kSearchAnswerBurst * kSearchAnswerMillis;
    if (full_at < earliest) full_at = earliest;
    if (full_at + kSearchAnswerMillis > now) return false;
    full_at += kSearchAnswerMillis;
    return true;
  }

  // Makes room for one more link that has not joined: the oldest one goes
  // when all of them together are at their limit.
  void DropOldestUnjoinedAtLimit() {
    if (unjoined_.size() < kMaxUnjoined) return;
    // A held join (a player coming back after a migration) stays; the
    // deadlines of the others follow their arrival.
    std::vector<RLinkAge> links;
    std::vector<ENetPeer*> peers;
    for (const auto& [peer, link] : unjoined_) {
      links.push_back({peer->address.host, link.deadline, !link.held});
      peers.push_back(peer);
    }
    const ptrdiff_t pick = OldestOfBusiestAddress(links);
    if (pick < 0) return;
    ENetPeer* peer = peers[size_t(pick)];
    unjoined_.erase(peer);
    enet_peer_disconnect_now(peer, 0);
  }

  // Drops the incoming connections still in their handshake after
  // kHalfOpenMillis.
  void DropHalfOpen() {
    const int64_t now = NowMillis();
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer* peer = &host_->peers[i];
      if (!IsHalfOpen(peer)) {
        half_open_.erase(peer);
        continue;
      }
      auto [it, fresh] = half_open_.try_emplace(peer, RHalfOpen{peer->connectID, now});
      if (!fresh && it->second.connect_id != peer->connectID) it->second = {peer->connectID, now};
      if (now - it->second.since < kHalfOpenMillis) continue;
      half_open_.erase(it);
      enet_peer_reset(peer);
    }
  }

  // Drops the links whose join is overdue; a held join is not.
  void DropUnjoined() {
    const int64_t now = NowMillis();
    for (auto it = unjoined_.begin(); it != unjoined_.end();) {
      if (it->second.held || now < it->second.deadline) {
        ++it;
        continue;
      }
      ENetPeer* peer = it->first;
      it = unjoined_.erase(it);
      enet_peer_disconnect_now(peer, 0);
    }
  }

  bool HandleAtMember(const RControl& message, bool guaranteed) {
    switch (message.type) {
      case EControl::kWelcome:
        if (joining_) {
          own_id_ = message.id;
          own_secret_ = message.secret;
          welcomed_ = true;
        }
        break;
      case EControl::kRefuse:
        join_refused_ = true;
        break;
      case EControl::kPlayers:
        players_ = message.players;
        // A player keeps the address it was first listed with: a host
        // cannot send the others after another address later.
        for (RPlayerEntry& p : players_) {
          auto seen = seen_.try_emplace(p.id, p.address, p.port).first;
          p.address = seen->second.first;
          p.port = seen->second.second;
        }
        ForgetUnlisted();
        session_migrates_ = message.migrate;
        generation_ = message.generation;
        have_list_ = true;
        GreetPlayers();
        break;
      case EControl::kData:
        if ((message.to == 0 || message.to == own_id_) && !Arrive(message.id, message.data, message.seq)) {
          if (guaranteed) return false;
          Drop();
        }
        break;
      case EControl::kMigrate:
        next_host_ = message.id;
        // The host hands the session to this player on its own link: it
        // takes over now, so players coming back find it hosting.
        if (session_migrates_ && !joining_ && message.id == own_id_ && players_.size() > 1 &&
            players_.front().id != own_id_)
          TakeOverFromHost();
        break;
      case EControl::kEnd:
        EndedByHost();
        break;
      case EControl::kAck:
        sent_.Acknowledged(message.id, message.seq);
        break;
      default:
        break;
    }
    return true;
  }

  // What this member knows of players the list no longer holds goes with
  // them: players come and go under new ids, and a long session must not
  // keep every one it has seen. A player leaves a list only for good.
  void ForgetUnlisted() {
    auto unlisted = [&](uint32_t id) { return FindPlayer(id) == nullptr; };
    std::erase_if(seen_, [&](const auto& entry) { return unlisted(entry.first); });
    std::erase_if(greetings_, [&](const auto& entry) { return unlisted(entry.first); });
    std::erase_if(answered_, unlisted);
    ForgetLeftPlayers();
  }

  // Players that have left the list for good: nothing of this end's waits
  // for them, and what was seen of theirs goes. Everyone else hears from
  // this end again what its game took, as an acknowledgement may have been
  // lost on the way the list just changed.
  void ForgetLeftPlayers() {
    for (uint32_t id : sent_.Awaited())
      if (FindPlayer(id) == nullptr) sent_.Gone(id);
    for (uint32_t id : arrivals_.Senders())
      if (FindPlayer(id) == nullptr) arrivals_.Forget(id);
    arrivals_.AckAllAgain();
  }

  // The host has left or can no longer be reached. In a session with host
  // migration every member goes to the same next host: the one the leaving
  // host named, else the earliest remaining player of the last list.
  void HostGone(const ENetAddress& old_address) {
    host_peer_ = nullptr;
    if (ended_ || !in_session_ || joining_) return;
    // Should the old host come back (it was stopped, say), this end tells
    // it that it was replaced when it hears from it.
    if (session_migrates_) former_host_ = {old_address, 0};
    const uint32_t old_host = players_.empty() ? 0 : players_.front().id;
    const RPlayerEntry* next = next_host_ != 0 && next_host_ != old_host ? FindPlayer(next_host_) : nullptr;
    if (next == nullptr && players_.size() > 1) next = &players_[1];
    next_host_ = 0;
    if (!session_migrates_ || next == nullptr) {
      EndedByHost();
      return;
    }
    if (next->id == own_id_) {
      TakeOverFromHost();
      return;
    }
    ENetAddress target{next->address, next->port};
    // Only a player that answered this member's greeting at its address.
    // The join goes on while the game runs, and Service sees it end; till
    // then the game sees the players as they were and its sends fail, so
    // that once it sees the new host's list, what it sends arrives.
    AimRejoin({next->id, generation_ + 1}, target);
    if (!Connectable(target.host, target.port)) {
      EndedByHost();
    } else if (answered_.count(next->id) == 0) {
      // Not answered yet (the greetings were still on their way): it waits
      // for the word of whoever hosts, which comes from the very address.
      joining_ = true;
      awaiting_word_ = true;
    } else if (!BeginJoin(target, own_id_)) {
      EndedByHost();
    }
  }

  // Whether this player takes the session over when the host leaves.
  bool NamedNextHost() const {
    if (next_host_ != 0) return next_host_ == own_id_;
    return session_migrates_ && players_.size() > 1 && players_[1].id == own_id_;
  }

  // Whether this player may still come to host: it is next in line, or it
  // is on its way back to a next host that may never come up.
  bool MayTakeOver() const { return NamedNextHost() || (joining_ && session_migrates_ && !is_host_); }

  // A member whose next host never came up takes the session over when it
  // is next in line after that one; the one it passed over keeps its place.
  bool TakeOverPastUnreachableHost() {
    if (players_.empty() || NextInLine(players_, {players_.front().id, rejoin_target_id_}) != own_id_) return false;
    generation_ = target_generation_;
    TakeOverFromHost();
    return true;
  }

  void TakeOverFromHost() {
    ++generation_;
    const uint32_t old_host = players_.front().id;
    std::erase_if(players_, [&](const RPlayerEntry& p) { return p.id == old_host; });
    ForgetLeftPlayers();
    // The old host closes its link once its farewell is out.
    host_peer_ = nullptr;
    next_host_ = 0;
    TakeOverHost();
  }

  void TakeOverHost() {
    is_host_ = true;
    joining_ = false;
    awaiting_word_ = false;
    retry_at_ = 0;
    rejoin_deadline_ = serviced_millis_ + SessionTimes().come_back_millis;
    // Our own entry goes first: the host leads the list.
    auto own = std::find_if(players_.begin(), players_.end(), [&](const RPlayerEntry& p) { return p.id == own_id_; });
    if (own != players_.end()) std::rotate(players_.begin(), own, own + 1);
    OpenSearchSocket();
    // Players that came back early are taken now.
    std::vector<std::pair<ENetPeer*, RControl>> held;
    for (auto& [peer, link] : unjoined_)
      if (link.held) held.push_back({peer, link.join});
    for (auto& [peer, join] : held) {
      unjoined_.erase(peer);
      Admit(peer, join);
    }
  }

  // Searches go to the session's port: a player that took the session over
  // answers there too when the port is free on its machine.
  // The port may still be held by the old host on the same machine while it
  // says goodbye: tried again now and then.
  void OpenSearchSocket() {
    if (search_socket_ != ENET_SOCKET_NULL || link_port_ == port_ || NowMillis() < search_retry_at_) return;
    search_retry_at_ = NowMillis() + 500;
    search_socket_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (search_socket_ == ENET_SOCKET_NULL) return;
    ENetAddress address{ENET_HOST_ANY, port_};
    if (enet_socket_bind(search_socket_, &address) < 0) {
      enet_socket_destroy(search_socket_);
      search_socket_ = ENET_SOCKET_NULL;
      return;
    }
    enet_socket_set_option(search_socket_, ENET_SOCKOPT_NONBLOCK, 1);
  }

  void AnswerSearchesOnSessionPort() {
    if (!is_host_) return;
    OpenSearchSocket();
    if (search_socket_ == ENET_SOCKET_NULL) return;
    uint8_t bytes[2048];
    ENetAddress from;
    ENetBuffer buffer{bytes, sizeof bytes};
    // A few a call: a flood of datagrams cannot hold the game up.
    for (int i = 0; i < 64; ++i) {
      const int n = enet_socket_receive(search_socket_, &from, &buffer, 1);
      if (n < 0) continue;  // an error the socket held (a refused answer); read on
      if (n == 0) break;
      if (size_t(n) < sizeof kSearchTag || std::memcmp(bytes, kSearchTag, sizeof kSearchTag) != 0) continue;
      AnswerSearch(search_socket_, from, bytes + sizeof kSearchTag, size_t(n) - sizeof kSearchTag);
    }
  }

  // A member greets the other listed players until each has answered, a few
  // times at most.
  void GreetPlayers() {
    if (is_host_ || !in_session_ || ended_ || joining_ || players_.empty()) return;
    const int64_t now = NowMillis();
    for (size_t i = 1; i < players_.size(); ++i) {
      const RPlayerEntry& p = players_[i];
      if (p.id == own_id_ || answered_.count(p.id) != 0 || !Connectable(p.address, p.port)) continue;
      RGreeting& g = greetings_[p.id];
      if (g.sent >= kMaxGreetings || (g.sent > 0 && now - g.last < kGreetMillis)) continue;
      ++g.sent;
      g.last = now;
      SendGreeting(ENetAddress{p.address, p.port}, EControl::kHello);
    }
  }

  void SendGreeting(const ENetAddress& to, EControl type) {
    RControl hello;
    hello.type = type;
    hello.instance = instance_;
    hello.id = own_id_;
    SendOutsideLinks(host_->socket, to, hello);
  }

  void EndedByHost() {
    ended_ = true;
    players_.clear();
  }

  void DropPeer(ENetPeer* peer) {
    auto known = peer_ids_.find(peer);
    if (known == peer_ids_.end()) return;
    const uint32_t id = known->second;
    peer_ids_.erase(known);
    ForgetInbox(peer);
    std::erase_if(players_, [&](const RPlayerEntry& p) { return p.id == id; });
    SendPlayerList();
  }

  // Hands a user message to its receivers: to 0 everyone but the sender, else
  // the one player; the host's own player takes it from the wait. With
  // whole set (the host's own sends, guaranteed relays) it goes to all of
  // them or, when one has no room, to none: false, nothing sent. Otherwise a
  // receiver without room misses it, and that is counted.
  bool Deliver(const RControl& message, ENetPeer* from, bool guaranteed, bool whole) {
    const bool to_own = (message.to == 0 || message.to == own_id_) && message.id != own_id_;
    const std::vector<uint8_t> bytes = EncodeControl(message);
    auto receives = [&](ENetPeer* peer, uint32_t id) {
      return message.to != own_id_ && peer != from && (message.to == 0 || id == message.to);
    };
    // This end's own guaranteed messages wait in its ledger instead, and go
    // again to each player that comes back.
    const bool own_numbered = from == nullptr && message.seq != 0;
    const std::vector<uint32_t> awaited =
        guaranteed && !own_numbered ? AwaitedReceivers(message) : std::vector<uint32_t>{};
    if (whole) {
      if (to_own && !OwnTakes(message)) return false;
      for (auto& [peer, id] : peer_ids_)
        if (receives(peer, id) && !LinkTakes(peer, bytes.size())) return false;
      if (outbox_bytes_ + awaited.size() * bytes.size() > kMaxWaitingBytes) return false;
    }
    if (to_own && !Arrive(message.id, message.data, message.seq)) Drop();
    if (message.to == own_id_) return true;
    for (auto& [peer, id] : peer_ids_) {
      if (!receives(peer, id)) continue;
      if (!LinkTakes(peer, bytes.size()) || !SendBytes(peer, bytes, guaranteed, false)) Drop();
      relayed_ = true;
    }
    // Players that have not yet come back after a migration get their
    // guaranteed messages once they do.
    for (uint32_t id : awaited) {
      if (outbox_bytes_ + bytes.size() > kMaxWaitingBytes) {
        Drop();
        continue;
      }
      outbox_bytes_ += bytes.size();
      outbox_[id].push_back(bytes);
    }
    return true;
  }

  // The players a guaranteed message waits for: those it is for that have
  // not come back yet after a migration.
  std::vector<uint32_t> AwaitedReceivers(const RControl& message) {
    std::vector<uint32_t> awaited;
    for (const RPlayerEntry& p : players_) {
      if (p.id == own_id_ || p.id == message.id || (message.to != 0 && p.id != message.to) || PeerOf(p.id)) continue;
      awaited.push_back(p.id);
    }
    return awaited;
  }

  void SendHeld(ENetPeer* peer, uint32_t id) {
    auto held = outbox_.find(id);
    if (held == outbox_.end()) return;
    for (const std::vector<uint8_t>& bytes : held->second) {
      SendBytes(peer, bytes, true);
      outbox_bytes_ -= bytes.size();
    }
    outbox_.erase(held);
  }

  // A member's link lost without its leaving: in a session that migrates,
  // its player may have gone on to a new host while this one did not run.
  // It is asked, a few times, and the host doubts meanwhile.
  void NoteLost(ENetPeer* peer) {
    auto known = peer_ids_.find(peer);
    if (!session_migrates_ || known == peer_ids_.end()) return;
    // A link closed by its other end has gone in the ordinary way.
    if (NowMillis() - Load(peer).heard_at < SessionTimes().link_lost_min_millis) return;
    if (const RPlayerEntry* player = FindPlayer(known->second)) lost_.Lost(*player, NowMillis());
  }

  // Greets the lost players while the host doubts; one that went on answers
  // that this host was replaced.
  void ProbeLostPlayers() {
    for (const RPlayerEntry& player : lost_.ToAsk(NowMillis()))
      SendGreeting(ENetAddress{player.address, player.port}, EControl::kHello);
  }

  // A host that took the session over tells each player it keeps a place
  // for, and that has no link to it, that it hosts now.
  void TellMissingPlayers() {
    const int64_t now = NowMillis();
    if (rejoin_deadline_ == 0 || now - told_missing_at_ < kGreetMillis) return;
    told_missing_at_ = now;
    RControl notice;
    notice.type = EControl::kHosting;
    notice.instance = instance_;
    notice.id = own_id_;
    notice.generation = generation_;
    for (const RPlayerEntry& p : players_)
      if (p.id != own_id_ && PeerOf(p.id) == nullptr && Connectable(p.address, p.port))
        SendOutsideLinks(host_->socket, ENetAddress{p.address, p.port}, notice);
  }

  // Players that did not come back in time after a migration are gone.
  void DropMissing() {
    if (rejoin_deadline_ == 0 || serviced_millis_ < rejoin_deadline_) return;
    rejoin_deadline_ = 0;
    const size_t before = players_.size();
    std::erase_if(players_, [&](const RPlayerEntry& p) { return p.id != own_id_ && PeerOf(p.id) == nullptr; });
    outbox_.clear();
    outbox_bytes_ = 0;
    if (players_.size() != before) SendPlayerList();
  }

  void SendPlayerList() {
    ForgetLeftPlayers();
    RControl list;
    list.type = EControl::kPlayers;
    list.migrate = session_migrates_;
    list.generation = generation_;
    list.players = players_;
    Broadcast(EncodeControl(list), nullptr);
  }

  void Broadcast(const std::vector<uint8_t>& bytes, ENetPeer* except) {
    for (auto& [peer, id] : peer_ids_)
      if (peer != except) SendBytes(peer, bytes, true);
  }

  bool SendControl(ENetPeer* peer, const RControl& message, bool guaranteed = true) {
    return SendBytes(peer, EncodeControl(message), guaranteed);
  }

  // Sends on the link: ENet takes the packet now when the link's queue is
  // empty and ENet holds less than its share of the link, else it waits
  // in the queue. False, nothing kept, when the link cannot take it.
  bool SendBytes(ENetPeer* peer, const std::vector<uint8_t>& bytes, bool guaranteed, bool flush = true) {
    if (peer->state != ENET_PEER_STATE_CONNECTED || bytes.size() > host_->maximumPacketSize) return false;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), guaranteed ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet == nullptr) return false;
    RLinkLoad& load = Load(peer);
    const enet_uint8 channel = guaranteed ? kGuaranteedChannel : kQuickChannel;
    if (load.queued.empty() && load.handed + packet->dataLength <= kMaxLinkHandedBytes) {
      if (!Hand(peer, channel, packet)) {
        enet_packet_destroy(packet);
        return false;
      }
    } else {
      load.queued.push_back({packet, channel, peer->connectID});
      packet->freeCallback = ReleaseCounted;
    }
    // Counted once the link holds it: a packet ENet refused goes without
    // counting.
    load.outgoing += packet->dataLength;
    load.sent.emplace_back(packet, packet->dataLength);
    packet->userData = &load;
    if (flush) enet_host_flush(host_);
    return true;
  }

  bool Hand(ENetPeer* peer, enet_uint8 channel, ENetPacket* packet) {
    if (enet_peer_send(peer, channel, packet) != 0) return false;
    RLinkLoad& load = Load(peer);
    load.handed += packet->dataLength;
    packet->userData = &load;
    packet->freeCallback = ReleaseOutgoing;
    return true;
  }

  // Hands ENet what waits in the link's queue, in order, while it holds less
  // than its share (everything, with all set: the link is about to close and
  // ENet sends what it holds first). What was queued for a link that has
  // ended since is let go of. True when ENet took something.
  bool HandQueued(ENetPeer* peer, bool all = false) {
    RLinkLoad& load = Load(peer);
    bool handed = false;
    while (!load.queued.empty()) {
      const RLinkLoad::RQueued next = load.queued.front();
      const bool current = next.connect_id == peer->connectID && peer->state == ENET_PEER_STATE_CONNECTED;
      if (current && !all && load.handed + next.packet->dataLength > kMaxLinkHandedBytes) break;
      load.queued.pop_front();
      if (current && Hand(peer, next.channel, next.packet)) handed = true;
      else enet_packet_destroy(next.packet);
    }
    return handed;
  }

  // Hands on what waits in every link's queue as far as ENet has room.
  bool HandQueuedOnAllLinks() {
    bool handed = false;
    for (size_t i = 0; i < host_->peerCount; ++i)
      if (!loads_[i].queued.empty()) handed = HandQueued(&host_->peers[i]) || handed;
    return handed;
  }

  // Closes the link once what it holds has gone out, queue and all.
  void DisconnectLater(ENetPeer* peer, enet_uint32 why = 0) {
    HandQueued(peer, true);
    enet_peer_disconnect_later(peer, why);
  }

  // Lets go of what waits in the links' queues (the host is closing).
  void ForgetQueued() {
    for (RLinkLoad& load : loads_)
      while (!load.queued.empty()) {
        ENetPacket* packet = load.queued.front().packet;
        load.queued.pop_front();
        enet_packet_destroy(packet);
      }
  }

  // Puts a message for this end's player into the wait; false, nothing kept,
  // when the wait has no room.
  // A guaranteed message (seq not 0) that came before is taken and dropped:
  // its sender sent it again after a change of host.
  bool Arrive(uint32_t sender, std::vector<uint8_t> data, uint32_t seq = 0) {
    if (arrivals_.IsRepeat(sender, seq)) return true;
    if (!WaitTakes(data.size(), seq != 0)) return false;
    waiting_bytes_ += data.size();
    if (seq != 0) {
      ++sure_count_;
      sure_bytes_ += data.size();
      arrivals_.Arrived(sender, seq);
    }
    waiting_.push_back({{sender, std::move(data), seq != 0}, seq});
    return true;
  }

  bool OwnTakes(const RControl& message) const {
    return arrivals_.IsRepeat(message.id, message.seq) || WaitTakes(message.data.size(), message.seq != 0);
  }

  // Guaranteed messages have room of their own, which their senders' windows
  // keep them within (with a window's slack while the number of players
  // changes); other messages cannot take it from them.
  bool WaitTakes(size_t bytes, bool guaranteed) const {
    if (guaranteed)
      return sure_count_ < kGuaranteedRoomMessages + kMaxWindowMessages &&
             sure_bytes_ + bytes <= kGuaranteedRoomBytes + kMaxWindowBytes;
    return waiting_.size() - sure_count_ < kMaxWaitingMessages && waiting_bytes_ - sure_bytes_ + bytes <= kMaxWaitingBytes;
  }

  RPlayerEntry* FindPlayer(uint32_t id) {
    for (RPlayerEntry& p : players_)
      if (p.id == id) return &p;
    return nullptr;
  }

  ENetPeer* PeerOf(uint32_t id) {
    for (auto& [peer, pid] : peer_ids_)
      if (pid == id) return peer;
    return nullptr;
  }

  const RPlayerEntry* NextHost() const {
    for (const RPlayerEntry& p : players_)
      if (p.id != own_id_) return &p;
    return nullptr;
  }

  bool HasRoom() const {
    return players_.size() < kMaxListedPlayers &&
           (request_.max_players <= 0 || int32_t(players_.size()) < request_.max_players);
  }

  // A link that has connected and not joined yet; held: the join of a player
  // coming back, kept until this end hosts.
  struct RUnjoined {
    int64_t deadline = 0;
    bool held = false;
    RControl join;
  };

  std::string search_host_;
  uint16_t port_;  // the session's port
  uint16_t link_port_ = 0;  // where this end's links come in
  ENetHost* host_ = nullptr;
  ENetSocket search_socket_ = ENET_SOCKET_NULL;
  int64_t search_retry_at_ = 0;
  ENetPeer* host_peer_ = nullptr;  // a member's link to the host
  std::map<ENetPeer*, uint32_t> peer_ids_;  // the host's links to its members
  std::map<ENetPeer*, RUnjoined> unjoined_;
  // What waits from each link, in order, and what each link holds of this
  // end's sends, by the link's place among the host's.
  struct RHeld {
    RControl message;
    bool guaranteed = false;
    size_t size = 0;
  };
  std::map<ENetPeer*, std::deque<RHeld>> inboxes_;
  std::array<RLinkLoad, kMaxPeers> loads_{};
  // What this service has read, from all links and from each.
  size_t read_this_service_ = 0;
  // Messages were handed to links and wait for the service's one flush.
  bool relayed_ = false;
  std::array<size_t, kMaxPeers> read_from_{};
  // The time that has counted against stalled links, and the last service.
  int64_t serviced_millis_ = 0;
  int64_t last_service_ = 0;
  // A member that did not run for a link's shortest timeout doubts its host
  // until then: it takes the word of another host meanwhile.
  int64_t doubts_host_until_ = 0;
  // Incoming connections in their handshake, and since when.
  struct RHalfOpen {
    enet_uint32 connect_id = 0;
    int64_t since = 0;
  };
  std::map<ENetPeer*, RHalfOpen> half_open_;
  // When each searching address has its answers back in full.
  std::map<uint32_t, int64_t> answers_;
  // The address each player was first listed with, by id.
  std::map<uint32_t, std::pair<uint32_t, uint16_t>> seen_;
  // The players that answered a greeting at their listed address, and the
  // greetings sent to the others.
  struct RGreeting {
    int sent = 0;
    int64_t last = 0;
  };
  std::set<uint32_t> answered_;
  std::map<uint32_t, RGreeting> greetings_;
  RPlayerSecret own_secret_{};
  // The address of the host this end left for a new one, and when it was
  // last told so (port 0: none).
  std::pair<ENetAddress, int64_t> former_host_{};
  // Where a member goes back to after a migration, the player there and the
  // generation it expects it to host at, until when it tries, and when it
  // tries again after a try that failed (0: not waiting).
  ENetAddress rejoin_target_{};
  uint32_t rejoin_target_id_ = 0;
  uint32_t target_generation_ = 0;
  int64_t rejoin_until_ = 0;
  int64_t retry_at_ = 0;
  // The next host has not answered this member's greeting: it goes only
  // where a host's word sends it.
  bool awaiting_word_ = false;
  // The session's takeovers as this end knows them (see session_migration.h).
  uint32_t generation_ = 0;
  // The last player heard hosting the session, and from where, to follow at
  // the end of the socket's handling (id 0: none).
  std::pair<RHostClaim, ENetAddress> heard_host_{};
  // When a host that took over last told its missing players.
  int64_t told_missing_at_ = 0;
  // A host's players whose links were lost, to be asked whether they went
  // on, and whether the host offers its session now.
  CLostPlayers lost_;
  // A player of its session said this host was replaced.
  bool replaced_ = false;
  bool join_put_off_ = false;
  bool joining_ = false;
  bool welcomed_ = false;
  bool have_list_ = false;
  bool join_refused_ = false;
  uint32_t rejoin_id_ = 0;
  uint32_t next_host_ = 0;
  // After taking over as host: when players still missing are dropped (in
  // serviced time), and what waits for them.
  int64_t rejoin_deadline_ = 0;
  std::map<uint32_t, std::vector<std::vector<uint8_t>>> outbox_;
  size_t outbox_bytes_ = 0;
  struct RWaiting {
    RArrivedMessage message;
    uint32_t seq = 0;
  };
  std::deque<RWaiting> waiting_;
  size_t waiting_bytes_ = 0;
  // What of the wait is guaranteed messages.
  size_t sure_count_ = 0;
  size_t sure_bytes_ = 0;
  // This end's guaranteed messages not yet confirmed, and what it has seen
  // and taken of the others'.
  CSentLedger sent_;
  CArrivalLog arrivals_;
};

// The link a packet of the links' protocol is addressed to, as its header
// says; ENET_PROTOCOL_MAXIMUM_PEER_ID for none (a request for a new link, the
// only such packet taken), -1 when it is too short to say.
int AddressedLink(const uint8_t* data, size_t size) {
  if (size < sizeof(enet_uint16)) return -1;
  enet_uint16 peer_id;
  std::memcpy(&peer_id, data, sizeof peer_id);
  return ENET_NET_TO_HOST_16(peer_id) & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
}

// The bytes of the guaranteed messages a link holds behind a piece still
// missing (or still in pieces themselves).
size_t HeldBehindAGap(const ENetPeer& peer) {
  size_t bytes = 0;
  for (size_t c = 0; c < peer.channelCount; ++c) {
    ENetList& held = peer.channels[c].incomingReliableCommands;
    for (ENetListIterator i = enet_list_begin(&held); i != enet_list_end(&held); i = enet_list_next(i)) {
      const auto* command = reinterpret_cast<const ENetIncomingCommand*>(i);
      if (command->packet != nullptr) bytes += command->packet->dataLength;
      if (bytes >= kMaxHeldBehindGapBytes) return bytes;
    }
  }
  return bytes;
}

// Sets the room ENet gives the link a datagram comes on. ENet takes nothing
// more from a link, acknowledging nothing, once the link's waiting data
// reaches the room, and that data counts the messages held behind a missing
// piece: a sender that went on sending while a piece was lost could fill the
// room with them, and the piece, when it came again, would be refused for
// good. So what is held behind a gap gets room of its own, as much as an
// honest sender may have unacknowledged; only what is ready to be read (and
// what waits in this end's link queues) pushes back.
void SetWaitingRoomFor(ENetHost* host, int link) {
  size_t held = 0;
  if (link >= 0 && size_t(link) < host->peerCount) held = HeldBehindAGap(host->peers[link]);
  host->maximumWaitingData = kMaxLinkWaitingBytes + std::min(held, kMaxHeldBehindGapBytes);
}

// Takes the lone datagrams with the tag out of the links' traffic, and drops
// the requests for new links an address may not have now.
int InterceptDatagram(ENetHost* host, ENetEvent*) {
  auto found = Hosts().find(host);
  if (host->receivedDataLength < sizeof kSearchTag ||
      std::memcmp(host->receivedData, kSearchTag, sizeof kSearchTag) != 0) {
    const int link = AddressedLink(host->receivedData, host->receivedDataLength);
    if (found != Hosts().end() && link == ENET_PROTOCOL_MAXIMUM_PEER_ID &&
        found->second->RefusesConnect(host->receivedAddress.host))
      return 1;
    if (found != Hosts().end()) {
      found->second->HeardFromFormerHost(host->receivedAddress);
      found->second->HeardOnLink(link, host->receivedAddress);
    }
    SetWaitingRoomFor(host, link);
    return 0;
  }
  if (found != Hosts().end())
    found->second->LoneDatagram(host->socket, host->receivedAddress, host->receivedData + sizeof kSearchTag,
                                host->receivedDataLength - sizeof kSearchTag);
  return 1;
}

}  // namespace

std::unique_ptr<CSessionService> OpenUdpService(const std::string& host, uint16_t port) {
  if (!EnsureEnet()) return nullptr;
  if (!host.empty()) {
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0) return nullptr;
  }
  return std::make_unique<CUdpService>(host, port);
}

}  // namespace platform
