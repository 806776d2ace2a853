// The proofs that come with a client's ElGamal score ciphertext
// E = (K, M) = (lambda P, lambda F + m H) for its pseudonym P under the fresh
// generator F, H the blinding generator (the entity makes E and both
// proofs; the client checks them).
//
// Default tally (at registration): E encrypts the public starting score m,
// a Chaum-Pedersen proof log_P K = log_F (M - m H) with witness lambda.
// Proof string: the header of kind "default-tally", m (a scalar), the
// sigma proof (two G1 commitments, one response).
//
// Score (after an epoch): E and the servers' new BGN tally of the
// pseudonym, T = m Hg + rho H' in G2 (Hg and H' = (A2, B2) of the BGN public
// key), encrypt the same m: a plaintext-equality proof of the linear
// relation, witnesses (lambda, m, rho),
//   K = lambda P,  M = lambda F + m H,  T0 = m Hg0 + rho A2,  T1 = m Hg1 + rho B2.
// The epoch's second halves only scale K by the removed seeds (as they scale
// P) and permute the tallies, so lambda and rho still open them afterwards:
// the entity proves about the final ciphertexts. Proof string: the header of
// kind "score", T (two G2 points), the sigma proof (two G1 and two G2
// commitments, three responses).
//
// Both bind the epoch.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/scalar.hpp"

namespace kavori {

// What the ElGamal ciphertext is for.
struct ScoreRecipient {
  Curvepoint pseudonym;
  Curvepoint freshGenerator;
  Curvepoint blindingGenerator;
  std::uint64_t epoch = 0;
};

std::string prove_default_tally(const ScoreRecipient& to, const Curvepoint& keyPart, const Curvepoint& messagePart,
                                 const Scalar& score, const Scalar& lambda);
// The starting score the proof shows (K, M) encrypts; none for any bytes that
// do not show it.
std::optional<Scalar> verify_default_tally(const ScoreRecipient& to, const Curvepoint& keyPart,
                                           const Curvepoint& messagePart, std::string_view proof);

// tally = m Hg + rho H' (see above).
std::string prove_score(const BGNPublicKey& key, const ScoreRecipient& to, const Curvepoint& keyPart,
                        const Curvepoint& messagePart, const TwistBipoint& tally, const Scalar& score,
                        const Scalar& lambda, const Scalar& rho);
// The tally the proof shows encrypts the same score as (K, M); none
// otherwise.
std::optional<TwistBipoint> verify_score(const BGNPublicKey& key, const ScoreRecipient& to, const Curvepoint& keyPart,
                                         const Curvepoint& messagePart, std::string_view proof);

}  // namespace kavori
