// The keys of a session's players. Each player holds a key pair of its own
// and shows the others only its public key; two players agree a key for
// their pair from their own secret key and the other's public one, so no key
// ever travels, and every word between the two carries a code under that
// pair key: a third player, who holds a key pair of its own but not theirs,
// cannot speak for either.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

using RPublicKey = std::array<uint8_t, 32>;
struct RKeyPair {
  RPublicKey public_key{};
  std::array<uint8_t, 32> secret_key{};
};
using RPairKey = std::array<uint8_t, 32>;
using RWordCode = std::array<uint8_t, 16>;

// A fresh key pair from the system's random source.
RKeyPair NewKeyPair();
// The key pair a seed gives, always the same (for repeatable runs).
RKeyPair KeyPairFromSeed(const std::array<uint8_t, 32>& seed);
// The key own and peer agree; the same at both ends. False for a public key
// that agrees nothing (one of the few points that give an all-zero secret).
bool AgreePairKey(const RKeyPair& own, const RPublicKey& peer, RPairKey& out);
RWordCode CodeOf(const RPairKey& key, const uint8_t* bytes, size_t size);
// Compares in constant time.
bool CodeMatches(const RPairKey& key, const uint8_t* bytes, size_t size, const uint8_t* code);

}  // namespace platform
