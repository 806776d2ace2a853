// The cheats at the protocol's level, in both proof modes: placeholder
// proofs let every cheat through (no proof is refused, and the receiver
// keeps what the cheat sent), zero-knowledge proofs make the party the cheat
// table names refuse it, and the receiver keeps the honest data. The one
// exception is the second pseudonym, which the servers refuse in either
// mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/protocol/world.hpp"

namespace {

// Worlds of two servers and three clients: an honest round scores everyone 3.
using kavori_test::World;

// What the servers hold as client 0's vote about the participant at
// position 0.
unsigned long stored_first_vote(const World& w) {
  std::string keyProof;
  BGN bgn = w.entity.get_servers()[0].get_bgn_details();
  const auto& matrix = w.entity.get_servers()[0].get_vote_matrix();
  return bgn.decrypt(matrix.row(w.entity.binary_search(w.clients[0].get_short_term_public_key(keyProof)))[0])
      .value()
      .get_ui();
}

struct CheatCase {
  const char* name;
  // Plans the cheat and runs what it applies to.
  std::function<void(World&)> cheat;
  // Whether the receiver kept what the cheat sent.
  std::function<bool(const World&)> wentThrough;
  // The refusals of zero-knowledge mode: their kind and number.
  RefusalKind caughtAs;
  std::size_t caught;
};

std::size_t count_of(const std::vector<unsigned long>& scores, unsigned long value) {
  return static_cast<std::size_t>(std::count(scores.begin(), scores.end(), value));
}

const CheatCase cheatCases[] = {
    {"vote-range",
     [](World& w) {
       KavoriClient::set_malicious_client();
       w.clients[0].plan_cheat(Cheat::vote_range);
       w.vote();
     },
     [](const World& w) { return stored_first_vote(w) == 4; }, RefusalKind::votes_proof, 2},
    {"generator",
     [](World& w) {
       KavoriServer::set_malicious_server();
       w.entity.get_servers().back().plan_cheat(Cheat::generator);
       w.round();
     },
     [](const World& w) {
       std::string proof;
       return w.clients[0].get_fresh_generator() != w.entity.get_fresh_generator(proof);
     },
     RefusalKind::fresh_generator_proof, 3},
    {"tally",
     [](World& w) {
       KavoriServer::set_malicious_server();
       w.entity.get_servers()[0].plan_cheat(Cheat::tally);
       w.round();
     },
     [](const World& w) { return count_of(w.scores(), 4) == 1 && count_of(w.scores(), 3) == 2; },
     RefusalKind::tally_proof, 1},
    {"score",
     [](World& w) {
       KavoriServer::set_malicious_server();
       w.entity.plan_cheat(Cheat::score);
       w.round();
     },
     [](const World& w) { return w.scores() == std::vector<unsigned long>{4, 3, 3}; }, RefusalKind::valid_tally_proof,
     1},
};

class CheatTest : public testing::TestWithParam<CheatCase> {
 protected:
  void TearDown() override {
    KavoriServer::malicious_server = false;
    KavoriClient::malicious_client = false;
  }
};

// No proof is refused (what follows from a cheat may be: a client on a
// generator of the cheat's making finds no score).
TEST_P(CheatTest, GoesThroughPlaceholderProofs) {
  World world(ProofMode::placeholder);
  GetParam().cheat(world);
  for (const Refusal& refusal : world.refusals.seen) EXPECT_NE(refusal.message.rfind("Could not verify", 0), 0u);
  EXPECT_TRUE(GetParam().wentThrough(world));
}

TEST_P(CheatTest, IsRefusedByZeroKnowledgeProofs) {
  World world(ProofMode::zero_knowledge);
  GetParam().cheat(world);
  EXPECT_EQ(world.refusals.seen.size(), GetParam().caught);
  for (const Refusal& refusal : world.refusals.seen) EXPECT_EQ(refusal.kind, GetParam().caughtAs) << refusal.message;
  EXPECT_FALSE(GetParam().wentThrough(world));
}

INSTANTIATE_TEST_SUITE_P(Cheats, CheatTest, testing::ValuesIn(cheatCases),
                         [](const testing::TestParamInfo<CheatCase>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A second pseudonym for one long-term key is, under one fresh generator,
// the same pseudonym again: without proofs the servers refuse it as a
// repeated pseudonym, with them as a key proof that fails.
TEST(SecondPseudonymCheat, IsRefusedInEitherMode) {
  for (ProofMode mode : {ProofMode::placeholder, ProofMode::zero_knowledge}) {
    SCOPED_TRACE(proof_mode_name(mode));
    World world(mode);
    KavoriClient::set_malicious_client();
    KavoriClient again = world.clients[0];
    world.entity.add_new_client(again);
    KavoriClient::malicious_client = false;
    ASSERT_FALSE(world.refusals.seen.empty());
    EXPECT_EQ(world.refusals.seen[0].kind, mode == ProofMode::placeholder ? RefusalKind::repeated_pseudonym
                                                                           : RefusalKind::key_proof);
    for (const auto& server : world.entity.get_servers()) EXPECT_EQ(server.get_vote_matrix().participants(), 3u);
  }
}

}  // namespace
