// The driver's rounds against an independent replay of its draws: the same
// minimal-standard generator drawn in the documented order (for each client
// in list order, one vote in 0 ... 3 about each client, then the shuffle of
// three true flags among them) gives, in plain integers, every vote the
// servers must store. The replay also pins the generator's final state, and
// every round must move every client to a new pseudonym (an epoch ran) and
// deliver it the row the servers store.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/protocol/fixtures.hpp"
#include "kavori/simulation/simulation.hpp"

using namespace kavori;

using namespace kavori_test;

namespace {

// votes[r][c]: client r's vote about client c (list order), 0 until r
// replaces it.
struct ReplayedVotes {
  explicit ReplayedVotes(std::size_t clients) : votes(clients, std::vector<std::uint32_t>(clients, 0)) {}

  void round(SimulationGenerator& generator, std::size_t newVotes) {
    for (auto& row : votes) {
      std::vector<std::uint32_t> drawn;
      std::vector<bool> replace;
      for (std::size_t j = 0; j < row.size(); ++j) {
        drawn.push_back(draw_below(generator, voteValues));
        replace.push_back(j < newVotes);
      }
      shuffle(generator, replace);
      for (std::size_t j = 0; j < row.size(); ++j)
        if (replace[j]) row[j] = drawn[j];
    }
  }

  std::vector<std::vector<std::uint32_t>> votes;
};

// Runs `rounds` rounds through run_round(k) and checks each against the
// replay.
void expect_rounds_match_the_replay(const KavoriServerEntity& entity, const std::vector<KavoriClient>& clients,
                                    const SimulationGenerator& generator, unsigned rounds,
                                    const std::function<void(unsigned)>& run_round) {
  SimulationGenerator replay = make_simulation_generator();
  ReplayedVotes expected(clients.size());
  BGN keys = entity.get_servers()[0].get_bgn_details();
  for (unsigned round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    std::vector<Curvepoint> before;
    for (const auto& client : clients) before.push_back(pseudonym_of(client));
    run_round(round);
    expected.round(replay, simulationNewVotes);
    EXPECT_EQ(generator, replay);
    for (const auto& server : entity.get_servers()) {
      const auto matrix = state_of(server).votes;
      std::vector<std::size_t> position;
      for (const auto& client : clients) position.push_back(server.binary_search(pseudonym_of(client)));
      for (std::size_t r = 0; r < clients.size(); ++r) {
        EXPECT_NE(pseudonym_of(clients[r]), before[r]) << r;
        const auto delivered = decrypt_row(keys, clients[r].get_encrypted_votes());
        ASSERT_EQ(delivered.size(), clients.size());
        for (std::size_t c = 0; c < clients.size(); ++c) {
          EXPECT_EQ(keys.decrypt(matrix[position[r]][position[c]]), scalar(expected.votes[r][c]))
              << r << " about " << c;
          EXPECT_EQ(delivered[position[c]], scalar(expected.votes[r][c])) << r << " about " << c;
        }
      }
    }
  }
}

}  // namespace

TEST(RoundReplay, TheProgramsRoundsStoreTheReplayedVotes) {
  Simulation simulation{SimulationSettings()};
  simulation.register_clients();
  expect_rounds_match_the_replay(simulation.get_entity(), simulation.get_clients(), simulation.get_generator(), 2,
                                 [&](unsigned round) { simulation.run_round(round); });
}

TEST(RoundReplay, TheRoundFunctionStoresTheReplayedVotes) {
  KavoriServerEntity entity(simulationServers);
  std::vector<KavoriClient> clients = register_clients(entity, simulationClients);
  SimulationGenerator generator = make_simulation_generator();
  expect_rounds_match_the_replay(entity, clients, generator, 2,
                                 [&](unsigned) { epoch(generator, entity, clients, simulationNewVotes); });
}
