// KavoriServerEntity: building the servers, registration across all of
// them, vote intake, the full epoch and score delivery.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/protocol/fixtures.hpp"
#include "kavori/protocol/client.hpp"
#include "kavori/protocol/server_entity.hpp"

using namespace kavori;

using namespace kavori_test;

namespace {

void expect_servers_agree(const KavoriServerEntity& entity) {
  const ServerState first = state_of(entity.get_servers()[0]);
  for (const auto& server : entity.get_servers()) EXPECT_EQ(state_of(server), first);
}

Curvepoint seed_product(const KavoriServer& server) {
  std::string proof;
  return server.add_seed_to_generator(proof, KavoriServer::elGamalGenerator());
}

}  // namespace

TEST(ServerEntity, BuildsAtLeastOneServerSharingOneKeyPair) {
  EXPECT_EQ(stderr_of([] { EXPECT_EQ(KavoriServerEntity(0).get_servers().size(), 1u); }),
            "You have to have at least 1 server. I'm making it anyways.\n");
  EXPECT_EQ(stderr_of([] { EXPECT_EQ(KavoriServerEntity(1).get_servers().size(), 1u); }), "");

  const KavoriServerEntity entity(2);
  const auto& servers = entity.get_servers();
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_EQ(servers[1].get_blinding_generator(), servers[0].get_blinding_generator());
  EXPECT_EQ(servers[1].get_bgn_public_key().get_bipoint_twist_subgroup_gen(),
            servers[0].get_bgn_public_key().get_bipoint_twist_subgroup_gen());
  EXPECT_NE(seed_product(servers[1]), seed_product(servers[0]));

  // F = elGamalGenerator * s0 * s1: server 1 applied to server 0's product.
  std::string proof;
  const Curvepoint fresh = entity.get_fresh_generator(proof);
  EXPECT_EQ(proof, "PROOF");
  EXPECT_EQ(fresh, servers[1].add_seed_to_generator(proof, seed_product(servers[0])));
  EXPECT_EQ(entity.get_fresh_generator(proof), fresh);
}

TEST(ServerEntity, RegistrationReachesEveryServerAndTheClient) {
  KavoriServerEntity entity(2);
  auto clients = register_clients(entity, 3);
  expect_servers_agree(entity);
  std::string proof;
  const Curvepoint fresh = entity.get_fresh_generator(proof);
  const auto pseudonyms = state_of(entity.get_servers()[0]).pseudonyms;
  BGN keys = entity.get_servers()[0].get_bgn_details();
  for (std::size_t i = 0; i < clients.size(); ++i) {
    const Curvepoint pseudonym = pseudonym_of(clients[i]);
    EXPECT_EQ(clients[i].get_fresh_generator(), fresh);
    EXPECT_EQ(pseudonyms[entity.binary_search(pseudonym)], pseudonym);
    EXPECT_EQ(clients[i].get_score(), Scalar());
    // A row covers the participants registered up to the client's own
    // registration.
    EXPECT_EQ(decrypt_row(keys, clients[i].get_encrypted_votes()), std::vector<Scalar>(i + 1));
  }
}

// The score limit is 1 ... 2^32: anything else is refused and the limit
// kept, so registrations still work and hand it on.
TEST(ServerEntity, RefusesAScoreLimitOutsideItsRange) {
  KavoriServerEntity entity(2);
  entity.set_score_limit(100);
  for (const std::uint64_t refused : {std::uint64_t(0), KavoriClient::maxScoreLimit + 1, ~std::uint64_t(0)})
    EXPECT_THROW(entity.set_score_limit(refused), std::invalid_argument) << refused;
  entity.set_score_limit(KavoriClient::maxScoreLimit);
  EXPECT_THROW(entity.set_score_limit(0), std::invalid_argument);
  const auto clients = register_clients(entity, 2);
  for (const auto& client : clients) EXPECT_EQ(client.get_score_limit(), KavoriClient::maxScoreLimit);
}

TEST(ServerEntity, RejectedVotesAreReportedByEveryServer) {
  KavoriServerEntity entity(2);
  auto clients = register_clients(entity, 1);
  const ServerState before = state_of(entity.get_servers()[0]);
  std::string proof;
  std::vector<CurveBipoint> row;
  clients[0].make_votes(proof, row, {Scalar(mpz_class(3))}, {true});
  EXPECT_EQ(stderr_of([&] { entity.receive_vote("PROOF!", row, pseudonym_of(clients[0])); }),
            "Could not verify votes.\nCould not verify votes.\n");
  for (const auto& server : entity.get_servers()) EXPECT_EQ(state_of(server), before);

  entity.receive_vote(proof, row, pseudonym_of(clients[0]));
  expect_servers_agree(entity);
  BGN keys = entity.get_servers()[0].get_bgn_details();
  EXPECT_EQ(keys.decrypt(state_of(entity.get_servers()[1]).votes[0][0]), scalar(3));
}

