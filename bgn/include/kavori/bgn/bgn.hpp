// BGN: a complete key pair. Construction generates a fresh pair; encryption,
// the homomorphic operations and re-randomisation go to the public key,
// decryption to the private key.
//
// Threads: every operation but stream input and the setters may run on one
// BGN from several threads at once (decryption's tables lock themselves).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>
#include <istream>
#include <ostream>
#include <span>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/prepared_twist_bipoint.hpp"
#include "kavori/bgn/private_key.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/bgn/scalar.hpp"

namespace kavori {

class BGN {
 public:
  // Key generation: random matrices (a1 b1; c1 d1) and (a2 b2; c2 d2) of
  // determinant 1 with a1, a2 != 0, G = (x1 g1, y1 g1), G' = (a1 g1, b1 g1),
  // H = (x2 g2, y2 g2), H' = (a2 g2, b2 g2) for random x1, y1, x2, y2.
  BGN();

  void encrypt(CurveBipoint& out, const Scalar& m) const { public_key.encrypt(out, m); }
  void encrypt(TwistBipoint& out, const Scalar& m) const { public_key.encrypt(out, m); }
  void encrypt(CurveBipoint& out1, TwistBipoint& out2, const Scalar& m) const { public_key.encrypt(out1, out2, m); }

  CurveBipoint homomorphic_addition(const CurveBipoint& x, const CurveBipoint& y) const {
    return public_key.homomorphic_addition(x, y);
  }
  TwistBipoint homomorphic_addition(const TwistBipoint& x, const TwistBipoint& y) const {
    return public_key.homomorphic_addition(x, y);
  }
  Quadripoint homomorphic_addition(const Quadripoint& x, const Quadripoint& y) const {
    return public_key.homomorphic_addition(x, y);
  }
  Quadripoint homomorphic_multiplication(const CurveBipoint& c, const TwistBipoint& t) const {
    return public_key.homomorphic_multiplication(c, t);
  }

  CurveBipoint homomorphic_addition_no_rerandomize(const CurveBipoint& x, const CurveBipoint& y) const {
    return public_key.homomorphic_addition_no_rerandomize(x, y);
  }
  TwistBipoint homomorphic_addition_no_rerandomize(const TwistBipoint& x, const TwistBipoint& y) const {
    return public_key.homomorphic_addition_no_rerandomize(x, y);
  }
  Quadripoint homomorphic_addition_no_rerandomize(const Quadripoint& x, const Quadripoint& y) const {
    return public_key.homomorphic_addition_no_rerandomize(x, y);
  }
  Quadripoint homomorphic_multiplication_no_rerandomize(const CurveBipoint& c, const TwistBipoint& t) const {
    return public_key.homomorphic_multiplication_no_rerandomize(c, t);
  }

  Quadripoint homomorphic_sum_of_products(std::span<const CurveBipoint> c,
                                          std::span<const PreparedTwistBipoint> t) const {
    return public_key.homomorphic_sum_of_products(c, t);
  }
  Quadripoint homomorphic_sum_of_products_no_rerandomize(std::span<const CurveBipoint> c,
                                                         std::span<const PreparedTwistBipoint> t) const {
    return public_key.homomorphic_sum_of_products_no_rerandomize(c, t);
  }

  CurveBipoint rerandomize(const CurveBipoint& c) const { return public_key.rerandomize(c); }
  TwistBipoint rerandomize(const TwistBipoint& c) const { return public_key.rerandomize(c); }
  Quadripoint rerandomize(const Quadripoint& q) const { return public_key.rerandomize(q); }

  Scalar decrypt(const CurveBipoint& c) { return private_key.decrypt(c); }
  Scalar decrypt(const TwistBipoint& c) { return private_key.decrypt(c); }
  Scalar decrypt(const Quadripoint& c) { return private_key.decrypt(c); }

  // The private key's search limit (BGNPrivateKey::set_decryption_limit).
  void set_decryption_limit(std::uint64_t limit) { private_key.set_decryption_limit(limit); }
  std::uint64_t get_decryption_limit() const { return private_key.get_decryption_limit(); }

  const BGNPublicKey& get_public_key() const { return public_key; }
  const BGNPrivateKey& get_private_key() const { return private_key; }

  friend std::ostream& operator<<(std::ostream& out, const BGN& bgn);
  friend std::istream& operator>>(std::istream& in, BGN& bgn);

 private:
  BGNPublicKey public_key;
  BGNPrivateKey private_key;
};

// The public key's stream form, then the private key's.
std::ostream& operator<<(std::ostream& out, const BGN& bgn);
// Reads both; a malformed half, or halves of different pairs (the private
// key does not match the public one, BGNPrivateKey::matches), set failbit and
// leave bgn unchanged.
std::istream& operator>>(std::istream& in, BGN& bgn);

}  // namespace kavori
