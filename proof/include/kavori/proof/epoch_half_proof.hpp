// The proof of an epoch half: a server re-keyed every pseudonym, permuted
// the participants by one permutation pi and re-randomised what it moved,
// and nothing else. Terelius and Wikstrom's commitment-consistent proof of a
// shuffle (permutation_commitment.hpp): one commitment to pi, a proof that
// it commits to a permutation, and a proof of every list against it, all
// sharing the committed vector e' = e o pi and one sigma protocol.
//
// Statement of a half of server j (output i comes from input pi[i]):
//   link:        link_image = x link_base;
//   pseudonyms:  P'_i = x P_{pi[i]}                      (same exponent x);
//   tallies:     T'_i = T_{pi[i]} + rho_i H'              (G2 re-randomisation);
//   vote matrix: V'_ik = V_{pi[i] pi[k]} + sigma_ik G'  (rows and columns
//                moved by the one pi, every cell re-randomised);
//   first half:  scores'_i = scores_{pi[i]}               (plain values);
//   second half: K'_i = x K_{pi[i]} + rho_i P'_i,
//                M'_i = M_{pi[i]} + rho_i F'              (the ElGamal score
//                ciphertexts: seed removed from the key part, both parts
//                re-randomised with the same rho_i, each with its own base).
// A second half's statement also names a digest, hashed with the rest: for
// the epoch's last half, the root of the tree over the state it hands on
// (state_inclusion.hpp: the pseudonyms, rows and ciphertexts out), which a
// verifier computes from the lists it imports, so that an accepted proof is
// about the digest of the state the epoch ends with; zero for the others.
// First half: x = s, the new seed, and the link is F_{j+1} = s F_j. Second
// half: x = s^-1 for the seed s whose link F_{j+1} = s F_j the previous
// epoch proved, so the link here is F_j = x F_{j+1}.
//
// The argument, for the challenge vector e (128-bit values, drawn from the
// transcript of the statement and the first messages):
//   A = sum e_k u_k = a H + sum e'_i G_i, C = sum u_k - sum G_i = c H,
//   B_i = b_i H + e'_i B_{i-1} (B_{-1} the chain base), D = B_{N-1} -
//   (prod e_k) B_{-1} = d H: the committed matrix has rows summing to one
//   and prod (M e)_i = prod e_i, so it is a permutation matrix (Terelius,
//   Wikstrom, Theorem 1);
//   sum e'_i P'_i = x sum e_k P_k and, for a re-randomised list,
//   sum e'_i L'_i - f B = sum e_k L_k with f = sum e'_i rho_i and B the
//   list's one re-randomisation base: by the randomness of e, element by
//   element.
// The matrix is proved in two steps against the same commitment, never as
// one list of N^2 cells (which would let a prover move votes between rows):
//   columns: for column weights lambda (a 128-bit challenge after u), the
//     prover publishes the compressed rows Y_i = sum_k lambda'_k V'_ik +
//     y_i G' (lambda' = lambda o pi, committed by sum_k lambda_k u_k) and
//     proves them with random row weights kappa:
//       sum_i kappa_i Y_i = sum_k lambda'_k (sum_i kappa_i V'_ik) + y G';
//   rows: Y is the list of rows of V compressed by lambda, moved by pi and
//     re-randomised: sum_i e'_i Y_i - f G' = sum_r e_r sum_k lambda_k V_rk.
// Together: sum_k lambda_{pi k} (V'_ik - V_{pi i, pi k}) lies in <G'> for
// every i, so every cell does but with probability about 2^-127. The
// intermediate is N re-randomised bipoints (where a published intermediate
// matrix would cost N^2 points to send and to decompress), and the verifier's
// work is one multi-scalar multiplication over the 2N^2 cells of V and V'.
//
// The ElGamal key parts have a base per element (P'_i), and the sum
// sum e'_i rho_i P'_i would let a prover move key parts between
// participants while keeping the sums. So each rho_i is committed before e,
// R_i = rho_i Q + tau_i H, and the proof shows g_i = e'_i rho_i through
// e'_i R_i = g_i Q + h_i H:
//   sum e'_i K'_i - x sum e_k K_k - sum g_i P'_i = 0,
//   sum e'_i M'_i - (sum g_i) F' = sum e_k M_k.
//
// The sigma protocol on these equations (its challenge after every
// commitment) is verified with one random linear combination per group
// (Bellare, Garay, Rabin): one multi-scalar multiplication over the G1
// equations and every cell of V and V' (4N^2 + O(N) terms), one over the G2
// tally equations, 128-bit weights drawn after the whole proof.
//
// The transcript takes the matrices as the digests of their columns
// (tally_column_digest), and everything the proof reads of them is a sum
// over columns (epoch_half_matrices.hpp), so the cells may be spread over
// processes by columns. Every random value of the prover comes from the
// witness's seed (the cells' re-randomisers alone, the others with the
// transcript so far): a proof is a function of its statement and witness,
// the same wherever its matrices are held.
//
// Proof string (encoding.hpp), kind "epoch-half": u (N G1 points), R (N G1
// points, second half only), Y (N bipoints, two G1 points each), B (N G1
// points), the commitments of the G1 and G2 equations, the two commitments
// of the matrix steps (bipoints), the responses. Its size is fixed by N and
// the half: O(N), about 0.5 kB per participant.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/scalar.hpp"
#include "kavori/proof/epoch_half_matrices.hpp"
#include "kavori/proof/group_element.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

