#include "multiplayer/session.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/loop/run_state.h"
#include "platform/net/net_address.h"
#include "platform/net/net_session.h"
#include "platform/time/mono_clock.h"

namespace {

enum : int32_t { kNoConnection = 0, kIpx = 1, kTcpIp = 2, kModem = 3, kSerial = 4 };

struct RMultiplayerState {
  int32_t connection = kNoConnection;
  int32_t session = 0;
  std::unique_ptr<platform::CSessionService> service;
  uint32_t own_id = 0;
  std::string own_name;
  bool migrate_host = false;
  std::vector<platform::RFoundSession> sessions;
  std::vector<platform::RSessionPlayer> players;
  CMessQueue queue;
  TMess current;
  RSharedTable shared;
  // Arrivals dropped for want of room: by this layer, and by the services
  // closed before the current one.
  size_t dropped = 0;
  size_t dropped_by_closed = 0;
  bool drop_reported = false;
  // When a read last serviced the links.
  int64_t read_serviced_at = 0;
};

RMultiplayerState& State() {
  static RMultiplayerState* state = new RMultiplayerState;
  return *state;
}

// A session the service says has ended (this player dropped, told goodbye,
// the host gone without handing it on) is left here too: its state is 0.
void NoteSessionEnd() {
  RMultiplayerState& s = State();
  if (s.session == 0 || !s.service || !s.service->SessionEnded()) return;
  s.service->LeaveSession();
  s.session = 0;
}

bool InSession() {
  NoteSessionEnd();
  return State().connection != kNoConnection && State().session != 0;
}

platform::RAppGuid GameGuid() {
  platform::RAppGuid guid;
  std::memcpy(guid.data(), g_run.game_guid, guid.size());
  return guid;
}

platform::RSessionRequest Request(const std::string& session_name, int32_t max_players,
                                  const std::string& player_name) {
  platform::RSessionRequest request;
  request.application = GameGuid();
  request.session_name = session_name;
  request.max_players = max_players > 0 ? max_players : 0;
  request.migrate_host = State().migrate_host;
  request.player_name = player_name;
  return request;
}

bool Connect(int32_t kind, std::unique_ptr<platform::CSessionService> service) {
  if (!service) return false;
  State().service = std::move(service);
  State().connection = kind;
  return true;
}

// The port after the first ":" as a decimal integer (at most 99 characters
// of it count, as a fixed buffer would take them); false when it is none.
bool ParsePort(const std::string& text, uint16_t& port) {
  const std::string digits = text.substr(0, 99);
  size_t i = 0;
  bool negative = false;
  if (i < digits.size() && (digits[i] == '-' || digits[i] == '+')) negative = digits[i++] == '-';
  if (i == digits.size()) return false;
  int64_t value = 0;
  for (; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    value = value * 10 + (digits[i] - '0');
    if (value > int64_t(1) << 31) return false;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  port = uint16_t(uint32_t(int32_t(value)));
  return true;
}

// Says once a run, on the first drop, that messages are being lost; later
// drops are only counted.
void ReportDrops() {
  RMultiplayerState& s = State();
  if (s.drop_reported || DroppedArrivals() == 0) return;
  s.drop_reported = true;
  std::fputs("multiplayer: messages were dropped for want of room; further drops are only counted\n",
             stderr);
}

// Stores one arrival where it belongs; false when it has no room: a shared
// value past the room for shared text, a message past the room for unread
// text or finding the queue full.
bool StoreArrival(const TMess& message) {
  RMultiplayerState& s = State();
  const size_t text = TextBytes(message.value);
  if (message.kind == kMessShared) {
    if (s.shared.text_bytes - s.shared.TextAt(message.id) + text > kMaxSharedTextBytes) return false;
    s.shared.StoreSharedValue(message.id, message.value);
    return true;
  }
  return s.queue.text_bytes() + text <= kMaxQueuedTextBytes && s.queue.QueueMess(message);
}

// Whether the queue has room for the arrival, when it is a user message
// (shared values have a room of their own).
bool QueueTakes(const platform::RArrivedMessage& arrived) {
  const RMultiplayerState& s = State();
  TMess message;
  if (arrived.sender == 0 || !DecodeMess(arrived.data.data(), arrived.data.size(), message) ||
      message.kind == kMessShared)
    return true;
  return s.queue.unread() < CMessQueue::kCapacity && s.queue.text_bytes() + TextBytes(message.value) <= kMaxQueuedTextBytes;
}

// Takes everything that arrived: shared values into the table, user messages
// into the queue; system senders and malformed messages are dropped, and so
// (counted) is what has no room.
// A read services the links at most once in kReadServiceMicros: a game
// that reads until nothing is left (while (mplay_message_receive(0)) ...)
// takes what came and ends its loop, however fast messages keep arriving,
// and a game that waits for a message inside one step still gets it. The
// event pump services the links every step besides (links without a
// runner of their own).
constexpr int64_t kReadServiceMicros = 20000;

bool PollMessages() {
  RMultiplayerState& s = State();
  if (!s.service) return false;
  const int64_t now = platform::MonotonicMicros();
  if (s.read_serviced_at == 0 || now - s.read_serviced_at >= kReadServiceMicros) {
    s.read_serviced_at = now;
    s.service->Service();
  }
  platform::RArrivedMessage arrived;
  for (const platform::RArrivedMessage* next; (next = s.service->Next()) != nullptr;) {
    // A guaranteed message the queue has no room for waits in the service
    // (which takes and acknowledges it for the game, up to its own room)
    // until the game reads: nothing is lost.
    if (next->guaranteed && !QueueTakes(*next)) break;
    s.service->Receive(arrived);
    if (arrived.sender == 0) continue;
    TMess message;
    if (!DecodeMess(arrived.data.data(), arrived.data.size(), message)) continue;
    message.player = arrived.sender;
    if (message.kind == kMessShared && (message.id < 0 || message.id > kMaxSharedIndex)) continue;
    if (!StoreArrival(message)) ++s.dropped;
  }
  ReportDrops();
  return true;
}

bool SendMess(const TMess& message, bool guaranteed) {
  RMultiplayerState& s = State();
  if (!s.service) return false;
  std::vector<uint8_t> bytes;
  EncodeMess(message, bytes);
  return s.service->Send(message.player, bytes.data(), bytes.size(), guaranteed);
}

// The id of the first listed player with exactly this name, after a refresh.
bool FindPlayerByName(const std::string& name, uint32_t& id) {
  FindPlayers();
  for (const platform::RSessionPlayer& p : State().players)
    if (p.name == name) {
      id = p.id;
      return true;
    }
  return false;
}

}  // namespace

bool InitIpx() { return false; }

bool InitTcpIp(const std::string& address) {
  if (State().connection != kNoConnection) return false;
  const size_t colon = address.find(':');
  uint16_t port = 0;
  if (colon != std::string::npos && !ParsePort(address.substr(colon + 1), port)) return false;
  if (port == 0) port = platform::kDefaultSessionPort;
  return Connect(kTcpIp, platform::SessionProvider().OpenTcpIp(address.substr(0, colon), port));
}

bool InitModem(const std::string&, const std::string&) { return false; }

bool InitSerial(int32_t port, int32_t baud_rate, int32_t stop_bits, int32_t parity, int32_t flow_control) {
  if (State().connection != kNoConnection) return false;
  const platform::RSerialSettings settings{port, baud_rate, stop_bits, parity, flow_control};
  return Connect(kSerial, platform::SessionProvider().OpenSerial(settings));
}

void EndConnection() {
  RMultiplayerState& s = State();
  if (s.connection == kNoConnection) return;
  if (s.session > 0) EndSession();
  s.dropped_by_closed += s.service->Dropped();
  s.service.reset();
  s.connection = kNoConnection;
}

int32_t ConnectionState() { return State().connection; }

void SetSessionMode(bool migrate_host) { State().migrate_host = migrate_host; }

bool CreateSession(const std::string& session_name, int32_t max_players, const std::string& player_name) {
  RMultiplayerState& s = State();
  if (s.connection == kNoConnection || s.session > 0) return false;
  if (session_name.size() > platform::kMaxSessionNameBytes || player_name.size() > platform::kMaxPlayerNameBytes)
    return false;
  uint32_t id = 0;
  if (!s.service->CreateSession(Request(session_name, max_players, player_name), id)) return false;
  s.own_id = id;
  s.own_name = player_name;
  s.session = 1;
  return true;
}

int32_t FindSessions() {
  RMultiplayerState& s = State();
  if (s.connection == kNoConnection) return 0;
  s.sessions = s.service->FindSessions(GameGuid());
  return int32_t(s.sessions.size());
}

std::string GetSessionName(int32_t index) {
  const RMultiplayerState& s = State();
  if (s.connection == kNoConnection || index < 0 || size_t(index) >= s.sessions.size()) return "";
  return s.sessions[size_t(index)].name;
}

bool JoinSession(int32_t index, const std::string& player_name) {
  RMultiplayerState& s = State();
  if (s.connection == kNoConnection || s.session > 0 || index < 0 || size_t(index) >= s.sessions.size() ||
      player_name.size() > platform::kMaxPlayerNameBytes)
    return false;
  const platform::RFoundSession& found = s.sessions[size_t(index)];
  uint32_t id = 0;
  if (!s.service->JoinSession(found, Request(found.name, 0, player_name), id)) return false;
  s.own_id = id;
  s.own_name = player_name;
  s.session = 2;
  return true;
}

// A game cannot learn after its leave what did not arrive: the player's
// log says so instead, as it says when messages are dropped.
void EndSession() {
  RMultiplayerState& s = State();
  if (s.connection == kNoConnection || s.session == 0) return;
  if (!s.service->LeaveSession())
    std::fputs("multiplayer: left the session before every player took what this player sent it\n", stderr);
  s.session = 0;
}

int32_t SessionState() {
  NoteSessionEnd();
  return State().session;
}

int32_t FindPlayers() {
  RMultiplayerState& s = State();
  s.players.clear();
  if (!InSession()) return 0;
  s.service->Service();
  s.players.push_back({s.own_id, s.own_name});
  for (platform::RSessionPlayer& p : s.service->RemotePlayers()) s.players.push_back(std::move(p));
  return int32_t(s.players.size());
}

std::string GetPlayerName(int32_t index) {
  const RMultiplayerState& s = State();
  return index >= 0 && size_t(index) < s.players.size() ? s.players[size_t(index)].name : "";
}

uint32_t GetPlayerId(int32_t index) {
  const RMultiplayerState& s = State();
  return index >= 0 && size_t(index) < s.players.size() ? s.players[size_t(index)].id : 0;
}

bool SendMessageToId(uint32_t player, int32_t id, const RValue& value, bool guaranteed) {
  if (!InSession()) return false;
  TMess message;
  message.player = player;
  message.kind = kMessUser;
  message.id = id;
  message.value = value;
  return SendMess(message, guaranteed);
}

bool SendMessageToName(const std::string& name, int32_t id, const RValue& value, bool guaranteed) {
  if (!InSession()) return false;
  uint32_t player = 0;
  return FindPlayerByName(name, player) && SendMessageToId(player, id, value, guaranteed);
}

bool ReceiveMessageFromId(uint32_t player) {
  if (!InSession()) return false;
  PollMessages();
  return State().queue.TakeMess(int32_t(player), State().current);
}

bool ReceiveMessageFromName(const std::string& name) {
  if (!InSession()) return false;
  uint32_t player = 0;
  return FindPlayerByName(name, player) && ReceiveMessageFromId(player);
}

int32_t GetMessageCount(uint32_t player) {
  if (!InSession()) return 0;
  PollMessages();
  return State().queue.CountQueuedMess(int32_t(player));
}

void ClearMessages(uint32_t player) {
  if (!InSession()) return;
  PollMessages();
  State().queue.DiscardQueuedMess(int32_t(player));
}

const TMess& CurrentMessage() { return State().current; }

std::string GetMessagePlayerName() {
  FindPlayers();
  for (const platform::RSessionPlayer& p : State().players)
    if (p.id == State().current.player) return p.name;
  return "(unknown)";
}

bool WriteData(int32_t index, const RValue& value) {
  RMultiplayerState& s = State();
  if (!InSession() || !s.shared.Reserve(index)) return false;
  TMess message;
  message.player = 0;
  message.kind = kMessShared;
  message.id = index;
  message.value = value;
  if (!SendMess(message, s.shared.guaranteed)) return false;
  s.shared.StoreSharedValue(index, value);
  return true;
}

RValue ReadData(int32_t index) {
  RMultiplayerState& s = State();
  if (!InSession() || !s.shared.Reserve(index)) return RValue(0.0);
  PollMessages();
  return s.shared.At(index);
}

void SetDataMode(bool guaranteed) { State().shared.guaranteed = guaranteed; }

std::string GetIpAddress() { return platform::LocalIpAddress(); }

size_t DroppedArrivals() {
  const RMultiplayerState& s = State();
  return s.dropped + s.dropped_by_closed + (s.service ? s.service->Dropped() : 0);
}

void ResetMultiplayerState() {
  EndConnection();
  State() = RMultiplayerState{};
}

namespace {
// At the end of the program a session still open is left, so the other
// players learn of it at once instead of after a time-out.
struct RConnectionFinalizer {
  ~RConnectionFinalizer() { EndConnection(); }
} g_connection_finalizer;
}  // namespace
