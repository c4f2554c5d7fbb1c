/*
 * Builds and parses the two untagged datagrams of session search and rations answers per source.
 * Both words are a 7-byte tag, a kind byte and fixed fields. Decoders require an exact length, so
 * a truncated or padded word yields nothing. CSearchRation keeps one time per source instead of a
 * counter.
 */
#include "platform/net/session_search.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr uint8_t kTag[7] = {'V', 'N', 'T', 'L', 'S', 'E', 'S'};
constexpr uint8_t kSearch = 'F';
constexpr uint8_t kAnswer = 'H';

std::vector<uint8_t> Tagged(uint8_t kind) {
  std::vector<uint8_t> out(std::begin(kTag), std::end(kTag));
  out.push_back(kind);
  return out;
}

// Needs more than the tag, so the kind byte exists; IsSearchWord checks the tag alone.
bool HasTag(const uint8_t* bytes, size_t size, uint8_t kind) {
  return size > sizeof kTag && std::memcmp(bytes, kTag, sizeof kTag) == 0 && bytes[sizeof kTag] == kind;
}

}  // namespace

bool IsSearchWord(const uint8_t* bytes, size_t size) {
  return size >= sizeof kTag && std::memcmp(bytes, kTag, sizeof kTag) == 0;
}

std::vector<uint8_t> EncodeSearch(const RAppGuid& application) {
  std::vector<uint8_t> out = Tagged(kSearch);
  out.insert(out.end(), application.begin(), application.end());
  return out;
}

std::optional<RAppGuid> DecodeSearch(const uint8_t* bytes, size_t size) {
  RAppGuid application{};
  // The length must be exactly tag, kind and one application id.
  if (!HasTag(bytes, size, kSearch) || size != sizeof kTag + 1 + application.size()) return std::nullopt;
  std::memcpy(application.data(), bytes + sizeof kTag + 1, application.size());
  return application;
}

std::vector<uint8_t> EncodeSearchAnswer(const RSearchAnswer& answer) {
  std::vector<uint8_t> out = Tagged(kAnswer);
  out.insert(out.end(), answer.instance.begin(), answer.instance.end());
  out.insert(out.end(), answer.host_key.begin(), answer.host_key.end());
  out.push_back(answer.migrates ? 1 : 0);
  out.push_back(uint8_t(answer.join_port));
  out.push_back(uint8_t(answer.join_port >> 8));
  // Names longer than the limit are cut, never refused, and the length goes out as two
  // little-endian bytes.
  const size_t name = std::min(answer.session_name.size(), kMaxSessionNameBytes);
  out.push_back(uint8_t(name));
  out.push_back(uint8_t(name >> 8));
  out.insert(out.end(), answer.session_name.begin(), answer.session_name.begin() + ptrdiff_t(name));
  return out;
}

std::optional<RSearchAnswer> DecodeSearchAnswer(const uint8_t* bytes, size_t size) {
  RSearchAnswer answer;
  // Tag, kind, instance, key, migration flag, port and name length: 61 bytes before the name.
  constexpr size_t kFixed = sizeof kTag + 1 + 16 + 32 + 1 + 2 + 2;
  if (!HasTag(bytes, size, kAnswer) || size < kFixed) return std::nullopt;
  const uint8_t* p = bytes + sizeof kTag + 1;
  std::memcpy(answer.instance.data(), p, 16);
  std::memcpy(answer.host_key.data(), p + 16, 32);
  p += 48;
  if (p[0] > 1) return std::nullopt;
  answer.migrates = p[0] == 1;
  answer.join_port = uint16_t(p[1] | p[2] << 8);
  const size_t name = size_t(p[3] | p[4] << 8);
  // Port 0 is refused, and the name must fill the rest exactly.
  if (name > kMaxSessionNameBytes || size != kFixed + name || answer.join_port == 0) return std::nullopt;
  answer.session_name.assign(reinterpret_cast<const char*>(bytes + kFixed), name);
  return answer;
}

bool CSearchRation::MayAnswer(uint32_t source, int64_t now) {
  // whole is the full credit in time, 4 × 250 = 1000 ms.
  const int64_t whole = int64_t(kBurst) * kEveryMillis;
  if (full_at_.size() >= kMaxSources && full_at_.count(source) == 0) {
    // Dropping sources whose credit is already whole loses nothing, since an absent source starts
    // full. If the table is still full, the new source gets no answer.
    std::erase_if(full_at_, [&](const auto& a) { return a.second <= now; });
    if (full_at_.size() >= kMaxSources) return false;
  }
  int64_t& full_at = full_at_[source];
  // A time in the past means full credit, so it is raised to now.
  if (full_at < now) full_at = now;
  // From a fresh source at 0 ms, answers move full_at to 250, 500, 750 and 1000. A fifth would
  // reach 1250, which is past now + 1000, so it is refused until 250 ms have passed.
  if (full_at + kEveryMillis > now + whole) return false;
  full_at += kEveryMillis;
  return true;
}

}  // namespace platform
