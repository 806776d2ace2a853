// BGNPublicKey: the public half of a Boneh-Goh-Nissim key pair over the
// prime-order pairing groups (Boneh, Goh, Nissim, "Evaluating 2-DNF formulas
// on ciphertexts", TCC 2005, in the subgroup-projection form of Freeman,
// "Converting pairing-based cryptosystems from composite-order groups to
// prime-order groups", EUROCRYPT 2010).
//
// A G1 ciphertext of m is G*m + G'*r for the encryption generator G, the
// subgroup generator G' and a fresh random r; G2 ciphertexts likewise with H
// and H'. GT ciphertexts come from one pairing of a G1 with a G2 ciphertext
// and are re-randomised with pairing(G, H') and pairing(G', H).
//
// Fixed-base tables of the four bipoints' components and of the eight GT
// components of the re-randomisers speed up encryption and re-randomisation
// (30 MB in all: 3.8 MB for G1, 7.6 MB for G2, 18.9 MB for GT; see
// fixed_base_groups.hpp). They are derived from the fields, built when the
// key is filled (by set or stream input), never changed afterwards and
// shared read-only between copies.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <istream>
#include <memory>
#include <ostream>
#include <span>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/prepared_twist_bipoint.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/bgn/scalar.hpp"

namespace kavori {

class PublicKeyTables;

class BGNPublicKey {
 public:
  // A placeholder: bipoints at infinity, re-randomisers of identities.
  BGNPublicKey();

  // out := an encryption of m in G1, in G2, or one in each with independent
  // randomness.
  void encrypt(CurveBipoint& out, const Scalar& m) const;
  void encrypt(TwistBipoint& out, const Scalar& m) const;
  void encrypt(CurveBipoint& out1, TwistBipoint& out2, const Scalar& m) const;
  // out := G*m + G'*r with the randomness r given, for a prover that must
  // know it (a proof that the ciphertext encrypts m is a proof about r).
  void encrypt(CurveBipoint& out, const Scalar& m, const Scalar& r) const;

  // rerandomize(x + y).
  CurveBipoint homomorphic_addition(const CurveBipoint& x, const CurveBipoint& y) const;
  TwistBipoint homomorphic_addition(const TwistBipoint& x, const TwistBipoint& y) const;
  Quadripoint homomorphic_addition(const Quadripoint& x, const Quadripoint& y) const;
  // rerandomize(pairing(c, t)).
  Quadripoint homomorphic_multiplication(const CurveBipoint& c, const TwistBipoint& t) const;

  // x + y and pairing(c, t), deterministic.
  CurveBipoint homomorphic_addition_no_rerandomize(const CurveBipoint& x, const CurveBipoint& y) const;
  TwistBipoint homomorphic_addition_no_rerandomize(const TwistBipoint& x, const TwistBipoint& y) const;
  Quadripoint homomorphic_addition_no_rerandomize(const Quadripoint& x, const Quadripoint& y) const;
  Quadripoint homomorphic_multiplication_no_rerandomize(const CurveBipoint& c, const TwistBipoint& t) const;

  // The GT sum of the products c[i] (x) t[i], sum_i pairing(c[i], t[i]), for
  // a row of G1 ciphertexts and a prepared row of G2 ciphertexts: bit for bit
  // the chain of homomorphic_multiplication_no_rerandomize and
  // homomorphic_addition_no_rerandomize over the row, at the cost of one
  // multi-pairing per component. Empty rows give Quadripoint(); rows of
  // different lengths throw std::invalid_argument.
  Quadripoint homomorphic_sum_of_products_no_rerandomize(std::span<const CurveBipoint> c,
                                                         std::span<const PreparedTwistBipoint> t) const;
  // That sum re-randomised once. Every step of the re-randomising chain of
  // homomorphic_multiplication and homomorphic_addition multiplies in one
  // more independent factor pairing(G, H')^r1 pairing(G', H)^r2 with uniform
  // r1, r2, and a product of such factors is distributed as a single one: one
  // re-randomisation gives exactly the chain's distribution.
  Quadripoint homomorphic_sum_of_products(std::span<const CurveBipoint> c,
                                          std::span<const PreparedTwistBipoint> t) const;

  // c + G'*r, c + H'*r, or q + pairing(G, H')*r1 + pairing(G', H)*r2 with
  // fresh random r, r1, r2: same plaintext, fresh randomness.
  CurveBipoint rerandomize(const CurveBipoint& c) const;
  TwistBipoint rerandomize(const TwistBipoint& c) const;
  Quadripoint rerandomize(const Quadripoint& q) const;
  // c + G'*r and c + H'*r with r given (the fixed-base tables of G' and
  // H'): a re-randomisation whose randomness the caller knows, and the
  // commitments of proofs about G' and H'.
  CurveBipoint rerandomize(const CurveBipoint& c, const Scalar& r) const;
  TwistBipoint rerandomize(const TwistBipoint& c, const Scalar& r) const;

  CurveBipoint get_bipoint_curvegen() const;
  TwistBipoint get_bipoint_twistgen() const;
  CurveBipoint get_bipoint_curve_subgroup_gen() const;
  TwistBipoint get_bipoint_twist_subgroup_gen() const;

  // Stores the four generators as given and computes the two re-randomisers.
  void set(const CurveBipoint& curvegen, const TwistBipoint& twistgen, const CurveBipoint& curve_subgroup_gen,
           const TwistBipoint& twist_subgroup_gen);

  friend std::ostream& operator<<(std::ostream& out, const BGNPublicKey& key);
  friend std::istream& operator>>(std::istream& in, BGNPublicKey& key);

 private:
  // The fixed-base tables of the six fields.
  void build_tables();

  CurveBipoint bipoint_curvegen;
  TwistBipoint bipoint_twistgen;
  CurveBipoint bipoint_curve_subgroup_gen;
  TwistBipoint bipoint_twist_subgroup_gen;
  Quadripoint quadripoint_subgroup_gen_1;
  Quadripoint quadripoint_subgroup_gen_2;
  std::shared_ptr<const PublicKeyTables> tables;
};

// The six fields in order, each in the byte form of its type; nothing else.
std::ostream& operator<<(std::ostream& out, const BGNPublicKey& key);
// Reads the six fields. A malformed field, re-randomisers other than the
// pairings set derives from the four generators read, or a subgroup
// generator with both components at infinity (encryption would add no
// randomness) set failbit and leave key unchanged.
std::istream& operator>>(std::istream& in, BGNPublicKey& key);

}  // namespace kavori
