// The simulation driver: its generator and draws, one round, the score
// model it checks against.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/protocol/fixtures.hpp"
#include "kavori/simulation/simulation.hpp"

using namespace kavori;

using namespace kavori_test;

TEST(SimulationGenerator, IsTheMinimalStandardGeneratorSeededFromAnEmptySequence) {
  SimulationGenerator generator = make_simulation_generator();
  std::ostringstream state;
  state << generator;
  EXPECT_EQ(state.str(), "1748231264");
  EXPECT_EQ(generator(), 651595794u);
  EXPECT_EQ(generator(), 1351393705u);
  EXPECT_EQ(generator(), 1086949263u);
}

// The first client's draws of the first round: five votes, then the shuffle
// of three true and two false flags.
TEST(SimulationGenerator, DrawsVotesAndShufflesInAFixedWay) {
  SimulationGenerator generator = make_simulation_generator();
  std::vector<std::uint32_t> votes;
  for (int i = 0; i < 5; ++i) votes.push_back(draw_below(generator, voteValues));
  EXPECT_EQ(votes, (std::vector<std::uint32_t>{1, 0, 2, 2, 3}));
  std::vector<bool> flags = {true, true, true, false, false};
  shuffle(generator, flags);
  EXPECT_EQ(flags, (std::vector<bool>{false, true, true, false, true}));
}

TEST(SimulationGenerator, RejectsTheIncompleteLastBlockOfItsRange) {
  // From state 739806647 the next draw is 2147483646, the top of the range,
  // which would favour the low votes; the draw after it is 2147466840.
  SimulationGenerator generator(739806647u);
  EXPECT_EQ(draw_below(generator, voteValues), (2147466840u - 1) % 4);
}

TEST(Simulation, ARoundKeepsEveryScoreAtZeroAndEveryRowComplete) {
  KavoriServerEntity entity(1);
  std::vector<KavoriClient> clients = register_clients(entity, 3);
  SimulationGenerator generator = make_simulation_generator();
  BGN keys = entity.get_servers()[0].get_bgn_details();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(stderr_of([&] { epoch(generator, entity, clients, 2); }), "");
    const auto pseudonyms = state_of(entity.get_servers()[0]).pseudonyms;
    for (const auto& client : clients) {
      std::string proof;
      const Curvepoint pseudonym = client.get_short_term_public_key(proof);
      EXPECT_EQ(pseudonyms[entity.binary_search(pseudonym)], pseudonym);
      EXPECT_EQ(client.get_score(), Scalar());
      const auto row = decrypt_row(keys, client.get_encrypted_votes());
      ASSERT_EQ(row.size(), 3u);
      for (const auto& vote : row) EXPECT_LT(vote.value(), 4);
    }
  }
}

// Rounds from a starting score of 1, so that scores grow: every score the
// clients decrypt matches the model (run_round checks it), and every vote the
// servers store, decrypted, is the model's vote of that voter about the
// participant at that position.
TEST(Simulation, ScoresAndStoredVotesMatchThePlaintextModel) {
  for (std::size_t servers : {1u, 2u, 3u}) {
    SCOPED_TRACE(servers);
    SimulationSettings settings;
    settings.servers = servers;
    settings.clients = 4;
    settings.rounds = 2;
    settings.initialScore = 1;
    Simulation simulation(settings);
    simulation.register_clients();
    for (unsigned round = 0; round < settings.rounds; ++round) simulation.run_round(round);

    const auto& clients = simulation.get_clients();
    for (std::size_t i = 0; i < clients.size(); ++i)
      EXPECT_EQ(clients[i].get_score().value(), simulation.get_model().get_scores()[i]);
    EXPECT_GT(simulation.get_model().get_scores()[0], 1);
    KavoriServer server = simulation.get_entity().get_servers().back();
    BGN keys = server.get_bgn_details();
    std::vector<std::size_t> position;
    for (const auto& client : clients) {
      std::string proof;
      position.push_back(server.binary_search(client.get_short_term_public_key(proof)));
    }
    const auto matrix = state_of(server).votes;
    for (std::size_t voter = 0; voter < clients.size(); ++voter)
      for (std::size_t about = 0; about < clients.size(); ++about)
        EXPECT_EQ(keys.decrypt(matrix[position[voter]][position[about]]),
                  scalar(simulation.get_model().get_vote(voter, about)))
            << voter << " about " << about;
  }
}

