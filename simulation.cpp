/*
 * Plays voting rounds between clients and a server entity. One generator is passed by reference
 * through the vote draws and the flag shuffles, so each draw shifts those after it and reordering
 * calls changes the run. Clients are registered first; each round then collects their rows, runs
 * the servers and delivers the scores.
 */
#include "simulation.hpp"

#include <string>

SimulationGenerator make_simulation_generator() {
  std::seed_seq empty;
  return SimulationGenerator(empty);
}

std::uint32_t draw_below(SimulationGenerator& generator, std::uint32_t bound) {
  constexpr std::uint32_t range = SimulationGenerator::max() - SimulationGenerator::min() + 1;
  // With bound 4, the 2147483646 possible draws leave a remainder of 2, so 2147483644 and
  // 2147483645 are drawn again.
  const std::uint32_t accepted = range - range % bound;
  std::uint32_t draw;
  do {
    draw = static_cast<std::uint32_t>(generator() - SimulationGenerator::min());
  } while (draw >= accepted);
  return draw % bound;
}

void shuffle(SimulationGenerator& generator, std::vector<bool>& flags) {
  for (std::size_t i = flags.size(); i-- > 1;)
    std::vector<bool>::swap(flags[i], flags[draw_below(generator, static_cast<std::uint32_t>(i + 1))]);
}

void epoch(SimulationGenerator& generator, KavoriServerEntity& entity, std::vector<KavoriClient>& clients,
           std::size_t newVotes) {
  for (auto& client : clients) {
    std::vector<Scalar> votes;
    std::vector<bool> replace;
    for (std::size_t j = 0; j < clients.size(); ++j) {
      // A value is drawn even where the flag ends up false, so newVotes doesn't shift the
      // sequence.
      votes.emplace_back(mpz_class(draw_below(generator, voteValues)));
      replace.push_back(j < newVotes);
    }
    shuffle(generator, replace);
    std::string votesProof, keyProof;
    std::vector<CurveBipoint> row;
    client.make_votes(votesProof, row, votes, replace);
    const Curvepoint pseudonym = client.get_short_term_public_key(keyProof);
    entity.receive_vote(votesProof, row, pseudonym);
  }
  entity.epoch();
  for (auto& client : clients) entity.transmit_score(client);
}

void run_simulation(std::ostream& progress) {
  KavoriServerEntity entity(simulationServers);
  const BGNPublicKey bgnKey = entity.get_bgn_public_key();
  const Curvepoint blindingGenerator = entity.get_blinding_generator();
  std::vector<KavoriClient> clients;
  for (std::size_t i = 0; i < simulationClients; ++i) {
    KavoriClient client(bgnKey, blindingGenerator);
    entity.add_new_client(client);
    // The copy is made after registration, so it includes what that call changed in the client.
    clients.push_back(client);
  }
  SimulationGenerator generator = make_simulation_generator();
  for (unsigned round = 0; round < simulationRounds; ++round) {
    progress << "Round " << round << " commencing." << std::endl;
    epoch(generator, entity, clients, simulationNewVotes);
  }
}
