/*
 * Turns session control messages into bytes and back, and starts a hosted session. EncodeControl
 * writes a type byte and then that type's fields through CWriter. DecodeControl reads them back
 * through CReader, whose failures carry forward, so it checks once at the end and fills the output
 * only when the whole message was read exactly. Each player list is bounded by count and length
 * before any memory is reserved.
 */
#include "platform/net/session_protocol.h"

#include <algorithm>
#include <random>

namespace platform {

namespace {

// Appends to out. Integers are written least significant byte first, and strings as a 32-bit
// length followed by their bytes.
class CWriter {
 public:
  void U8(uint8_t v) { out.push_back(v); }
  void U16(uint16_t v) { Bytes(v, 2); }
  void U32(uint32_t v) { Bytes(v, 4); }
  template <size_t N>
  void Fixed(const std::array<uint8_t, N>& g) {
    out.insert(out.end(), g.begin(), g.end());
  }
  void Guid(const RAppGuid& g) { Fixed(g); }
  // The length is cut to 32 bits, so the writer sets no limit of its own on a string.
  void Text(const std::string& s) {
    U32(uint32_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  std::vector<uint8_t> out;

 private:
  void Bytes(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
};

// Reads forward; every read checks what remains and a failed read fails all
// later ones.
class CReader {
 public:
  CReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return ok_ && n_ == 0; }
  size_t remaining() const { return n_; }
  uint8_t U8() { return uint8_t(Bytes(1)); }
  uint16_t U16() { return uint16_t(Bytes(2)); }
  uint32_t U32() { return Bytes(4); }
  template <size_t N>
  void Fixed(std::array<uint8_t, N>& g) {
    if (!Need(N)) return;
    std::copy(p_, p_ + N, g.begin());
    Skip(N);
  }
  void Guid(RAppGuid& g) { Fixed(g); }
  // The limit is checked against the claimed length before any bytes are needed, so an oversized
  // length fails without being read. A failed read returns an empty string and leaves the reader
  // failed.
  std::string Text(size_t limit) {
    const uint32_t length = U32();
    if (!ok_ || length > limit || !Need(length)) {
      ok_ = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p_), length);
    Skip(length);
    return s;
  }
  // Takes everything left, which leaves the reader at its end.
  void Rest(std::vector<uint8_t>& out) {
    out.assign(p_, p_ + n_);
    Skip(n_);
  }

 private:
  // Once ok_ is false it stays false, so every later read returns 0 or empty and consumes nothing.
  bool Need(size_t k) {
    if (!ok_ || n_ < k) ok_ = false;
    return ok_;
  }
  void Skip(size_t k) {
    p_ += k;
    n_ -= k;
  }
  uint32_t Bytes(int k) {
    if (!Need(size_t(k))) return 0;
    uint32_t v = 0;
    // Little-endian: bytes 01 02 read as a U16 give 0x0201.
    for (int i = 0; i < k; ++i) v |= uint32_t(p_[i]) << (8 * i);
    Skip(size_t(k));
    return v;
  }
  const uint8_t* p_;
  size_t n_;
  bool ok_ = true;
};

// Each player entry takes at least id, address, port, proof and a name length.
constexpr size_t kMinPlayerEntry = 4 + 4 + 2 + 32 + 4;

}  // namespace

uint32_t NewPlayerId(const std::vector<RPlayerEntry>& taken) {
  // Seeded once per process. Ids drawn as 0 or already held by a taken player are redrawn until a
  // free one comes up.
  static std::mt19937 random(std::random_device{}());
  for (;;) {
    const uint32_t id = random();
    if (id == 0) continue;
    if (std::none_of(taken.begin(), taken.end(), [&](const RPlayerEntry& p) { return p.id == id; })) return id;
  }
}

// A fresh random id for a created session.
static RAppGuid NewInstance() {
  // Every byte of the id comes straight from the device.
  std::random_device device;
  RAppGuid guid;
  for (uint8_t& b : guid) b = uint8_t(device());
  return guid;
}

std::vector<uint8_t> EncodeControl(const RControl& m) {
  CWriter w;
  w.U8(uint8_t(m.type));
  switch (m.type) {
    case EControl::kJoin:
      w.Guid(m.application);
      w.Guid(m.instance);
      w.U32(m.id);
      w.Fixed(m.secret);
      w.Text(m.name);
      break;
    case EControl::kWelcome:
      w.U32(m.id);
      w.Fixed(m.secret);
      break;
    case EControl::kMigrate:
      w.U32(m.id);
      break;
    case EControl::kPlayers:
      w.U8(m.migrate ? 1 : 0);
      w.U32(m.generation);
      w.U32(uint32_t(m.players.size()));
      for (const RPlayerEntry& p : m.players) {
        w.U32(p.id);
        w.U32(p.address);
        w.U16(p.port);
        w.Fixed(p.proof);
        w.Text(p.name);
      }
      break;
    case EControl::kData:
      w.U32(m.id);
      w.U32(m.to);
      w.U32(m.seq);
      // The user bytes carry no length; the decoder takes whatever follows the sequence number.
      w.out.insert(w.out.end(), m.data.begin(), m.data.end());
      break;
    case EControl::kAck:
      w.U32(m.id);
      w.U32(m.to);
      w.U32(m.seq);
      break;
    case EControl::kReplaced:
      w.Guid(m.instance);
      w.U32(m.id);
      w.Fixed(m.secret);
      break;
    case EControl::kHosting:
      w.Guid(m.instance);
      w.U32(m.id);
      w.U32(m.generation);
      break;
    case EControl::kFind:
      w.Guid(m.application);
      break;
    case EControl::kHello:
    case EControl::kHelloBack:
      w.Guid(m.instance);
      w.U32(m.id);
      break;
    case EControl::kFound:
      w.Guid(m.instance);
      w.U16(m.port);
      w.Text(m.name);
      break;
    case EControl::kRefuse:
    case EControl::kLeave:
    case EControl::kEnd:
      break;
  }
  return w.out;
}

bool DecodeControl(const uint8_t* bytes, size_t size, RControl& out) {
  CReader r(bytes, size);
  RControl m;
  const uint8_t type = r.U8();
  // Any byte converts to the enum; values outside the known types fall to the default case and are
  // refused.
  m.type = EControl(type);
  switch (m.type) {
    case EControl::kJoin:
      r.Guid(m.application);
      r.Guid(m.instance);
      m.id = r.U32();
      r.Fixed(m.secret);
      m.name = r.Text(kMaxPlayerNameBytes);
      break;
    case EControl::kWelcome:
      m.id = r.U32();
      r.Fixed(m.secret);
      break;
    case EControl::kMigrate:
      m.id = r.U32();
      break;
    case EControl::kPlayers: {
      const uint8_t migrate = r.U8();
      // Only 0 or 1 is a valid flag.
      if (migrate > 1) return false;
      m.migrate = migrate == 1;
      m.generation = r.U32();
      const uint32_t count = r.U32();
      // The count must also fit the bytes that remain at 46 bytes per entry at the least. With 92
      // bytes left, at most 2 entries pass, so a large claimed count cannot force a large resize.
      if (!r.ok() || count > kMaxControlPlayers || count > r.remaining() / kMinPlayerEntry) return false;
      m.players.resize(count);
      for (RPlayerEntry& p : m.players) {
        p.id = r.U32();
        p.address = r.U32();
        p.port = r.U16();
        r.Fixed(p.proof);
        p.name = r.Text(kMaxPlayerNameBytes);
      }
      break;
    }
    case EControl::kData:
      m.id = r.U32();
      m.to = r.U32();
      m.seq = r.U32();
      // A user message longer than kMaxSessionMessage is refused before it is copied.
      if (!r.ok() || r.remaining() > kMaxSessionMessage) return false;
      r.Rest(m.data);
      break;
    case EControl::kAck:
      m.id = r.U32();
      m.to = r.U32();
      m.seq = r.U32();
      break;
    case EControl::kReplaced:
      r.Guid(m.instance);
      m.id = r.U32();
      r.Fixed(m.secret);
      break;
    case EControl::kHosting:
      r.Guid(m.instance);
      m.id = r.U32();
      m.generation = r.U32();
      break;
    case EControl::kFind:
      r.Guid(m.application);
      break;
    case EControl::kHello:
    case EControl::kHelloBack:
      r.Guid(m.instance);
      m.id = r.U32();
      break;
    case EControl::kFound:
      r.Guid(m.instance);
      m.port = r.U16();
      m.name = r.Text(kMaxSessionNameBytes);
      break;
    case EControl::kRefuse:
    case EControl::kLeave:
    case EControl::kEnd:
      break;
    default:
      return false;
  }
  // AtEnd is false both after any failed read and when bytes are left over, so this single check
  // covers every short or padded message.
  if (!r.AtEnd()) return false;
  // out is left untouched on every failure path.
  out = std::move(m);
  return true;
}

uint32_t CSessionSide::StartHostedSession(const RSessionRequest& request) {
  request_ = request;
  instance_ = NewInstance();
  is_host_ = true;
  session_migrates_ = request.migrate_host;
  players_.clear();
  // The list is cleared first, so any nonzero id is free for the host.
  own_id_ = NewPlayerId(players_);
  // The host's own entry goes first, with address and port 0.
  players_.push_back({own_id_, request.player_name, 0, 0});
  in_session_ = true;
  ended_ = false;
  return own_id_;
}

}  // namespace platform