enum class EpochHalf : std::uint8_t { first = 1, second = 2 };

// The public lists of a half, as views of the caller's data. Matrices are N
// rows of N cells; the scores belong to the first half, the ElGamal lists
// and message_base to the second, and are empty in the other.
struct EpochHalfStatement {
  std::uint64_t epoch = 0;
  std::uint64_t server = 0;
  EpochHalf half = EpochHalf::first;
  // G' and H' of the BGN public key.
  CurveBipoint curve_subgroup;
  TwistBipoint twist_subgroup;
  Curvepoint link_base, link_image;
  std::span<const Curvepoint> pseudonyms_in, pseudonyms_out;
  std::span<const TwistBipoint> tallies_in, tallies_out;
  std::span<const std::vector<CurveBipoint>> matrix_in, matrix_out;
  std::span<const Scalar> scores_in, scores_out;
  // F', the base of the message parts.
  Curvepoint message_base;
  std::span<const Curvepoint> key_parts_in, message_parts_in, key_parts_out, message_parts_out;
  // The last second half's root of the tree over its outputs.
  Transcript::Digest final_state{};

  std::size_t size() const { return pseudonyms_in.size(); }
  // Every list of its half has size() entries, every matrix row too, and
  // the other half's lists are empty.
  bool well_formed() const;
  // The same but for the matrices, which a proof over EpochHalfMatrices
  // does not read from here.
  bool lists_well_formed() const;
};

// What the server knows: pi and x, and every re-randomiser it used.
struct EpochHalfWitness {
  std::vector<std::size_t> permutation;
  ScalarModN exponent;
  std::vector<ScalarModN> tally_randomness;
  // sigma[i][k]; a prover over EpochHalfMatrices reads them from there.
  std::vector<std::vector<ScalarModN>> matrix_randomness;
  // The second half's rho_i.
  std::vector<ScalarModN> elgamal_randomness;
  // The secret from which the cells' re-randomisers (cell_randomness) and
  // the prover's random values are drawn.
  ScalarModN seed;

  // The witness for pi and x with a uniform seed and every other
  // re-randomiser uniform, for lists of permutation.size() participants;
  // matrix_randomness lists the seed's, unless listCells is false (a
  // prover whose matrices are held elsewhere).
  static EpochHalfWitness random(std::vector<std::size_t> permutation, const ScalarModN& exponent, EpochHalf half,
                                 bool listCells = true);
};

// The lists an honest half publishes.
struct EpochHalfLists {
  std::vector<Curvepoint> pseudonyms;
  std::vector<TwistBipoint> tallies;
  std::vector<std::vector<CurveBipoint>> matrix;
  std::vector<Scalar> scores;
  std::vector<Curvepoint> key_parts, message_parts;
};

// The outputs of the statement's inputs under the witness (the statement's
// outputs are not read), re-randomised on key's fixed-base tables, on the
// library's threads. std::invalid_argument if the witness does not fit the
// inputs.
EpochHalfLists shuffle_epoch_half(const BGNPublicKey& key, const EpochHalfStatement& inputs,
                                  const EpochHalfWitness& witness);
// The same but for the matrix (left empty): the inputs' matrix is not read,
// nor the witness's matrix_randomness.
EpochHalfLists shuffle_epoch_half_lists(const BGNPublicKey& key, const EpochHalfStatement& inputs,
                                        const EpochHalfWitness& witness);

// The proof string. std::invalid_argument if the statement is not well
// formed or the witness does not fit it; a witness that does not satisfy it
// gives a proof that does not verify.
std::string prove_epoch_half(const EpochHalfStatement& statement, const EpochHalfWitness& witness);
// Whether proof proves the statement. Never throws: false for a statement
// that is not well formed and for any proof string that is not one.
bool verify_epoch_half(const EpochHalfStatement& statement, std::string_view proof);
// The same with the matrices read from `matrices` (the statement's are not
// read): the same proof string, and the same verdict, for the same cells.
// The prover's matrices give the output's re-randomisers.
std::string prove_epoch_half(const EpochHalfStatement& statement, const EpochHalfWitness& witness,
                             const EpochHalfMatrices& matrices);
bool verify_epoch_half(const EpochHalfStatement& statement, const EpochHalfMatrices& matrices,
                       std::string_view proof);

// The fields of a proof string, as its strict reader finds them.
struct EpochHalfProof {
  std::vector<Curvepoint> permutation_commitment;
  std::vector<Curvepoint> randomness_commitments;
  std::vector<CurveBipoint> compressed_rows;
  std::vector<Curvepoint> chain;
  // One per G1 and G2 equation, in the order of the argument.
  std::vector<GroupElement> commitments;
  CurveBipoint rows_commitment, columns_commitment;
  std::vector<ScalarModN> responses;

  // Reads a proof of a half of `size` participants: false for a wrong
  // header, a wrong length, any non-canonical or invalid field. Decodes on
  // the library's threads.
  bool read(std::string_view bytes, EpochHalf half, std::size_t size);
  std::string write() const;
};

}  // namespace kavori
