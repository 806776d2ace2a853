// The simulation driver: its generator and draws, one round, and the built
// program itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/protocol/fixtures.hpp"
#include "simulation.hpp"

using namespace kavori_test;

namespace {

// Reads the file byte for byte, so stray characters and line ends count in the comparisons. A file
// that cannot be opened gives an empty string.
std::string contents(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Each draw multiplies the state by 16807 modulo 2147483647 and returns the new state: 1748231264
// gives 651595794. Pinning the state before the draws separates a change in the seeding from a
// change in the step.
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
  // A vote is the draw less 1, modulo 4: 651595794 gives 1, 1351393705 gives 0 and 1086949263
  // gives 2.
  for (int i = 0; i < 5; ++i) votes.push_back(draw_below(generator, voteValues));
  EXPECT_EQ(votes, (std::vector<std::uint32_t>{1, 0, 2, 2, 3}));
  std::vector<bool> flags = {true, true, true, false, false};
  // The shuffle goes on from the state that the five votes left, so the order of these calls is
  // part of what is pinned.
  shuffle(generator, flags);
  EXPECT_EQ(flags, (std::vector<bool>{false, true, true, false, true}));
}

TEST(SimulationGenerator, RejectsTheIncompleteLastBlockOfItsRange) {
  // From state 739806647 the next draw is 2147483646, the top of the range,
  // which would favour the low votes; the draw after it is 2147466840.
  SimulationGenerator generator(739806647u);
  // Less 1, the draws run from 0 to 2147483645, which is two values more than a multiple of four,
  // so those last two are drawn again. Keeping 2147483645 would give vote 1, while the next draw
  // gives 3.
  EXPECT_EQ(draw_below(generator, voteValues), (2147466840u - 1) % 4);
}

TEST(Simulation, ARoundKeepsEveryScoreAtZeroAndEveryRowComplete) {
  KavoriServerEntity entity(1);
  std::vector<KavoriClient> clients;
  for (int i = 0; i < 3; ++i) {
    clients.emplace_back(entity.get_bgn_public_key(), entity.get_blinding_generator());
    entity.add_new_client(clients.back());
  }
  SimulationGenerator generator = make_simulation_generator();
  BGN keys = entity.get_servers()[0].get_bgn_details();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(stderr_of([&] { epoch(generator, entity, clients, 2); }), "");
    // Taken after the round, to be compared with the keys the clients hold at that point.
    const auto pseudonyms = state_of(entity.get_servers()[0]).pseudonyms;
    for (const auto& client : clients) {
      std::string proof;
      const Curvepoint pseudonym = client.get_short_term_public_key(proof);
      EXPECT_EQ(pseudonyms[entity.binary_search(pseudonym)], pseudonym);
      EXPECT_EQ(client.get_score(), Scalar());
      const auto row = decrypt_row(keys, client.get_encrypted_votes());
      // One cell per client. The check is fatal because the loop below would pass on an empty row.
      ASSERT_EQ(row.size(), 3u);
      for (const auto& vote : row) EXPECT_LT(vote.value(), 4);
    }
  }
}

TEST(Simulation, TheProgramPrintsThreeRoundsAndNothingElse) {
  const std::string out = testing::TempDir() + "kavori_stdout.txt";
  const std::string err = testing::TempDir() + "kavori_stderr.txt";
  // The quotes keep paths with spaces whole, and input from /dev/null makes a read end at once
  // instead of waiting for a terminal.
  const int status = std::system((std::string("'") + KAVORI_BINARY + "' >'" + out + "' 2>'" + err + "' </dev/null").c_str());
  // WEXITSTATUS has a meaning only after a normal exit, so this must hold first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(contents(out), "Round 0 commencing.\nRound 1 commencing.\nRound 2 commencing.\n");
  EXPECT_EQ(contents(err), "");
}
