// Zero-knowledge epoch halves between two servers: the update of a half
// proves itself to a server that holds the half's input, and an update that
// does not match its proof is refused ("Could not verify valid update.")
// with nothing taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kavori/proof/score_proof.hpp"
#include "kavori/protocol/local_vote_matrix_store.hpp"
#include "kavori/protocol/refusal.hpp"
#include "kavori/protocol/server.hpp"
#include "kavori/protocol/server_entity.hpp"
#include "protocol/detail/half_update.hpp"
#include "tests/protocol/fixtures.hpp"
#include "tests/protocol/world.hpp"

namespace {

using kavori_test::scalar;
using kavori_test::ServerState;
using kavori_test::state_of;

using kavori_test::Refusals;

// Servers 0 and 1 of one key in zero-knowledge mode, both holding the same
// four participants and the fresh generator's chain of their seeds.
struct Pair {
  Refusals refusals;
  KavoriServer first{LocalVoteMatrixStore::factory(), ProofSettings{ProofMode::zero_knowledge, 4}};
  KavoriServer second{first.get_bgn_details(), first.get_blinding_generator(), LocalVoteMatrixStore::factory(),
                      ProofSettings{ProofMode::zero_knowledge, 4}};
  std::vector<Scalar> scores{scalar(3), scalar(0), scalar(7), scalar(2)};

  Pair() {
    first.set_refusal_reporter(&refusals, 0);
    second.set_refusal_reporter(&refusals, 1);
    std::vector<Curvepoint> pseudonyms;
    for (int i = 0; i < 4; ++i) pseudonyms.push_back(kavori_test::random_point());
    const ServerState state = kavori_test::encrypted_state(first.get_bgn_details(), pseudonyms, {1, 1, 1, 1},
                                                           std::vector<std::vector<unsigned long>>(4, {0, 1, 2, 3}));
    kavori_test::restore(first, state);
    kavori_test::restore(second, state);
    std::string chain;
    Curvepoint generator = KavoriServer::elGamalGenerator();
    generator = first.add_generator_link(chain, generator, false);
    generator = second.add_generator_link(chain, generator, false);
    EXPECT_TRUE(first.take_generator_chain(chain));
    EXPECT_TRUE(second.take_generator_chain(chain));
    first.begin_first_halves(scores);
    second.begin_first_halves(scores);
  }

  // Server 0's first half, its update changed by `change`, offered to
  // server 1.
  bool first_half_taken(const std::function<void(std::string&, ServerState&)>& change) {
    Curvepoint generator = KavoriServer::elGamalGenerator();
    std::string proof;
    first.epoch_part_one(proof, generator, scores);
    ServerState update = state_of(first);
    change(proof, update);
    LocalVoteMatrixStore cells(first.get_bgn_details().get_public_key());
    cells.set_cells(update.votes);
    refusals.seen.clear();
    second.import_updates(proof, update.tallies, update.pseudonyms, cells);
    return refusals.seen.empty();
  }