// Previous scores 1, 2, 3 (by position) and non-zero votes installed on
// every server, then one epoch: every client must receive exactly the score
// the first server tallied for it, under its new pseudonym, with its votes
// and its new encrypted score travelling with it.
class EpochTest : public testing::TestWithParam<std::size_t> {};

TEST_P(EpochTest, EveryClientReceivesTheScoreTalliedForIt) {
  KavoriServerEntity entity(GetParam());
  auto clients = register_clients(entity, 3);
  BGN keys = entity.get_servers()[0].get_bgn_details();
  const auto installed = encrypted_state(keys, state_of(entity.get_servers()[0]).pseudonyms, {1, 2, 3},
                                         {{0, 1, 2}, {3, 0, 1}, {1, 1, 0}});
  for (auto& server : entity.get_servers()) install(server, installed);

  std::string proof;
  const auto tallied = entity.tally_scores(proof);
  ASSERT_EQ(tallied, (std::vector<Scalar>{scalar(9), scalar(4), scalar(4)}));
  std::vector<Scalar> expectedScore;
  std::vector<std::size_t> oldPosition;
  for (const auto& client : clients) {
    oldPosition.push_back(entity.binary_search(pseudonym_of(client)));
    expectedScore.push_back(tallied[oldPosition.back()]);
  }
  const Curvepoint oldFresh = entity.get_fresh_generator(proof);

  EXPECT_EQ(stderr_of([&] { entity.epoch(); }), "");

  const Curvepoint fresh = entity.get_fresh_generator(proof);
  EXPECT_NE(fresh, oldFresh);
  expect_servers_agree(entity);
  const ServerState after = state_of(entity.get_servers()[0]);
  EXPECT_TRUE(std::is_sorted(after.pseudonyms.begin(), after.pseudonyms.end()));
  for (auto& client : clients) {
    EXPECT_EQ(stderr_of([&] { entity.transmit_score(client); }), "");
    EXPECT_EQ(client.get_fresh_generator(), fresh);
  }
  for (std::size_t a = 0; a < clients.size(); ++a) {
    const Curvepoint pseudonym = pseudonym_of(clients[a]);
    const std::size_t position = entity.binary_search(pseudonym);
    EXPECT_EQ(after.pseudonyms[position], pseudonym);
    EXPECT_EQ(clients[a].get_score(), expectedScore[a]);
    EXPECT_EQ(keys.decrypt(after.tallies[position]), expectedScore[a]);
    const auto row = decrypt_row(keys, clients[a].get_encrypted_votes());
    for (std::size_t b = 0; b < clients.size(); ++b)
      EXPECT_EQ(row[entity.binary_search(pseudonym_of(clients[b]))],
                keys.decrypt(installed.votes[oldPosition[a]][oldPosition[b]]));
  }
}

INSTANTIATE_TEST_SUITE_P(OneToThreeServers, EpochTest, testing::Values(1, 2, 3));

TEST(ServerEntity, DeliveryBeforeAnyEpochAndAfterALateRegistration) {
  KavoriServerEntity entity(1);
  auto clients = register_clients(entity, 2);
  const KavoriClient before = clients[0];
  entity.transmit_score(clients[0]);
  EXPECT_EQ(clients[0].get_score(), Scalar());
  EXPECT_NE(clients[0].get_encrypted_score(), before.get_encrypted_score());
  EXPECT_EQ(clients[0].get_encrypted_votes().size(), 2u);

  BGN keys = entity.get_servers()[0].get_bgn_details();
  auto installed = state_of(entity.get_servers()[0]);
  installed = encrypted_state(keys, installed.pseudonyms, {2, 1}, {{1, 1}, {1, 1}});
  install(entity.get_servers()[0], installed);
  entity.epoch();
  for (auto& client : clients) entity.transmit_score(client);
  ASSERT_EQ(clients[0].get_score(), scalar(3));

  KavoriClient late(entity.get_bgn_public_key(), entity.get_blinding_generator());
  entity.add_new_client(late);
  const ServerState state = state_of(entity.get_servers()[0]);
  EXPECT_EQ(stderr_of([&] { entity.transmit_score(late); }), "");
  EXPECT_EQ(late.get_score(), Scalar());
  EXPECT_EQ(late.get_encrypted_votes().size(), 3u);
  for (auto& client : clients) {
    EXPECT_EQ(stderr_of([&] { entity.transmit_score(client); }), "");
    EXPECT_EQ(client.get_score(), scalar(3));
    EXPECT_EQ(client.get_encrypted_votes().size(), 3u);
  }
  EXPECT_EQ(state_of(entity.get_servers()[0]), state);
}