TEST(Simulation, ASeedFixesEveryScore) {
  SimulationSettings settings;
  settings.initialScore = 1;
  settings.seed = 12345;
  std::vector<std::vector<Scalar>> scores;
  for (int run = 0; run < 2; ++run) {
    Simulation simulation(settings);
    simulation.register_clients();
    simulation.run_round(0);
    scores.emplace_back();
    for (const auto& client : simulation.get_clients()) scores.back().push_back(client.get_score());
  }
  EXPECT_EQ(scores[0], scores[1]);
}

// The run's reporter hears every party: the servers by position, client i
// as client i (copies of the run's parties refuse as they would).
TEST(Simulation, EveryPartyReportsToTheRunsReporter) {
  Refusals log;
  SimulationSettings settings;
  settings.clients = 3;
  Simulation simulation(settings);
  simulation.set_refusal_reporter(&log);
  simulation.register_clients();
  EXPECT_TRUE(log.seen.empty());

  KavoriClient client = simulation.get_clients()[2];
  KavoriServerEntity entity = simulation.get_entity();
  EXPECT_EQ(stderr_of([&] {
              client.receive_fresh_generator("", Curvepoint());
              entity.receive_vote("", std::vector<CurveBipoint>(), Curvepoint());
            }),
            "");
  ASSERT_EQ(log.seen.size(), 3u);
  EXPECT_EQ(log.seen[0].party, (Party{PartyRole::client, 2}));
  EXPECT_EQ(log.seen[1].party, (Party{PartyRole::server, 0}));
  EXPECT_EQ(log.seen[2].party, (Party{PartyRole::server, 1}));
}

// A model that expects another score makes the round fail, naming the first
// client whose decrypted score differs.
TEST(Simulation, TheCheckCatchesAWrongScore) {
  SimulationSettings settings;
  settings.initialScore = 1;
  Simulation simulation(settings);
  simulation.register_clients();
  simulation.get_model().set_score(2, 1000);
  try {
    simulation.run_round(0);
    FAIL() << "no check failure";
  } catch (const ScoreCheckError& e) {
    const auto& clients = simulation.get_clients();
    std::size_t i = 0;
    while (clients[i].get_score().value() == simulation.get_model().get_scores()[i]) ++i;
    EXPECT_EQ(std::string(e.what()), "score check failed: round 0, client " + std::to_string(i) + ": decrypted " +
                                         clients[i].get_score().value().get_str() + ", expected " +
                                         simulation.get_model().get_scores()[i].get_str());
  }
}

// A tally beyond the limit that the model did not foresee (here: a model
// that expects every score to stay 0) is a check failure too.
TEST(Simulation, AnUnforeseenDecryptionFailureIsACheckFailure) {
  SimulationSettings settings;
  settings.clients = 3;
  settings.initialScore = 1;
  settings.scoreLimit = 2;
  Simulation simulation(settings);
  simulation.register_clients();
  for (std::size_t i = 0; i < settings.clients; ++i) simulation.get_model().set_score(i, 0);
  try {
    simulation.run_round(0);
    FAIL() << "no check failure";
  } catch (const ScoreCheckError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("score check failed: round 0: ", 0), 0u) << e.what();
  }
}

TEST(Simulation, StopsBeforeAnEpochThatWouldPassTheLimit) {
  SimulationSettings settings;
  settings.initialScore = 1;
  settings.scoreLimit = 2;
  Simulation simulation(settings);
  simulation.register_clients();
  EXPECT_THROW(simulation.run_round(0), ScoreLimitError);
  for (const auto& client : simulation.get_clients()) EXPECT_EQ(client.get_score(), scalar(1));
}
