// The vote stores held in this process keep the stores' contract
// (tests/protocol/vote_store_contract.hpp), checked against plaintext.
#include <gtest/gtest.h>

#include <string>

#include "tests/protocol/vote_store_contract.hpp"

using namespace kavori;

namespace {

// ADD_FAILURE is non-fatal, so one run reports every broken expectation instead of stopping at the
// first. The returned contract holds bgn by reference, so the caller's BGN must outlive it.
kavori_test::VoteStoreContract contract(BGN& bgn) {
  return kavori_test::VoteStoreContract(bgn, [](const std::string& what) { ADD_FAILURE() << "does not hold: " << what; });
}

}  // namespace

TEST(LocalVoteStores, KeepTheMatrixContract) {
  BGN bgn;
  contract(bgn).matrix(LocalVoteMatrixStore::factory());
}

// The halves are made under the epoch instance's own key pair, so this BGN only serves to
// construct the contract.
TEST(LocalVoteStores, KeepTheEpochHalfContract) {
  BGN bgn;
  contract(bgn).half(LocalVoteMatrixStore::factory());
}

TEST(LocalVoteStores, KeepTheVoteRowContract) {
  BGN bgn;
  contract(bgn).vote_row(LocalVoteMatrixStore::factory());
}

TEST(LocalVoteStores, KeepTheRowContract) {
  BGN bgn;
  contract(bgn).row(LocalVoteRowStore::factory(), LocalVoteMatrixStore::factory());
}
