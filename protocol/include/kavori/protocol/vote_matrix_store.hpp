// VoteMatrixStore: where a server keeps the cells of its vote matrix and does
// the work on them. The server keeps its pseudonyms, tallies and seeds itself
// and reaches the N x N cells only through these operations, so the cells may
// live in this process (LocalVoteMatrixStore) or be spread over several (a
// store of the MPI layer). Every store of a server is built for the server's
// BGN public key and uses it for every re-randomisation.
//
// Cell [r][c] is voter r's vote about participant c.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/protocol/owned_store.hpp"
#include "kavori/protocol/phase_observer.hpp"
#include "kavori/protocol/vote_row_store.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/proof/transcript.hpp"
#include "kavori/proof/vote_row_proof.hpp"

namespace kavori {

// A row of votes sent to replace stored row `voter`, with its proof, as a
// server checks it (kavori/proof/vote_row_proof.hpp): V, the fresh
// generator F and the sender's pseudonym P, the whole row sent (N cells)
// and the proof. The views must outlive the check.
struct VoteRowClaim {
  std::size_t voter = 0;
  std::uint64_t voteValues = 0;
  Curvepoint freshGenerator, pseudonym;
  std::span<const CurveBipoint> row;
  std::string_view proof;
};

class VoteMatrixStore {
 public:
  using Matrix = std::vector<std::vector<CurveBipoint>>;

  virtual ~VoteMatrixStore() = default;

  // An independent copy of the cells.
  virtual std::unique_ptr<VoteMatrixStore> clone() const = 0;
  // N: the matrix is N x N.
  virtual std::size_t participants() const = 0;

  // The matrix of source.size() participants in which participant i was
  // participant source[i] before, or is new (ColumnBlock::fresh): cell
  // [i][j] is the old [source[i]][source[j]] when both are old, otherwise a
  // new re-randomisation of fill. Covers re-sorting (source a permutation)
  // and new participants in one pass.
  virtual void rebuild(const std::vector<std::size_t>& source, const CurveBipoint& fill) = 0;
  // Every cell re-randomised.
  virtual void rerandomize() = 0;
  // Row r replaced by votes (N cells).
  virtual void replace_row(std::size_t voter, const std::vector<CurveBipoint>& votes) = 0;
  // Row r replaced by a row of any kind (N cells); a store whose cells lie
  // where the row's do copies them there.
  virtual void replace_row_from(std::size_t voter, const VoteRowStore& votes) { replace_row(voter, votes.cells()); }
  // A copy of row r.
  virtual std::vector<CurveBipoint> row(std::size_t voter) const = 0;
  // For every column c, in order: the plain sum over r of [r][c] (x)
  // weights[r], not re-randomised (a sum that is proved about must be the
  // plain one), weights holding N G2 ciphertexts. The observer, if any,
  // hears of the cells as they are done.
  virtual std::vector<Quadripoint> column_sums(const std::vector<TwistBipoint>& weights,
                                               PhaseObserver* progress) const = 0;

  // What the tally proof reads of the cells (kavori/proof/tally_proof.hpp),
  // computed where they are: every column's digest (tally_column_digest),
  // in column order, and the fold W_r of every row by one weight per column
  // (tally_fold). Throws std::invalid_argument unless there are N weights.
  virtual std::vector<Transcript::Digest> tally_column_digests() const = 0;
  virtual std::vector<CurveBipoint> tally_fold(const std::vector<ScalarModN>& weights) const = 0;

  // What an epoch half's proof reads and changes of the cells
  // (kavori/proof/epoch_half_matrices.hpp), done where they are: the fold
  // sum_{r,c} rows[r] columns[c] [r][c] (N weights each, else
  // std::invalid_argument); every cell [r][c] re-randomised by
  // cell_randomness(seed, r, c); and the fold of those re-randomisers by
  // the same weights, which reads no cell.
  virtual CurveBipoint matrix_fold(const std::vector<ScalarModN>& rows, const std::vector<ScalarModN>& columns) const = 0;
  virtual void rerandomize(const ScalarModN& seed) = 0;
  virtual ScalarModN cell_randomness_fold(const ScalarModN& seed, const std::vector<ScalarModN>& rows,
                                          const std::vector<ScalarModN>& columns) const = 0;

  // Whether each claim's proof holds in context against its stored row (the
  // old cells of its keep branches), for the store's key, as
  // VoteRowBatchVerifier::verify_each says: the cells of each column are
  // checked where the column is (VoteRowPart), one part checks the proof of
  // the secret, and a row holds when every part of it does. False for a
  // voter beyond the matrix, a row not N long or a context not of N.
  virtual std::vector<bool> vote_rows_hold(std::span<const VoteRowClaim> claims,
                                           const VoteRowContext& context) const = 0;

  // The cells of another store, of any kind, for the same key.
  virtual void assign(const VoteMatrixStore& other) = 0;
  // A copy of all cells, row by row, and its converse.
  virtual Matrix cells() const = 0;
  virtual void set_cells(const Matrix& matrix) = 0;
};

// Builds a server's store for its key; servers built without one keep their
// cells in their own process.
using VoteMatrixStoreFactory = std::function<std::unique_ptr<VoteMatrixStore>(const BGNPublicKey&)>;

// A store held by value, as a server holds its own.
using OwnedVoteMatrixStore = OwnedStore<VoteMatrixStore>;

}  // namespace kavori