// Kept votes follow their participants across a registration after an
// epoch: positions stay as the epoch left them, the newcomer comes last, so
// a row delivered after the epoch still holds each vote at its participant's
// position and the stored votes are the ones the voter meant. In
// zero-knowledge mode the voter's row was delivered before the newcomer
// came: its proof keeps the cells it was given and shows a default vote for
// the newcomer, and every server takes it.
class LateRegistration : public testing::TestWithParam<ProofMode> {};

TEST_P(LateRegistration, KeptVotesFollowTheirParticipants) {
  KavoriServerEntity entity(2, scalar(1), LocalVoteMatrixStore::factory(), ProofSettings{GetParam(), 4});
  auto clients = register_clients(entity, 3);
  const auto set_order = [&] {
    if (GetParam() == ProofMode::zero_knowledge) clients[0].set_pseudonym_order(entity.pseudonym_order());
  };
  set_order();
  std::vector<std::size_t> position(3);
  for (std::size_t b = 0; b < 3; ++b) position[b] = entity.binary_search(pseudonym_of(clients[b]));
  const std::vector<unsigned long> sent = {1, 2, 3};  // client 0's votes by position
  std::vector<Scalar> votes;
  for (unsigned long v : sent) votes.push_back(scalar(v));
  std::string proof;
  std::vector<CurveBipoint> row;
  clients[0].make_votes(proof, row, votes, std::vector<bool>(3, true));
  entity.receive_vote(proof, row, pseudonym_of(clients[0]));
  entity.epoch();
  for (auto& client : clients) entity.transmit_score(client);

  // A newcomer whose pseudonym sorts before every other: sorting it in would
  // move everybody else.
  std::string generatorProof;
  const Curvepoint fresh = entity.get_fresh_generator(generatorProof);
  const auto pseudonyms = state_of(entity.get_servers()[0]).pseudonyms;
  const auto newcomer = [&] {
    return KavoriClient(entity.get_bgn_public_key(), entity.get_blinding_generator(), LocalVoteRowStore::factory(),
                        entity.get_proof_settings());
  };
  KavoriClient late = newcomer();
  for (late.receive_fresh_generator(generatorProof, fresh); !(pseudonym_of(late) < pseudonyms.front());
       late.receive_fresh_generator(generatorProof, fresh))
    late = newcomer();
  entity.add_new_client(late);
  ASSERT_FALSE(entity.last_refusal());
  ASSERT_EQ(clients[0].get_encrypted_votes().size(), 3u) << "delivered before the registration";
  set_order();
  clients[0].make_votes(proof, row, std::vector<Scalar>(4), std::vector<bool>(4, false));
  EXPECT_EQ(stderr_of([&] { entity.receive_vote(proof, row, pseudonym_of(clients[0])); }), "");
  EXPECT_FALSE(entity.last_refusal());

  BGN keys = entity.get_servers()[0].get_bgn_details();
  for (const auto& server : entity.get_servers()) {
    const ServerState state = state_of(server);
    const auto stored = decrypt_row(keys, state.votes[server.binary_search(pseudonym_of(clients[0]))]);
    ASSERT_EQ(stored.size(), 4u);
    for (std::size_t b = 0; b < 3; ++b)
      EXPECT_EQ(stored[server.binary_search(pseudonym_of(clients[b]))], scalar(sent[position[b]])) << b;
    EXPECT_EQ(stored[server.binary_search(pseudonym_of(late))], Scalar());
  }
}

INSTANTIATE_TEST_SUITE_P(BothModes, LateRegistration,
                         testing::Values(ProofMode::placeholder, ProofMode::zero_knowledge),
                         [](const auto& info) {
                           return info.param == ProofMode::placeholder ? "placeholder" : "zero_knowledge";
                         });

