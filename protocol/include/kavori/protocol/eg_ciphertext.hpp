// EGCiphertext: the ElGamal ciphertext in which a participant receives its
// score. For a pseudonym P = F*s (F the epoch's fresh generator, s the
// participant's long-term secret), blinding generator H, score m and a fresh
// random r, the ciphertext is (P*r, F*r + H*m); the owner of s recovers H*m as
// messagePart + keyPart*(-s^-1 mod n).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include "kavori/bgn/curvepoint.hpp"

namespace kavori {

struct EGCiphertext {
  Curvepoint keyPart;
  Curvepoint messagePart;

  bool operator==(const EGCiphertext& b) const = default;
};

}  // namespace kavori