  // Server 1 refused one update as unproved and still holds `before`.
  void expect_update_refused(const ServerState& before) const {
    ASSERT_EQ(refusals.seen.size(), 1u);
    EXPECT_EQ(refusals.seen[0].kind, RefusalKind::update_proof);
    EXPECT_EQ(refusals.seen[0].message, "Could not verify valid update.");
    EXPECT_EQ(state_of(second), before);
  }
};

// Whole zero-knowledge rounds of N clients on 1 to 4 servers, every client
// voting 1 about everyone from a starting score of 1: nothing is refused and
// every client decrypts N (its score: N voters, each vote 1 times score 1).
TEST(ZeroKnowledgeHalves, HonestRoundsOfAnySizeRefuseNothingAndScoreRight) {
  for (std::size_t servers = 1; servers <= 4; ++servers)
    for (std::size_t n : {0u, 1u, 2u, 5u}) {
      SCOPED_TRACE(std::to_string(servers) + " servers, " + std::to_string(n) + " clients");
      kavori_test::World world(ProofMode::zero_knowledge, servers, n);
      world.round();
      EXPECT_TRUE(world.refusals.seen.empty());
      for (const auto& client : world.clients) EXPECT_EQ(client.get_score(), scalar(n));
    }
}

// How many outputs equal some input: matching by equal elements.
template <class T>
std::size_t matched(const std::vector<T>& in, const std::vector<T>& out) {
  return static_cast<std::size_t>(std::count_if(out.begin(), out.end(), [&](const T& o) {
    return std::find(in.begin(), in.end(), o) != in.end();
  }));
}

std::vector<CurveBipoint> all_cells(const ServerState& s) {
  std::vector<CurveBipoint> cells;
  for (const auto& row : s.votes) cells.insert(cells.end(), row.begin(), row.end());
  return cells;
}

// A whole epoch of both servers, each half checked and taken by the other:
// nothing is refused, and both end with the same state, the scores moved
// with their participants.
TEST(ZeroKnowledgeHalves, EveryHalfOfAnEpochIsCheckedAndTakenByTheOtherServer) {
  Pair pair;
  KavoriServer* servers[] = {&pair.first, &pair.second};
  Curvepoint generator = KavoriServer::elGamalGenerator();
  std::vector<Scalar> scores = pair.scores;
  std::string proof;
  auto hand_on = [&](std::size_t j) {
    ServerState update = state_of(*servers[j]);
    servers[1 - j]->import_updates(proof, update.tallies, update.pseudonyms, servers[j]->get_vote_matrix());
  };
  for (std::size_t j = 0; j < 2; ++j) {
    servers[j]->epoch_part_one(proof, generator, scores);
    hand_on(j);
  }
  const std::vector<Curvepoint> moved = state_of(pair.first).pseudonyms;
  std::vector<EGCiphertext> ciphertexts;
  for (std::size_t i = 0; i < moved.size(); ++i) {
    const Scalar lambda = ScalarModN::random_nonzero().to_scalar();
    ciphertexts.push_back({moved[i] * lambda, generator * lambda + pair.first.get_blinding_generator() * scores[i]});
  }
  for (KavoriServer* server : servers) server->begin_second_halves(ciphertexts, generator);
  const ServerState beforeSecond = state_of(pair.first);
  const std::vector<EGCiphertext> beforeCiphertexts = ciphertexts;
  for (std::size_t j = 0; j < 2; ++j) {
    servers[j]->epoch_part_two(proof, ciphertexts);
    hand_on(j);
  }
  EXPECT_TRUE(pair.refusals.seen.empty());
  // The second halves re-randomise tallies, cells and both parts of every
  // score ciphertext.
  EXPECT_EQ(matched(beforeSecond.tallies, state_of(pair.first).tallies), 0u);
  const auto messages = [](const std::vector<EGCiphertext>& c) {
    std::vector<Curvepoint> m;
    for (const EGCiphertext& e : c) m.push_back(e.messagePart);
    return m;
  };
  EXPECT_EQ(matched(messages(beforeCiphertexts), messages(ciphertexts)), 0u);
  EXPECT_EQ(matched(all_cells(beforeSecond), all_cells(state_of(pair.first))), 0u);
  EXPECT_EQ(state_of(pair.first), state_of(pair.second));
  std::vector<unsigned long> sorted;
  for (const Scalar& s : scores) sorted.push_back(s.value().get_ui());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<unsigned long>{0, 2, 3, 7}));
}

