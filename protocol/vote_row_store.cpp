/*
 * Builds one voter's encrypted row in parallel, where each task writes only its own slot of a
 * presized vector.
 */
#include "kavori/protocol/vote_row_store.hpp"

#include "kavori/bgn/threads.hpp"
#include "kavori/protocol/server.hpp"

namespace kavori {

std::vector<CurveBipoint> make_vote_cells(const BGNPublicKey& key, const std::vector<CurveBipoint>& stored,
                                          const std::vector<Scalar>& votes, const std::vector<bool>& replace) {
  std::vector<CurveBipoint> out(votes.size());
  kavori::parallel_for(votes.size(), [&](std::size_t i) {
    CurveBipoint& vote = out[i];
    if (replace[i]) {
      key.encrypt(vote, votes[i]);
    } else if (i < stored.size()) {
      // A kept vote is re-randomised, so comparing old and new cells doesn't show which votes were
      // replaced.
      vote = key.rerandomize(stored[i]);
    } else {
      key.encrypt(vote, KavoriServer::defaultVote());
    }
  });
  return out;
}

}  // namespace kavori
