// ScalarModN: an integer modulo the group order n of G1, G2 and GT, the ring
// in which the exponents of proofs live: challenges, nonces, responses
// z = k + c w and batch weights. Not to be confused with Scalar, whose
// arithmetic is modulo the field prime p: a response computed mod p does not
// verify.
//
// A plain value of four 64-bit words, least significant first, always in
// [0, n); arithmetic goes through GNU MP's low-level (mpn) functions and
// allocates nothing.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kavori/bgn/kit.hpp"
#include "kavori/bgn/scalar.hpp"

namespace kavori {

class ScalarModN {
 public:
  static constexpr std::size_t byte_size = 32;

  // 0.
  ScalarModN() = default;
  // v mod n (every 64-bit v is below n).
  explicit ScalarModN(std::uint64_t v) : words{v, 0, 0, 0} {}
  // s's value mod n: multiplying a group element by s or by this value gives
  // the same result, so witnesses held as Scalar convert losslessly.
  explicit ScalarModN(const Scalar& s);

  // Uniform in [0, n), from the kit's random source (scalar_setrandom, the
  // operating system's device); never from the simulation's generator.
  static ScalarModN random();
  // Uniform in [1, n), for secrets that must be invertible: seeds, long-term
  // secrets and blinding factors (a draw of 0, probability 1/n, is drawn
  // again).
  static ScalarModN random_nonzero();
  // The 32 bytes as a big-endian integer; nullopt unless it is below n (the
  // canonical form).
  static std::optional<ScalarModN> from_bytes(std::span<const std::uint8_t, byte_size> bytes);
  // The 64 bytes as a big-endian integer, reduced mod n: a hash output of 512
  // bits gives a value within 2^-256 of uniform.
  static ScalarModN from_wide_bytes(std::span<const std::uint8_t, 64> bytes);
  // The four words (least significant first) reduced mod n.
  static ScalarModN from_words(const scalar_t& w);

  // The canonical form: 32 bytes, big-endian, below n.
  std::array<std::uint8_t, byte_size> to_bytes() const;
  // The value as the kit's scalar form, for its multiplications.
  const scalar_t& to_scalar_t() const { return words; }
  // The value as a Scalar (it is below n < p, so it is stored unchanged).
  Scalar to_scalar() const;

  bool is_zero() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }

  ScalarModN operator+(const ScalarModN& b) const;
  ScalarModN operator-(const ScalarModN& b) const;
  ScalarModN operator-() const;
  ScalarModN operator*(const ScalarModN& b) const;
  ScalarModN& operator+=(const ScalarModN& b) { return *this = *this + b; }
  ScalarModN& operator-=(const ScalarModN& b) { return *this = *this - b; }
  ScalarModN& operator*=(const ScalarModN& b) { return *this = *this * b; }
  // The inverse mod n; nullopt for 0 (n is prime, so every other value has one).
  std::optional<ScalarModN> inverse() const;

  bool operator==(const ScalarModN& b) const;
  bool operator!=(const ScalarModN& b) const { return !(*this == b); }

 private:
  scalar_t words{0, 0, 0, 0};
};

}  // namespace kavori
