// LocalVoteRowStore: a client's vote row held whole in this process.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <memory>
#include <vector>

#include "kavori/protocol/vote_row_store.hpp"

namespace kavori {

// Holds the row as a plain vector beside a copy of the key. Cells are handed out by value, so
// changing a returned vector leaves the stored row as it was.
class LocalVoteRowStore final : public VoteRowStore {
 public:
  explicit LocalVoteRowStore(const BGNPublicKey& key, std::vector<CurveBipoint> cells = {})
      : key(key), row(std::move(cells)) {}

  // A factory for clients that keep their rows here.
  static VoteRowStoreFactory factory();

  std::unique_ptr<VoteRowStore> clone() const override { return std::make_unique<LocalVoteRowStore>(*this); }
  // Carries over the key alone: the constructor's cells default to {}, so size() is 0, whereas
  // clone copies both.
  std::unique_ptr<VoteRowStore> empty() const override { return std::make_unique<LocalVoteRowStore>(key); }
  std::size_t size() const override { return row.size(); }
  std::vector<CurveBipoint> cells() const override { return row; }
  void set_cells(const std::vector<CurveBipoint>& cells) override { row = cells; }
  // Reads through the interface, so the other store may be of another kind; this store's key stays
  // unchanged.
  void assign(const VoteRowStore& other) override { row = other.cells(); }
  void take_row(const VoteMatrixStore& matrix, std::size_t voter) override;
  void make_votes(const VoteRowStore& stored, const std::vector<Scalar>& votes,
                  const std::vector<bool>& replace) override;

 private:
  BGNPublicKey key;
  std::vector<CurveBipoint> row;
};

}  // namespace kavori
