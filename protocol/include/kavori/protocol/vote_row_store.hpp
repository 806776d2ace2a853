// VoteRowStore: where a client keeps its row of encrypted votes, and where a
// row it makes is written. A client built without one keeps the row in its
// own process (LocalVoteRowStore); a store of the MPI layer keeps it spread
// over the ranks like the columns of the servers' vote matrices, so that the
// cells of a row are encrypted, re-randomised and handed to the matrices
// where the matrices' cells lie. Every store is built for the servers' BGN
// public key and encrypts under it.
//
// Entry c of a row is the vote about participant c (the servers' order).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/scalar.hpp"

namespace kavori {

class VoteMatrixStore;

class VoteRowStore {
 public:
  virtual ~VoteRowStore() = default;

  // An independent copy of the row, and a new empty row, of this kind.
  virtual std::unique_ptr<VoteRowStore> clone() const = 0;
  virtual std::unique_ptr<VoteRowStore> empty() const = 0;
  virtual std::size_t size() const = 0;
  // A copy of the cells, and its converse.
  virtual std::vector<CurveBipoint> cells() const = 0;
  virtual void set_cells(const std::vector<CurveBipoint>& cells) = 0;
  // The cells of another row, of any kind.
  virtual void assign(const VoteRowStore& other) = 0;
  // This row := row `voter` of the matrix.
  virtual void take_row(const VoteMatrixStore& matrix, std::size_t voter) = 0;
  // This row := make_vote_cells(stored's cells, votes, replace); replace
  // holds at least as many flags as there are votes.
  virtual void make_votes(const VoteRowStore& stored, const std::vector<Scalar>& votes,
                          const std::vector<bool>& replace) = 0;
};

// Builds a client's row store for the servers' key.
using VoteRowStoreFactory = std::function<std::unique_ptr<VoteRowStore>(const BGNPublicKey&)>;

// A client's new vote cells: out[i] is a fresh encryption of votes[i] where
// replace[i] is set, and otherwise stored[i] re-randomised, or a fresh
// encryption of the default vote where stored has no entry i (what the
// servers hold there). Works on any run of positions (the three vectors
// cover the same columns), on the library's threads.
std::vector<CurveBipoint> make_vote_cells(const BGNPublicKey& key, const std::vector<CurveBipoint>& stored,
                                          const std::vector<Scalar>& votes, const std::vector<bool>& replace);

}  // namespace kavori
