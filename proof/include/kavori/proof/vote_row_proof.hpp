// The proof that comes with a client's row of votes: every cell is a vote in
// 0 ... V-1 or a re-randomisation of the cell the client was last given,
// without showing which, and the sender owns the row's pseudonym.
//
// A G1 ciphertext is C = m G + r G' with the key's encryption generator G
// = (G0, G1) and subgroup generator G' = (A1, B1) (kavori/bgn/public_key.hpp).
// Every claim about a cell is therefore one relation X = r G' with witness
// r:
//   X_v = C - v G      for the vote v = 0 ... V-1 (C encrypts v),
//   X_keep = C - C_old (C re-randomises the old cell with an r' the client
//                       chose; the client cannot know the servers'
//                       randomness of the old cell, so it proves this
//                       instead of the old vote),
// and the cell's proof is an OR of these V + 1 branches (Cramer, Damgard,
// Schoenmakers, CRYPTO 1994; sigma.hpp). A row's proof adds a Schnorr proof
// of the pseudonym's secret x, P = x F for the current fresh generator F,
// so that only the owner of a pseudonym can replace its row.
//
// One equation per branch: X = r G' is two G1 equations, X0 = r A1 and X1 =
// r B1. They are proved as the one equation X0 + rho X1 = r (A1 + rho B1)
// for a 128-bit rho drawn from the row's transcript after every cell is
// fixed. Sound: G1 has prime order, so with B1 = beta A1, X0 = a A1 and X1 =
// b A1 the combined equation reads a + rho b = r (1 + rho beta); for X
// outside <G'> (b != a beta) its r changes with rho, and answers for three
// values of rho would give beta, the discrete logarithm that the key's
// secrecy rests on (knowing it decrypts every cell). A prover without it
// succeeds with probability about 2^-128 per rho. This halves the
// commitments, the responses' equations and the decompressions a cell
// costs.
//
// Fiat-Shamir (transcript.hpp): the row's transcript "vote-row" takes the
// context (epoch, N, the digest of the pseudonym order), the key, V, F, P,
// the count of old cells given and every cell of the row; rho and the
// Schnorr proof's challenge continue it (so the proof of the secret binds
// every cell: nobody can put other cells under an owner's proof), and every
// cell's challenge too, with its position, its old cell and its
// commitments. A row replayed in another epoch, under another pseudonym,
// with cells moved or changed fails.
//
// Old cells: the proof names how many cells the client was given, k; the
// keep branches of positions below k refer to the verifier's stored cells
// there, and a position from k on (a participant who registered after the
// client's row was delivered, say) has C_old = the identity: its keep
// branch says that C encrypts 0, a vote in range anyway. k may not exceed
// the cells the verifier holds. The client fills such a position, unless it
// votes there, with a fresh encryption of the default vote, which is what
// the servers store there.
//
// Proof string (encoding.hpp): the header of kind "vote-row"; k as a
// scalar; the Schnorr proof (one G1 commitment, one response); then for
// every cell in order each branch's commitment and response (branches v =
// 0 ... V-1, then keep), then the challenges of all branches but the last.
// 32 + 33 + 32 bytes, then (V + 1) 65 + 32 V bytes a cell.
//
// Costs (the prover's and the batch verifier's are the benchmarks
// BM_vote_row_prove and BM_vote_row_verify_batch): the prover knows each
// cell's opening, so every branch image is a E + r H + d D_old with small a
// and d (H, E and D_old the rho-combinations of G', G and C_old), and a
// simulated branch's commitment is one two-term multi-scalar
// multiplication. The verifier folds all equations of all cells of all rows
// in a batch with 128-bit weights drawn after every proof is fixed
// (Bellare, Garay, Rabin, EUROCRYPT 1998; detail/g1_fold.hpp), so that a
// cell costs 4 full multi-scalar terms (C and C_old), V + 1 short ones (the
// commitments, whose weights a + b lambda have 64-bit GLV halves), V + 1
// decompressions and one short hash; A1, B1, G0, G1 and F are one term
// each for the whole batch. Per-cell work runs on the library's threads;
// the answer is the same for every thread count.
//
// Parts: a verifier can check a part of a row's cells (a range of
// positions, as a process holding some columns of the servers' matrix
// would), with or without the proof of the secret; a row holds when parts
// covering all its cells hold and one of them checked the secret.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/scalar.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

