// Square roots in F_p and F_p2, for decompressing points and hashing to G1.
#pragma once

#include "kavori/bgn/kit.hpp"

namespace kavori::detail {

// p = 3 mod 4, so a square a has the roots +-a^((p+1)/4) (Euler's
// criterion): one fixed exponentiation, 254 squarings and 63 multiplications
// with a 4-bit window. Returns false, leaving rop unspecified, when op is
// not a square; 0 has the root 0.
bool sqrt_fp(fpe_t rop, const fpe_t op);

// F_p2 = F_p[i]/(i^2 + 1) by the norm (the "complex method"): for
// a = a0 + a1 i with a1 != 0, a root x0 + x1 i has x0^2 = (a0 +- d)/2 with
// d^2 = a0^2 + a1^2 the norm, and x1 = a1 / (2 x0); for a1 = 0 the root is
// sqrt(a0) or, -1 being a non-square mod p, sqrt(-a0) i. At most three roots
// in F_p and one inversion. Returns false when op is not a square.
bool sqrt_fp2(fp2e_t rop, const fp2e_t op);

// The canonical integer of a (not its Montgomery form) is odd.
bool fp_is_odd(const fpe_t a);

}  // namespace kavori::detail