TEST(ZeroKnowledgeHalves, AnUpdateThatDoesNotMatchItsProofIsRefusedAndNothingTaken) {
  const struct {
    const char* name;
    std::function<void(std::string&, ServerState&)> change;
  } cases[] = {
      {"a byte of the proof flipped", [](std::string& proof, ServerState&) { proof[proof.size() / 2] ^= 0x10; }},
      {"the placeholder proof", [](std::string& proof, ServerState&) { proof = "PROOF"; }},
      {"two pseudonyms swapped", [](std::string&, ServerState& s) { std::swap(s.pseudonyms[0], s.pseudonyms[1]); }},
      {"two tallies swapped", [](std::string&, ServerState& s) { std::swap(s.tallies[1], s.tallies[2]); }},
      {"one vote moved within its row", [](std::string&, ServerState& s) { std::swap(s.votes[3][0], s.votes[3][1]); }},
      {"one row copied over another", [](std::string&, ServerState& s) { s.votes[1] = s.votes[0]; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair;
    const ServerState before = state_of(pair.second);
    EXPECT_FALSE(pair.first_half_taken(c.change));
    pair.expect_update_refused(before);
  }
}

// An update handed over as cells, not as a store, is checked the same way:
// the honest half is taken, the placeholder proof and a matrix that is not
// square are refused with nothing taken.
TEST(ZeroKnowledgeHalves, AnUpdateAsCellsIsCheckedAsAStoreIs) {
  for (const char* change : {"", "placeholder", "not square"}) {
    SCOPED_TRACE(change);
    Pair pair;
    Curvepoint generator = KavoriServer::elGamalGenerator();
    std::string proof;
    pair.first.epoch_part_one(proof, generator, pair.scores);
    ServerState update = state_of(pair.first);
    if (std::string(change) == "placeholder") proof = "PROOF";
    if (std::string(change) == "not square") update.votes[1].pop_back();
    const ServerState before = state_of(pair.second);
    pair.second.import_updates(proof, update.tallies, update.pseudonyms, update.votes);
    if (std::string(change).empty()) {
      EXPECT_TRUE(pair.refusals.seen.empty());
      EXPECT_EQ(state_of(pair.second), update);
      continue;
    }
    pair.expect_update_refused(before);
  }
}

// The state the second halves begin from comes with one score proof per
// participant: new tallies of the first halves' scores and ciphertexts of
// the same; a tally of another score, a proof about another ciphertext and
// the placeholder proof are refused, and nothing is taken.
TEST(ZeroKnowledgeHalves, TheSecondHalvesBeginFromProvedTalliesAndCiphertexts) {
  for (const char* change : {"", "another score", "another ciphertext", "placeholder"}) {
    SCOPED_TRACE(change);
    Pair pair;
    Curvepoint generator = KavoriServer::elGamalGenerator();
    std::vector<Scalar> scores = pair.scores;
    std::string proof;
    pair.first.epoch_part_one(proof, generator, scores);
    ServerState update = state_of(pair.first);
    pair.second.import_updates(proof, update.tallies, update.pseudonyms, pair.first.get_vote_matrix());
    std::vector<EGCiphertext> ciphertexts;
    std::vector<std::string> proofs;
    const BGNPublicKey& k = pair.first.get_bgn_details().get_public_key();
    for (std::size_t i = 0; i < scores.size(); ++i) {
      const Scalar lambda = ScalarModN::random_nonzero().to_scalar(), rho = ScalarModN::random_nonzero().to_scalar();
      const Scalar m = std::string(change) == "another score" && i == 2 ? scores[i] + scalar(1) : scores[i];
      ciphertexts.push_back({update.pseudonyms[i] * lambda,
                             generator * lambda + pair.first.get_blinding_generator() * m});
      update.tallies[i] = k.get_bipoint_twistgen() * m + k.get_bipoint_twist_subgroup_gen() * rho;
      const ScoreRecipient to{update.pseudonyms[i], generator, pair.first.get_blinding_generator(), 0};
      proofs.push_back(prove_score(k, to, ciphertexts[i].keyPart, ciphertexts[i].messagePart, update.tallies[i], m,
                                   lambda, rho));
    }
    if (std::string(change) == "another ciphertext") std::swap(ciphertexts[0], ciphertexts[1]);
    proof = std::string(change) == "placeholder" ? "PROOF" : detail::write_score_update(proofs);
    pair.second.begin_second_halves(ciphertexts, generator);
    const ServerState before = state_of(pair.second);
    pair.refusals.seen.clear();
    pair.second.import_updates(proof, update.tallies, update.pseudonyms, pair.first.get_vote_matrix());
    if (std::string(change).empty()) {
      EXPECT_TRUE(pair.refusals.seen.empty());
      continue;
    }
    pair.expect_update_refused(before);
  }
}

// A placeholder first half only permutes the tallies, so matching equal
// tallies finds the permutation; a zero-knowledge one re-randomises them and
// every cell, and nothing matches.
TEST(ZeroKnowledgeHalves, AFirstHalfsTalliesAndCellsMatchNoInput) {
  Pair pair;
  const ServerState before = state_of(pair.first);
  Curvepoint generator = KavoriServer::elGamalGenerator();
  std::string proof;
  pair.first.epoch_part_one(proof, generator, pair.scores);
  const ServerState after = state_of(pair.first);
  EXPECT_EQ(matched(before.tallies, after.tallies), 0u);
  EXPECT_EQ(matched(all_cells(before), all_cells(after)), 0u);

  KavoriServer placeholder(pair.first.get_bgn_details(), pair.first.get_blinding_generator());
  kavori_test::install(placeholder, before);
  std::vector<Scalar> scores = pair.scores;
  placeholder.epoch_part_one(proof, generator, scores);
  EXPECT_EQ(matched(before.tallies, state_of(placeholder).tallies), before.tallies.size());
  EXPECT_EQ(matched(all_cells(before), all_cells(state_of(placeholder))), 0u);
}

}  // namespace

namespace {

// A half is made only from where the epoch's halves stand: another
// generator, other scores or other ciphertexts than they have reached are
// the caller's mistake, and nothing changes.
TEST(ZeroKnowledgeHalves, AHalfFromElsewhereThanTheHalvesReachedIsRefused) {
  for (const char* change : {"generator", "scores", "ciphertexts"}) {
    SCOPED_TRACE(change);
    Pair pair;
    const ServerState before = state_of(pair.first);
    Curvepoint generator = KavoriServer::elGamalGenerator();
    std::vector<Scalar> scores = pair.scores;
    std::string proof;
    if (std::string(change) == "ciphertexts") {
      pair.first.epoch_part_one(proof, generator, scores);
      const std::vector<Curvepoint> moved = state_of(pair.first).pseudonyms;
      std::vector<EGCiphertext> ciphertexts;
      for (const Curvepoint& p : moved) ciphertexts.push_back({p, generator});
      pair.first.begin_second_halves(ciphertexts, generator);
      ciphertexts[1].messagePart = ciphertexts[1].messagePart + generator;
      const ServerState afterFirst = state_of(pair.first);
      EXPECT_THROW(pair.first.epoch_part_two(proof, ciphertexts), std::logic_error);
      EXPECT_EQ(state_of(pair.first), afterFirst);
      continue;
    }
    if (std::string(change) == "generator") generator = generator + generator;
    if (std::string(change) == "scores") scores[0] = scores[0] + scalar(1);
    EXPECT_THROW(pair.first.epoch_part_one(proof, generator, scores), std::logic_error);
    EXPECT_EQ(state_of(pair.first), before);
  }
}

// A zero-knowledge server never takes the placeholder update, in either
// form, before any epoch has begun as after (the test above); a placeholder
// server takes it.
TEST(ZeroKnowledgeHalves, ThePlaceholderUpdateIsNeverTaken) {
  for (ProofMode mode : {ProofMode::placeholder, ProofMode::zero_knowledge}) {
    SCOPED_TRACE(proof_mode_name(mode));
    Refusals refusals;
    KavoriServer server(LocalVoteMatrixStore::factory(), ProofSettings{mode, 4});
    server.set_refusal_reporter(&refusals, 0);
    const ServerState state =
        kavori_test::encrypted_state(server.get_bgn_details(), {kavori_test::random_point(), kavori_test::random_point()},
                                     {1, 1}, {{0, 1}, {1, 0}});
    LocalVoteMatrixStore cells(server.get_bgn_public_key());
    cells.set_cells(state.votes);
    server.import_updates("PROOF", state.tallies, state.pseudonyms, state.votes);
    server.import_updates("PROOF", state.tallies, state.pseudonyms, cells);
    if (mode == ProofMode::placeholder) {
      EXPECT_TRUE(refusals.seen.empty());
      EXPECT_EQ(state_of(server), state);
      continue;
    }
    ASSERT_EQ(refusals.seen.size(), 2u);
    for (const Refusal& r : refusals.seen) EXPECT_EQ(r.message, "Could not verify valid update.");
    EXPECT_EQ(state_of(server), ServerState{});
  }
}

// After a zero-knowledge round of two servers and three clients: what the
// servers hand client 0, its row and its score ciphertext, each with its
// path in the tree of the state the epoch ended with.
struct Delivered : kavori_test::World {
  std::vector<CurveBipoint> row;
  std::string rowProof, tallyProof;
  EGCiphertext tally;

  Delivered() : World(ProofMode::zero_knowledge) {
    round();
    EXPECT_TRUE(refusals.seen.empty());
    row = rows_of(0).first;
    rowProof = rows_of(0).second;
    tally = entity.get_current_tally(tallyProof, clients[0].get_pseudonym());
  }

  // Client c's row and its proof as server `server` hands them out.
  std::pair<std::vector<CurveBipoint>, std::string> rows_of(std::size_t c, std::size_t server = 0) const {
    std::string proof;
    LocalVoteRowStore out(entity.get_bgn_public_key());
    entity.get_servers()[server].get_current_votes_by(proof, clients[c].get_pseudonym(), out);
    return {out.cells(), proof};
  }
};

// Where a path's root begins: after the header of kind "state-inclusion"
// and its two scalar fields.
constexpr std::size_t root_start = 6 + 15 + 64;

// A change to what client 0 is handed, and whether it still takes it.
struct DeliveryCase {
  const char* name;
  std::function<void(Delivered&)> change;
  bool taken;
};

TEST(ZeroKnowledgeDelivery, ARowOrCiphertextIsTakenOnlyWithItsPathInTheServersTree) {
  const DeliveryCase rowCases[] = {
      {"as handed out", [](Delivered&) {}, true},
      {"as the other server hands it out", [](Delivered& d) { std::tie(d.row, d.rowProof) = d.rows_of(0, 1); }, true},
      {"a byte of the root flipped", [](Delivered& d) { d.rowProof[root_start + 3] ^= 0x01; }, false},
      {"a byte of a sibling flipped", [](Delivered& d) { d.rowProof.back() ^= 0x80; }, false},
      {"a cell changed", [](Delivered& d) { d.row[1] = d.row[1] + d.entity.get_bgn_public_key().get_bipoint_curvegen(); },
       false},
      {"two cells swapped", [](Delivered& d) { std::swap(d.row[0], d.row[2]); }, false},
      {"another client's row and path", [](Delivered& d) { std::tie(d.row, d.rowProof) = d.rows_of(1); }, false},
      {"the placeholder proof", [](Delivered& d) { d.rowProof = "PROOF"; }, false},
  };
  for (const auto& c : rowCases) {
    SCOPED_TRACE(c.name);
    Delivered d;
    c.change(d);
    const std::vector<CurveBipoint> before = d.clients[0].get_encrypted_votes();
    d.clients[0].receive_encrypted_votes(d.rowProof, d.row, false);
    if (c.taken) {
      EXPECT_TRUE(d.refusals.seen.empty());
      continue;
    }
    ASSERT_EQ(d.refusals.seen.size(), 1u);
    EXPECT_EQ(d.refusals.seen[0].message, "Could not verify proof of valid votes.");
    EXPECT_EQ(d.clients[0].get_encrypted_votes(), before);
  }

  const DeliveryCase tallyCases[] = {
      {"as handed out", [](Delivered&) {}, true},
      {"a byte of the root flipped", [](Delivered& d) { d.tallyProof[root_start + 63] ^= 0x04; }, false},
      {"a byte of a sibling flipped", [](Delivered& d) { d.tallyProof.back() ^= 0x02; }, false},
      {"the message part changed",
       [](Delivered& d) { d.tally.messagePart = d.tally.messagePart + d.entity.get_blinding_generator(); }, false},
      {"the key part changed", [](Delivered& d) { d.tally.keyPart = d.tally.keyPart + d.tally.keyPart; }, false},
      {"another client's ciphertext and path",
       [](Delivered& d) { d.tally = d.entity.get_current_tally(d.tallyProof, d.clients[2].get_pseudonym()); }, false},
      {"the row's path", [](Delivered& d) { d.tallyProof = d.rowProof; }, false},
  };
  for (const auto& c : tallyCases) {
    SCOPED_TRACE(c.name);
    Delivered d;
    c.change(d);
    const Scalar before = d.clients[0].get_score();
    d.clients[0].receive_vote_tally(d.tallyProof, d.tally, false);
    if (c.taken) {
      EXPECT_TRUE(d.refusals.seen.empty());
      EXPECT_EQ(d.clients[0].get_score(), scalar(3));
      continue;
    }
    ASSERT_EQ(d.refusals.seen.size(), 1u);
    EXPECT_EQ(d.refusals.seen[0].message, "Could not verify proof of valid tally.");
    EXPECT_EQ(d.clients[0].get_score(), before);
  }
}

}  // namespace
