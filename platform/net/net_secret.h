// The secrets that let a player come back to its session after the host has
// changed. The host gives each player it admits a random secret over that
// player's own link and shows the other players only its proof (the SHA-256
// digest of the secret); whoever hosts next checks a returning player against
// the proof, and no other player ever learns what to show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

using RPlayerSecret = std::array<uint8_t, 16>;
using RSecretProof = std::array<uint8_t, 32>;

// A fresh secret from the system's random source; never all zeros.
RPlayerSecret NewPlayerSecret();
RSecretProof ProofOf(const RPlayerSecret& secret);
// Whether the secret matches the proof; an all-zero proof (a player given no
// secret) matches nothing.
bool Proves(const RPlayerSecret& secret, const RSecretProof& proof);

std::array<uint8_t, 32> Sha256(const uint8_t* data, size_t size);

}  // namespace platform