// Zero-knowledge servers check the rows they receive together in one
// batch, and when it fails they find exactly the false rows: each is
// refused with its line by every server and its stored row kept, and the
// others are stored. A sender seen twice has its second row checked against
// what its first left, as one row after another would be.
TEST(ServerEntity, ABatchOfRowsRefusesExactlyItsFalseRows) {
  KavoriServerEntity entity(2, scalar(1), LocalVoteMatrixStore::factory(),
                            ProofSettings{ProofMode::zero_knowledge, 4});
  Refusals refusals;
  entity.set_refusal_reporter(&refusals);
  auto clients = register_clients(entity, 4);
  const ServerState before = state_of(entity.get_servers()[0]);
  std::vector<std::string> proofs(4);
  std::vector<std::unique_ptr<VoteRowStore>> rows;
  std::vector<Curvepoint> pseudonyms;
  for (std::size_t i = 0; i < 4; ++i) {
    clients[i].set_pseudonym_order(entity.pseudonym_order());
    rows.push_back(clients[i].new_vote_row());
    clients[i].make_votes(proofs[i], *rows[i], std::vector<Scalar>(4, scalar(i % 4)), std::vector<bool>(4, true));
    pseudonyms.push_back(pseudonym_of(clients[i]));
  }
  // Row 0's equations fail (a response's last byte), row 2's proof is cut
  // short, rows 1 and 3 hold.
  proofs[0][proofs[0].size() - 200] ^= 1;
  proofs[2].pop_back();
  std::vector<SentVoteRow> sent;
  for (std::size_t i = 0; i < 4; ++i) sent.push_back({proofs[i], *rows[i], pseudonyms[i]});
  // Row 1 once more: it held against the row stored before it, not against
  // itself.
  sent.push_back(sent[1]);
  EXPECT_EQ(entity.receive_votes(sent), (std::vector<bool>{false, true, false, true, false}));
  ASSERT_EQ(refusals.seen.size(), 6u);
  for (const Refusal& refusal : refusals.seen) {
    EXPECT_EQ(refusal.kind, RefusalKind::votes_proof);
    EXPECT_EQ(refusal.message, "Could not verify votes.");
  }
  for (const auto& server : entity.get_servers()) {
    const ServerState state = state_of(server);
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t at = server.binary_search(pseudonyms[i]);
      EXPECT_EQ(state.votes[at], i % 2 == 0 ? before.votes[at] : rows[i]->cells()) << "row " << i;
    }
  }
}

// A starting score other than the class-wide default: every participant
// registers with it, on the servers and at its client.
TEST(ServerEntity, RegistersEveryParticipantWithItsStartingScore) {
  KavoriServerEntity entity(2, scalar(7));
  auto clients = register_clients(entity, 2);
  BGN keys = entity.get_servers()[1].get_bgn_details();
  for (const auto& tally : state_of(entity.get_servers()[1]).tallies) EXPECT_EQ(keys.decrypt(tally), scalar(7));
  for (const auto& client : clients) EXPECT_EQ(client.get_score(), scalar(7));
  EXPECT_EQ(KavoriServer::defaultTally(), Scalar());
}

namespace {

// Records the phases announced, failing on a phase that begins inside
// another or ends without having begun, and sums the tally's cells.
class PhaseLog : public PhaseObserver {
 public:
  void phase_begin(Phase phase) override {
    EXPECT_FALSE(open) << phase_name(phase) << " begins inside " << phase_name(*open);
    open = phase;
    phases.push_back(phase);
  }
  void phase_end(Phase phase) override {
    EXPECT_EQ(open, phase);
    open.reset();
  }
  void tally_progress(std::size_t done) override { cells += done; }

  std::vector<Phase> phases;
  std::optional<Phase> open;
  std::atomic<std::size_t> cells{0};
};

}  // namespace

TEST(ServerEntity, AnnouncesEveryPhaseInTurnToItsObserver) {
  KavoriServerEntity entity(2);
  PhaseLog log;
  entity.set_phase_observer(&log);
  auto clients = register_clients(entity, 3);
  EXPECT_EQ(log.phases, std::vector<Phase>(3, Phase::registration));
  log.phases.clear();
  entity.epoch();
  EXPECT_EQ(log.phases, (std::vector<Phase>{Phase::tally, Phase::first_halves, Phase::update_exchanges,
                                            Phase::first_halves, Phase::update_exchanges, Phase::score_encryption,
                                            Phase::update_exchanges, Phase::second_halves, Phase::update_exchanges,
                                            Phase::second_halves, Phase::update_exchanges}));
  EXPECT_EQ(log.cells, 9u);
  log.phases.clear();
  for (auto& client : clients) entity.transmit_score(client);
  EXPECT_EQ(log.phases, std::vector<Phase>(3, Phase::score_delivery));
  EXPECT_FALSE(log.open);
}
