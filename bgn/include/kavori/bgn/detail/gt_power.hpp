// Products of powers in GT with the Frobenius endomorphism. On GT the map
// x -> x^p is the power by p mod n = 6u^2, so an exponent e splits as
// e = k0 + k1 p + k2 p^2 + k3 p^3 (mod n) with |k_i| < 2^66, by Babai
// rounding against the short basis of Galbraith and Scott ("Exponentiation in
// pairing-friendly groups using homomorphisms", Pairing 2008, BN curves).
// Then x^e = x^k0 (x^p)^k1 (x^(p^2))^k2 (x^(p^3))^k3: four powers of 66 bits,
// and a product of several such powers shares one chain of at most 67
// cyclotomic squarings instead of 256.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <gmpxx.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "kavori/bgn/kit.hpp"

namespace kavori {

// Width-5 NAF digits (0 or odd in -15 ... 15, least significant first) of
// the four parts of an exponent, signs included. A part below 2^66 has at
// most 67 digits.
struct GtExponent {
  static constexpr std::size_t digits_per_part = 68;
  std::array<std::array<std::int8_t, digits_per_part>, 4> digits{};
};

// The split of e mod n, for any integer e.
GtExponent gt_exponent(const mpz_class& e);

// The odd powers x, x^3, ..., x^15 of an element x of GT and their images
// under x -> x^p, x^(p^2), x^(p^3): one squaring, seven multiplications and
// 24 Frobenius maps, made once per base and usable for several exponents.
class GtPowers {
 public:
  static constexpr std::size_t odd_powers = 8;
  explicit GtPowers(const fp12e_struct& base);
  // (x^(p^part))^(2t + 1).
  const fp12e_struct& get(std::size_t part, std::size_t t) const { return powers[part][t]; }

 private:
  std::array<std::array<fp12e_struct, odd_powers>, 4> powers;
};

// rop := bases[0]^exponents[0] * ... * bases[count-1]^exponents[count-1] for
// elements of GT: one multiplication per non-zero digit (about 11 per part)
// and the shared squarings.
void gt_power_product(fp12e_t rop, const GtPowers* bases, const GtExponent* exponents, std::size_t count);

}  // namespace kavori
