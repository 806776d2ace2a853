// Arithmetic modulo the group order n of G1, G2 and GT. Scalar computes
// modulo the field prime p; the protocol removes seeds and unblinds scores
// with inverses modulo n instead, and draws its secrets below n.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include "kavori/bgn/scalar.hpp"

namespace kavori {

// n, built on first use (so it is in place whatever the order in which
// translation units are initialised). n < p, so Scalar holds it unreduced.
const Scalar& group_order();

// Uniform in [1, n), for seeds, long-term secrets and blinding factors. Seeds
// and secrets must be invertible modulo n, so a draw of 0 (probability 1/n)
// is drawn again.
Scalar random_nonzero_scalar();

// s^-1 mod n, in [1, n). Throws std::invalid_argument if s is 0 modulo n.
Scalar inverse_modulo_order(const Scalar& s);

}  // namespace kavori
