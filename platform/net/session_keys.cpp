/*
 * Wraps libsodium to make X25519 key pairs, derive a shared pair key, and compute keyed 16-byte
 * codes over messages. Every key function first calls EnsureSodium, which initializes the library
 * once and aborts if that fails. AgreePairKey hashes the shared point together with both public
 * keys, so the two ends derive the same key.
 */
#include "platform/net/session_keys.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

void EnsureSodium() {
  // A function-local static is initialized once, even with concurrent first calls.
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();  // no source of randomness: keys would be guessable
}

}  // namespace

RKeyPair NewKeyPair() {
  EnsureSodium();
  RKeyPair pair;
  crypto_kx_keypair(pair.public_key.data(), pair.secret_key.data());
  return pair;
}

RKeyPair KeyPairFromSeed(const std::array<uint8_t, 32>& seed) {
  EnsureSodium();
  RKeyPair pair;
  crypto_kx_seed_keypair(pair.public_key.data(), pair.secret_key.data(), seed.data());
  return pair;
}

bool AgreePairKey(const RKeyPair& own, const RPublicKey& peer, RPairKey& out) {
  EnsureSodium();
  std::array<uint8_t, crypto_scalarmult_BYTES> shared{};
  // On failure, out is left as it was and the caller gets false.
  if (crypto_scalarmult(shared.data(), own.secret_key.data(), peer.data()) != 0) return false;
  // Both ends hash the shared point with the two public keys in one order.
  const RPublicKey& low = std::min(own.public_key, peer);
  const RPublicKey& high = std::max(own.public_key, peer);
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, out.size());
  crypto_generichash_update(&state, shared.data(), shared.size());
  crypto_generichash_update(&state, low.data(), low.size());
  crypto_generichash_update(&state, high.data(), high.size());
  crypto_generichash_final(&state, out.data(), out.size());
  // Wipes the raw shared point from the stack once it has been hashed.
  sodium_memzero(shared.data(), shared.size());
  return true;
}

RWordCode CodeOf(const RPairKey& key, const uint8_t* bytes, size_t size) {
  RWordCode code{};
  // A keyed BLAKE2b hash with the pair key, so only holders of that key can produce a matching
  // code.
  crypto_generichash(code.data(), code.size(), bytes, size, key.data(), key.size());
  return code;
}

bool CodeMatches(const RPairKey& key, const uint8_t* bytes, size_t size, const uint8_t* code) {
  const RWordCode expected = CodeOf(key, bytes, size);
  return sodium_memcmp(expected.data(), code, expected.size()) == 0;
}

}  // namespace platform
