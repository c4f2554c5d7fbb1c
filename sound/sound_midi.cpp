/*
 * Parses a standard MIDI file into one list of channel messages timed in seconds. ParseMidiFile
 * unwraps an optional RIFF "RMID" container, checks the header and hands each "MTrk" chunk to
 * ReadTrack through a reader bounded to that chunk. ReadTrack collects events with absolute ticks
 * and a file-order number shared across all tracks. The events are then stable-sorted by tick and
 * walked once to turn ticks into seconds; tempo events change the rate from that point on and are
 * left out of the song.
 */
#include "sound/sound_midi.h"

#include <algorithm>
#include <cstring>

namespace {

struct RTickEvent {
  uint64_t tick;
  uint32_t order;  // file order, so equal ticks keep it
  bool tempo;
  uint32_t tempo_us;
  RMidiEvent msg;
};

class CReader {
 public:
  CReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  // Callers check Has before every Byte, Be or Skip, so at_ never passes n_ and the subtraction
  // cannot wrap.
  bool Has(size_t k) const { return n_ - at_ >= k; }
  size_t Left() const { return n_ - at_; }
  uint8_t Byte() { return p_[at_++]; }
  // Big-endian and unchecked: the caller must first confirm that `bytes` bytes remain.
  uint32_t Be(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p_[at_++];
    return v;
  }
  // A variable-length quantity of at most 4 bytes.
  bool Vlq(uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (!Has(1)) return false;
      uint8_t b = Byte();
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  void Skip(size_t k) { at_ += k; }
  const uint8_t* Here() const { return p_ + at_; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};

// Program change (0xC_) and channel pressure (0xD_) carry one data byte; every other channel
// message carries two.
int DataBytes(uint8_t status) {
  uint8_t type = status & 0xF0;
  return (type == 0xC0 || type == 0xD0) ? 1 : 2;
}

// The reader is taken by value, so the caller's position is untouched and the caller skips the
// chunk itself.
bool ReadTrack(CReader r, uint32_t& order, uint64_t start_tick, std::vector<RTickEvent>& out, uint64_t& end_tick) {
  uint64_t tick = start_tick;
  uint8_t running = 0;
  while (r.Has(1)) {
    uint32_t delta;
    if (!r.Vlq(delta) || !r.Has(1)) return false;
    tick += delta;
    uint8_t status = r.Byte();
    if (status == 0xFF) {  // meta event
      if (!r.Has(1)) return false;
      uint8_t type = r.Byte();
      uint32_t len;
      if (!r.Vlq(len) || !r.Has(len)) return false;
      // A tempo event gives microseconds per quarter note in three bytes.
      if (type == 0x51 && len == 3) {
        CReader t(r.Here(), 3);
        out.push_back({tick, order++, true, t.Be(3), {}});
      }
      r.Skip(len);
      if (type == 0x2F) break;  // end of track
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {  // system exclusive: skipped
      uint32_t len;
      if (!r.Vlq(len) || !r.Has(len)) return false;
      r.Skip(len);
      continue;
    }
    uint8_t d[2] = {0, 0};
    int first = 0;
    // A byte with its high bit clear is running status: it reuses the last status and is itself
    // the first data byte.
    if (status & 0x80) {
      if (status >= 0xF0) return false;  // no other system message belongs in a file
      running = status;
    } else {
      if (!running) return false;
      d[0] = status;
      first = 1;
      status = running;
    }
    int need = DataBytes(status) - first;
    if (!r.Has(size_t(need))) return false;
    for (int i = first; i < DataBytes(status); ++i) d[i] = r.Byte() & 0x7F;
    RMidiEvent msg;
    msg.status = status;
    msg.data1 = d[0];
    msg.data2 = d[1];
    out.push_back({tick, order++, false, 0, msg});
  }
  // The track end counts even when the last event is a bare end-of-track, so trailing silence is
  // kept in the length.
  end_tick = std::max(end_tick, tick);
  return true;
}

}  // namespace

bool LooksLikeMidi(const uint8_t* data, size_t size) {
  if (size >= 4 && memcmp(data, "MThd", 4) == 0) return true;
  return size >= 20 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "RMID", 4) == 0;
}

bool ParseMidiFile(const uint8_t* data, size_t size, RMidiSong& song) {
  song = RMidiSong{};
  if (!data) return false;
  // RIFF MIDI: the standard file is the "data" chunk.
  if (size >= 20 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "RMID", 4) == 0) {
    CReader r(data + 12, size - 12);
    bool found = false;
    while (r.Has(8)) {
      const uint8_t* id = r.Here();
      r.Skip(4);
      uint32_t len = 0;
      // RIFF chunk lengths are little-endian, unlike MIDI chunk lengths.
      for (int i = 0; i < 4; ++i) len |= uint32_t(r.Byte()) << (8 * i);  // little-endian
      if (!r.Has(len)) return false;
      if (memcmp(id, "data", 4) == 0) {
        data = r.Here();
        size = len;
        found = true;
        break;
      }
      // Odd-length chunks carry a pad byte, skipped only when it is present.
      r.Skip(len + ((len & 1) && r.Has(size_t(len) + 1) ? 1 : 0));
    }
    if (!found) return false;
  }
  CReader r(data, size);
  if (!r.Has(14) || memcmp(r.Here(), "MThd", 4) != 0) return false;
  r.Skip(4);
  uint32_t header_len = r.Be(4);
  if (header_len < 6 || !r.Has(header_len)) return false;
  uint32_t format = r.Be(2), tracks = r.Be(2), division = r.Be(2);
  r.Skip(header_len - 6);
  if (format > 2 || division == 0) return false;

