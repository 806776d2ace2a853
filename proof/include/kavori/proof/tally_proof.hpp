// The proof of a correct tally: the server that publishes an epoch's scores
// m_0 ... m_{N-1} proves that every m_c is the BGN decryption of the plain
// column sum
//   S_c = sum_r e(V[r][c], T_r)
// of the vote matrix V (cell [r][c], a G1 ciphertext, is voter r's vote about
// participant c) weighted by the previous tallies T_r (G2 ciphertexts), so
// that another server can check the scores without recomputing the tally.
// The sums must be the plain ones: a re-randomised sum decrypts to the same
// score but is no function of the public state, so no one could check it.
//
// Decryption in GT (the subgroup projections of Freeman, EUROCRYPT 2010):
// with the public key's subgroup generators G' = (A1, B1) and H' = (A2, B2)
// and, from the private key, beta1 = b1/a1, beta2 = b2/a2, gamma =
// beta1 beta2 (mod n), a GT ciphertext Q decrypts to m exactly when
// D = Q - m e(G, H) (GT written additively, as bgn writes it) lies in the
// kernel of the projection, which is
//   D3 = -gamma D0 + beta1 D1 + beta2 D2.
// The witnesses are tied to the public key by
//   B1 = beta1 A1 (G1),  B2 = beta2 A2 (G2),  e(B1, B2) = gamma e(A1, A2) (GT);
// without the last one gamma would be free and every m would "decrypt".
// These four equations are the GT decryption relation of relations.hpp in
// the witnesses (beta1, beta2, gamma), proved by the sigma protocol of
// sigma.hpp.
//
// Aggregation: the transcript takes the context, the public key, the
// tallies, a digest of the matrix and every score; then 128-bit weights
// rho_c are drawn from it, and the N claims fold into one,
//   D = sum_c rho_c (S_c - m_c e(G, H))
//     = sum_r e(W_r, T_r) - (sum_c rho_c m_c) e(G, H),  W_r = sum_c rho_c V[r][c].
// If some m_c is wrong, the projection of D is a non-zero linear form in the
// rho_c and vanishes with probability at most 2^-128, and the weights are
// drawn only after every score is fixed. The weights take the form
// a + b lambda with 64-bit a, b (lambda the GLV eigenvalue of G1), which
// keeps the 2^128 choices and halves the cost of each folding term. So the verifier computes, from
// public data alone, N multi-scalar sums of N terms in each of the two G1
// components of a cell (2N^2 terms), one multi-pairing of N pairs for each
// of D's four components (4N pairing terms), the pairings of the key, and
// one sigma verification, instead of the tally's 4N^2 pairings.
//
// The matrix enters the transcript as the digest of its N column digests
// (each of a column's cells in row order), computed on the library's
// threads like the folding; the result is the same for every thread count.
// Both split by columns, so a matrix spread over processes is checked with
// each process's columns where they are (the steps below).
//
// Proof string (encoding.hpp): the header of kind "tally", then the sigma
// proof of relations.hpp's decryption relation: the commitments of its four
// equations (one G1, one G2, two GT) and the three responses, 973 bytes
// for any N.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/private_key.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/bgn/scalar.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

// What binds a tally proof to one epoch and one prover.
struct TallyContext {
  std::uint64_t epoch = 0;
  // The index of the server that made the tally.
  std::uint64_t server = 0;
};

// The cells of a vote matrix, or of some of its columns, as the statement
// reads them: cell(r, c) is voter r's vote about the c-th participant of
// the view. The cells are read, never changed, possibly from several
// threads at once.
using VoteCells = std::function<const CurveBipoint&(std::size_t voter, std::size_t participant)>;

// An N x N vote matrix.
struct VoteMatrixView {
  std::size_t size = 0;
  VoteCells cell;

  // A view of rows held as a vector of rows (VoteMatrixStore::Matrix); the
  // rows must outlive the view.
  static VoteMatrixView of_rows(const std::vector<std::vector<CurveBipoint>>& rows);
};

// What the scores are claimed for, but the matrix: the servers' BGN key,
// the previous tallies T_r and the scores m_c, N of each.
struct TallyClaim {
  const BGNPublicKey& key;
  std::span<const TwistBipoint> tallies;
  std::span<const Scalar> scores;
};

// The whole public state: the claim's key, tallies and scores, and the vote
// matrix V (N x N).
struct TallyStatement {
  const BGNPublicKey& key;
  std::span<const TwistBipoint> tallies;
  VoteMatrixView votes;
  std::span<const Scalar> scores;

  TallyClaim claim() const { return {key, tallies, scores}; }
};

// What only the prover has: the private key (its projections are the
// witnesses) and the plain column sums S_c it decrypted, which spare it the
// verifier's folding of the matrix.
struct TallyWitness {
  const BGNPrivateKey& key;
  std::span<const Quadripoint> sums;
};

// The proof string. std::invalid_argument if the tallies, scores, matrix
// and sums do not all have N entries. Sums or a key that do not fit the
// statement give a proof that does not verify.
std::string prove_tally(const TallyStatement& statement, const TallyWitness& witness, const TallyContext& context);

// Whether proof shows that every score is the decryption of its column sum.
// False, never an exception, for a proof that is malformed (not canonical,
// trailing bytes, "PROOF", ...) or wrong, for lists of different lengths,
// and for a score not below n.
bool verify_tally(const TallyStatement& statement, std::string_view proof, const TallyContext& context);

// The same in steps, for a matrix spread over processes by columns (each
// process holding some columns, every row of them); prove_tally and
// verify_tally are these steps in one process.
//   1. Every process digests each column it holds: tally_column_digest.
//   2. One process, given the digests of all N columns in column order,
//      draws the weights rho_c: tally_folding_weights.
//   3. Every process folds the columns it holds with their weights,
//      tally_fold; the N-bipoint folds of all processes added up
//      (componentwise, tally_add_folds) are the matrix's fold W_r.
//   4. One process checks the proof: verify_tally_fold. The prover needs
//      only step 1, then prove_tally_from_digests.
// The digest of column `index`: its N cells in row order.
Transcript::Digest tally_column_digest(std::span<const CurveBipoint> column, std::size_t index);
// Every column's digest of a whole matrix, in column order, on the library's
// threads.
std::vector<Transcript::Digest> tally_column_digests(const VoteMatrixView& votes);
// The N weights; std::invalid_argument unless columns, tallies and scores
// all have N entries.
std::vector<ScalarModN> tally_folding_weights(const TallyClaim& claim, std::span<const Transcript::Digest> columns,
                                              const TallyContext& context);
// W_r = sum_j weights[j] cells(r, j) for r < rows, over the view's
// weights.size() columns (on the library's threads).
std::vector<CurveBipoint> tally_fold(const VoteCells& cells, std::size_t rows, std::span<const ScalarModN> weights);
// a + b componentwise; std::invalid_argument for folds of different lengths.
std::vector<CurveBipoint> tally_add_folds(std::span<const CurveBipoint> a, std::span<const CurveBipoint> b);
std::string prove_tally_from_digests(const TallyClaim& claim, std::span<const Transcript::Digest> columns,
                                     const TallyWitness& witness, const TallyContext& context);
// As verify_tally, given the column digests and the matrix's fold.
bool verify_tally_fold(const TallyClaim& claim, std::span<const Transcript::Digest> columns,
                       std::span<const CurveBipoint> fold, std::string_view proof, const TallyContext& context);

}  // namespace kavori
