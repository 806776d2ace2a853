// The proof that new ciphertexts hold the default values: BGN ciphertexts in
// G1 (registration's new vote cells) that all decrypt to `vote`, and in G2
// (the newcomers' previous tallies) that all decrypt to `score`, made by a
// holder of the private key and checked by anyone with the public key.
//
// A G1 ciphertext C decrypts to m exactly when D = C - m G lies in the
// subgroup <G'>, G' = (A1, B1), that is D1 = beta1 D0 with beta1 = b1/a1
// (relations.hpp). All cells are folded into one claim with 128-bit weights
// rho_i drawn from the transcript after every cell is hashed (Bellare, Garay,
// Rabin's small exponents): D = sum_i rho_i (C_i - vote G); if one C_i is
// off, D leaves <G'> except with probability about 2^-128. The same in G2
// with beta2 for the tallies. One sigma proof then shows B1 = beta1 A1,
// D1 = beta1 D0, B2 = beta2 A2, E1 = beta2 E0 for the witnesses
// (beta1, beta2): two multi-scalar sums of the cells' components and one of
// the tallies', instead of one proof per ciphertext.
//
// The transcript binds the context (epoch, server, and what the
// ciphertexts are for: a purpose label such as "registration" or
// "row <pseudonym>"), the public key, the values and every ciphertext in
// order.
//
// Proof string (encoding.hpp): the header of kind "defaults", then the sigma
// proof (G1, G1, G2, G2 commitments; two responses).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/private_key.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/scalar.hpp"

namespace kavori {

struct DefaultsStatement {
  const BGNPublicKey& key;
  std::span<const CurveBipoint> cells;
  Scalar vote;
  std::span<const TwistBipoint> tallies;
  Scalar score;
  std::uint64_t epoch = 0;
  std::uint64_t server = 0;
  // What the ciphertexts are (bound into the transcript).
  std::string_view purpose;
};

// The proof with the private key's projections. Ciphertexts that do not
// decrypt to their values give a proof that does not verify.
std::string prove_defaults(const DefaultsStatement& statement, const BGNPrivateKey& key);
// False, never an exception, for malformed or wrong proofs.
bool verify_defaults(const DefaultsStatement& statement, std::string_view proof);

}  // namespace kavori
