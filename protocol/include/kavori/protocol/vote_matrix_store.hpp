// VoteMatrixStore: where a server keeps the cells of its vote matrix and does
// the work on them. The server keeps its pseudonyms, tallies and seeds itself
// and reaches the N x N cells only through these operations, so the cells may
// live in this process (LocalVoteMatrixStore) or be spread over several (a
// store of the MPI layer). Every store of a server is built for the server's
// BGN public key and uses it for every re-randomisation.
//
// Cell [r][c] is voter r's vote about participant c.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/protocol/phase_observer.hpp"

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
  // A copy of row r.
  virtual std::vector<CurveBipoint> row(std::size_t voter) const = 0;
  // For every column c, in order: rerandomize(sum over r of [r][c] (x)
  // weights[r]), weights holding N G2 ciphertexts. The observer, if any,
  // hears of the cells as they are done.
  virtual std::vector<Quadripoint> column_sums(const std::vector<TwistBipoint>& weights,
                                               PhaseObserver* progress) const = 0;

  // The cells of another store, of any kind, for the same key.
  virtual void assign(const VoteMatrixStore& other) = 0;
  // A copy of all cells, row by row, and its converse.
  virtual Matrix cells() const = 0;
  virtual void set_cells(const Matrix& matrix) = 0;
};

// Builds a server's store for its key; servers built without one keep their
// cells in their own process.
using VoteMatrixStoreFactory = std::function<std::unique_ptr<VoteMatrixStore>(const BGNPublicKey&)>;

// A store held by value, as a server holds its own: a copy holds a copy of
// the cells, an assignment copies the cells into the store already held.
class OwnedVoteMatrixStore {
 public:
  explicit OwnedVoteMatrixStore(std::unique_ptr<VoteMatrixStore> store) : store(std::move(store)) {}
  OwnedVoteMatrixStore(const OwnedVoteMatrixStore& b) : store(b.store->clone()) {}
  OwnedVoteMatrixStore(OwnedVoteMatrixStore&&) noexcept = default;
  OwnedVoteMatrixStore& operator=(const OwnedVoteMatrixStore& b) {
    if (this != &b) store->assign(*b.store);
    return *this;
  }
  OwnedVoteMatrixStore& operator=(OwnedVoteMatrixStore&&) noexcept = default;

  VoteMatrixStore& operator*() const { return *store; }
  VoteMatrixStore* operator->() const { return store.get(); }

 private:
  std::unique_ptr<VoteMatrixStore> store;
};
