// Scalar: an integer modulo the field prime p of the curve, held as a GNU MP
// integer. Every constructor, arithmetic operator and stream input leaves
// the value in [0, p): input is decimal, canonical (below p), an optional
// sign and at most as many digits as p - 1 has. Arithmetic is modulo p, not
// modulo the group order n.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <gmpxx.h>

#include <istream>
#include <ostream>

#include "kavori/bgn/kit.hpp"

namespace kavori {

class Scalar {
 public:
  // The kit's scalar form: four 64-bit words, least significant first.
  class SecretScalar {
   public:
    // Leaves the words unset.
    SecretScalar() = default;
    explicit SecretScalar(const Scalar& s);
    // x must lie in [0, 2^256).
    explicit SecretScalar(const mpz_class& x);
    void set(const mpz_class& x);
    // The four words in the array form the kit takes.
    const scalar_t& expose() const { return words; }

   private:
    scalar_t words;
  };

  // The field prime p. Built on first use (a function-local static), so it is
  // in place before any other class-wide constant in any translation unit.
  static const mpz_class& mpz_bn_p();

  Scalar() = default;
  // x mod p, the non-negative residue.
  explicit Scalar(const mpz_class& x);
  // (w0 + w1 2^64 + w2 2^128 + w3 2^192) mod p.
  explicit Scalar(const scalar_t& w);

  void set(const mpz_class& x);
  void set(const scalar_t& w);
  // Uniform in [0, n), from the kit's scalar_setrandom with bound bn_n.
  void set_random();

  // The stored integer, in [0, p).
  const mpz_class& value() const { return element; }

  Scalar operator+(const Scalar& b) const;
  Scalar operator-(const Scalar& b) const;
  Scalar operator*(const Scalar& b) const;
  // this * b^-1 mod p; 0 when b is 0 mod p.
  Scalar operator/(const Scalar& b) const;
  Scalar& operator++();
  Scalar& operator--();
  Scalar operator++(int);
  Scalar operator--(int);

  // Exact comparison of the stored integers.
  bool operator==(const Scalar& b) const { return element == b.element; }
  bool operator!=(const Scalar& b) const { return element != b.element; }

  SecretScalar to_scalar_t() const;

  // rop = value * op in G1 or G2, rop = op^value in F_p12 (the kit's
  // curvepoint_fp_scalarmult_vartime, twistpoint_fp2_scalarmult_vartime and
  // fp12e_pow_vartime); a value of 0 gives infinity or 1.
  void mult(curvepoint_fp_t rop, const curvepoint_fp_t op) const;
  void mult(twistpoint_fp2_t rop, const twistpoint_fp2_t op) const;
  void mult(fp12e_t rop, const fp12e_t op) const;

 private:
  friend std::istream& operator>>(std::istream& in, Scalar& s);

  mpz_class element;
};

// GNU MP's integer output in the stream's base and flags.
std::ostream& operator<<(std::ostream& out, const Scalar& s);
// Decimal input, whatever the stream's base: after the whitespace the
// stream skips, an optional sign and at most as many digits as p - 1 has.
// A value that is negative or not below p, no digits, or more digits set
// failbit (the read stops after the longest canonical text); on failure s
// is unchanged.
std::istream& operator>>(std::istream& in, Scalar& s);

}  // namespace kavori