// The digest of the servers' pseudonym order, the pseudonyms in their
// sorted order (transcript "pseudonym-order": the count, then every
// pseudonym's G1 canonical form).
Transcript::Digest pseudonym_order_digest(std::span<const Curvepoint> pseudonyms);

// What binds a row to one epoch and one participant list.
struct VoteRowContext {
  std::uint64_t epoch = 0;
  // N, the number of participants (and of cells in a row).
  std::uint64_t participants = 0;
  // pseudonym_order_digest of the servers' pseudonyms.
  Transcript::Digest order{};
};

struct VoteRowStatement {
  const BGNPublicKey& key;
  // V: a new vote is one of 0 ... V-1 (V >= 1).
  std::uint64_t vote_values;
  // F, the current fresh generator, and P = x F, the sender's pseudonym.
  Curvepoint fresh_generator;
  Curvepoint pseudonym;
  // The cells sent, one per participant in the current order.
  std::span<const CurveBipoint> row;
  // The old cells, position by position: for the prover those the client
  // was last given (k is their count), for the verifier those it stores
  // (at least k, at most N); for a part (below), those of the part's
  // positions only, from its first.
  std::span<const CurveBipoint> previous;
};

// How the client made one cell: a new vote, C = vote G + r G', or the old
// cell kept, C = C_old + r G'.
struct VoteCellOpening {
  bool kept = false;
  std::uint64_t vote = 0;
  Scalar randomness;
};

struct VoteRowWitness {
  // x, the client's long-term secret.
  Scalar secret;
  // One opening per cell of the row.
  std::span<const VoteCellOpening> cells;
};

// The client's side of a cell, with its opening: a new encryption of vote
// under fresh randomness (from the operating system's source, as
// ScalarModN::random), or a re-randomisation of the old cell.
CurveBipoint encrypt_vote(const BGNPublicKey& key, std::uint64_t vote, VoteCellOpening& opening);
CurveBipoint keep_vote(const BGNPublicKey& key, const CurveBipoint& previous, VoteCellOpening& opening);

// The proof string. std::invalid_argument if the row, the openings and the
// context's N differ in length, the old cells outnumber them, V is 0, or an
// opening's vote is not below V;
// openings or a secret that do not fit the statement give a proof that does
// not verify.
std::string prove_vote_row(const VoteRowStatement& statement, const VoteRowWitness& witness,
                           const VoteRowContext& context);

// Whether proof proves statement in context. False, never an exception, for
// a proof that is malformed (not canonical, truncated, trailing bytes,
// "PROOF", ...) or wrong, and for a row whose length is not the context's
// N, a previous row longer than N or shorter than the proof's k, or V = 0.
// A batch of one row.
bool verify_vote_row(const VoteRowStatement& statement, std::string_view proof, const VoteRowContext& context);

// The cells of a row a verifier checks: positions first ... first + count -
// 1, whether it checks the proof of the pseudonym's secret, and how many
// cells the verifier stores for the row in all (the proof's k may not
// exceed it).
struct VoteRowPart {
  std::size_t first = 0;
  std::size_t count = 0;
  std::size_t stored = 0;
  bool secret = true;
};

// Many rows checked at once: all their equations in one random linear
// combination, so the batch accepts exactly when every row's proof
// verifies (up to 2^-128 for a batch with a false proof). add copies what
// it needs from the statement; verify does the work.
class VoteRowBatchVerifier {
 public:
  VoteRowBatchVerifier();
  ~VoteRowBatchVerifier();
  VoteRowBatchVerifier(VoteRowBatchVerifier&&) noexcept;
  VoteRowBatchVerifier& operator=(VoteRowBatchVerifier&&) noexcept;

  void add(const VoteRowStatement& statement, std::string_view proof, const VoteRowContext& context);
  // A part of a row: statement.row is the whole row (every challenge binds
  // all its cells), statement.previous the stored cells of the part's
  // positions. A part out of the row's range fails.
  void add(const VoteRowStatement& statement, std::string_view proof, const VoteRowContext& context,
           const VoteRowPart& part);
  std::size_t size() const;
  // True when every row added verifies (and for none); never throws.
  bool verify() const;
  // Whether each row added verifies, as verify_vote_row would say: one
  // batch for all the rows that read, and if it fails, each of them folded
  // alone (their cells are read once; only the multi-scalar sums are
  // redone). Never throws.
  std::vector<bool> verify_each() const;

 private:
  struct Rows;
  std::unique_ptr<Rows> rows;
};

}  // namespace kavori
