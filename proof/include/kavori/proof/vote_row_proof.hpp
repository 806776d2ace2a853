// The proof that comes with a client's row of votes: every cell is a vote in
// 0 ... V-1 or a re-randomisation of the cell the client was last given,
// without showing which, and the sender owns the row's pseudonym.
//
// A G1 ciphertext is C = m G + r G' with the key's encryption generator G
// and subgroup generator G' = (A1, B1) (kavori/bgn/public_key.hpp). Every
// claim about a cell is therefore one relation X = r G' with witness r:
//   X_v = C - v G      for the vote v = 0 ... V-1 (C encrypts v),
//   X_keep = C - C_old (C re-randomises the old cell with an r' the client
//                       chose; the client cannot know the servers'
//                       randomness of the old cell, so it proves this
//                       instead of the old vote),
// and the cell's proof is an OR of these V + 1 branches (Cramer, Damgard,
// Schoenmakers, CRYPTO 1994; sigma.hpp), the branch relations those of
// linear_relation.hpp, each X = r G' being two G1 equations. A row's proof
// adds a Schnorr proof of the pseudonym's secret x, P = x F for the current
// fresh generator F, so that only the owner of a pseudonym can replace its
// row.
//
// Fiat-Shamir (transcript.hpp): the row's transcript "vote-row" takes the
// context (epoch, N, the digest of the pseudonym order), the key, V, F and
// P; the Schnorr proof's and every cell's challenge continue it, a cell's
// with its position, its V + 1 branch relations (which fix C and C_old) and
// its commitments. A row replayed in another epoch, under another
// pseudonym, or with cells moved fails.
//
// A cell that the client has no old cell for (its stored row is shorter
// than N right after it registered) is given C_old = the identity: its keep
// branch then says that C encrypts 0, a vote in range anyway.
//
// Proof string (encoding.hpp): the header of kind "vote-row"; the Schnorr
// proof (one G1 commitment, one response); then for every cell in order the
// OR proof of sigma.hpp: each branch's two G1 commitments and its response
// (branches v = 0 ... V-1, then keep), then the challenges of all branches
// but the last. 33 + 32 bytes, then (V + 1) 98 + 32 V bytes a cell.
//
// Costs (the prover's and the batch verifier's are the benchmarks
// BM_vote_row_prove and BM_vote_row_verify_batch): the prover's commitments
// use the key's fixed-base tables of G' (BGNPublicKey::rerandomize with a
// given r) and two variable-base multiplications per simulated branch. The
// verifier folds all equations of all cells of all rows in a batch with
// 128-bit weights drawn after every proof is fixed (Bellare, Garay, Rabin,
// EUROCRYPT 1998), so that a cell costs 4 + 2(V + 1) multi-scalar terms (C,
// C_old and the commitments; A1, B1, G and F are common to all; the
// commitments' weights a + b lambda have 64-bit GLV halves) and the
// decompression of its commitments. Per-cell work runs on the library's
// threads; the answer is the same for every thread count.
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
  // The cells the client was last given, position by position; positions
  // past its end have no old cell (see above).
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
// context's N differ in length, V is 0, or an opening's vote is not below V;
// openings or a secret that do not fit the statement give a proof that does
// not verify.
std::string prove_vote_row(const VoteRowStatement& statement, const VoteRowWitness& witness,
                           const VoteRowContext& context);

// Whether proof proves statement in context. False, never an exception, for
// a proof that is malformed (not canonical, truncated, trailing bytes,
// "PROOF", ...) or wrong, and for a row whose length is not the context's
// N, a previous row longer than N, or V = 0. A batch of one row.
bool verify_vote_row(const VoteRowStatement& statement, std::string_view proof, const VoteRowContext& context);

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
  std::size_t size() const;
  // True when every row added verifies (and for none); never throws.
  bool verify() const;

 private:
  struct Rows;
  std::unique_ptr<Rows> rows;
};

}  // namespace kavori