  std::vector<RTickEvent> events;
  uint32_t order = 0;
  uint64_t end_tick = 0;
  // Stops early when fewer than 8 bytes remain, even if the header promised more tracks.
  for (uint32_t t = 0; t < tracks && r.Has(8); ++t) {
    bool is_track = memcmp(r.Here(), "MTrk", 4) == 0;
    r.Skip(4);
    uint32_t len = r.Be(4);
    if (!r.Has(len)) return false;
    if (is_track) {
      // Format 2 tracks are independent songs: they play one after another.
      uint64_t start = format == 2 ? end_tick : 0;
      if (!ReadTrack(CReader(r.Here(), len), order, start, events, end_tick)) return false;
    } else {
      // Unsigned wrap at t == 0 is undone by the loop's ++t.
      --t;  // unknown chunks are skipped and do not count as tracks
    }
    r.Skip(len);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const RTickEvent& a, const RTickEvent& b) { return a.tick < b.tick; });

  // Ticks to seconds through the tempo map (SMPTE divisions have a fixed rate).
  double seconds_per_tick;
  bool smpte = division & 0x8000;
  if (smpte) {
    // The high byte is minus the frame rate in two's complement: 0xE7 gives 256 - 231 = 25 fps.
    int fps = 256 - int(division >> 8);
    int sub = division & 0xFF;
    if (fps <= 0 || sub == 0) return false;
    seconds_per_tick = 1.0 / (double(fps == 29 ? 29.97 : fps) * sub);
  } else {
    // The default 500000 microseconds per quarter note: division 480 gives about 1.04 ms per tick.
    seconds_per_tick = 0.5 / division;  // 120 beats per minute until a tempo says otherwise
  }
  double time = 0;
  uint64_t last_tick = 0;
  song.events.reserve(events.size());
  for (const auto& e : events) {
    // Each gap uses the rate in force before this event, so a tempo change affects only later
    // gaps.
    time += double(e.tick - last_tick) * seconds_per_tick;
    last_tick = e.tick;
    if (e.tempo) {
      if (!smpte && e.tempo_us > 0) seconds_per_tick = e.tempo_us / 1e6 / division;
      continue;
    }
    RMidiEvent msg = e.msg;
    msg.time = time;
    song.events.push_back(msg);
  }
  // The length runs on to the latest track end at the final rate.
  song.length = time + double(end_tick > last_tick ? end_tick - last_tick : 0) * seconds_per_tick;
  return true;
}
