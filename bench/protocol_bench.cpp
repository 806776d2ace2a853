// The protocol at the simulation's size, two servers and five clients: one
// registration, one vote row, one tally, one full epoch and the whole
// simulation. Compare with BM_fp_mul of the same run.
#include <benchmark/benchmark.h>

#include <ostream>
#include <string>
#include <vector>

#include "simulation.hpp"

namespace {

struct Registered {
  KavoriServerEntity entity{simulationServers};
  std::vector<KavoriClient> clients;

  explicit Registered(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      clients.emplace_back(entity.get_bgn_public_key(), entity.get_blinding_generator());
      entity.add_new_client(clients.back());
    }
  }
};

// The fifth registration, on an entity that holds four participants.
void BM_protocol_registration(benchmark::State& state) {
  const Registered four(simulationClients - 1);
  for (auto _ : state) {
    state.PauseTiming();
    KavoriServerEntity entity = four.entity;
    KavoriClient client(entity.get_bgn_public_key(), entity.get_blinding_generator());
    state.ResumeTiming();
    entity.add_new_client(client);
    benchmark::DoNotOptimize(client);
  }
}
BENCHMARK(BM_protocol_registration)->Unit(benchmark::kMillisecond);

// One client's row: three new votes, two re-randomised, to both servers.
void BM_protocol_vote_row(benchmark::State& state) {
  Registered five(simulationClients);
  SimulationGenerator generator = make_simulation_generator();
  const std::vector<Scalar> votes(simulationClients, Scalar(mpz_class(2)));
  std::vector<bool> replace = {true, true, true, false, false};
  for (auto _ : state) {
    shuffle(generator, replace);
    std::string votesProof, keyProof;
    std::vector<CurveBipoint> row;
    five.clients[0].make_votes(votesProof, row, votes, replace);
    five.entity.receive_vote(votesProof, row, five.clients[0].get_short_term_public_key(keyProof));
  }
}
BENCHMARK(BM_protocol_vote_row)->Unit(benchmark::kMillisecond);

void BM_protocol_tally(benchmark::State& state) {
  Registered five(simulationClients);
  for (auto _ : state) {
    std::string proof;
    benchmark::DoNotOptimize(five.entity.tally_scores(proof));
  }
}
BENCHMARK(BM_protocol_tally)->Unit(benchmark::kMillisecond);

// The entity's epoch: tally, both halves on both servers, score encryption.
void BM_protocol_epoch(benchmark::State& state) {
  Registered five(simulationClients);
  for (auto _ : state) five.entity.epoch();
}
BENCHMARK(BM_protocol_epoch)->Unit(benchmark::kMillisecond);

// The default run of kavori, its score checks included.
void BM_protocol_simulation(benchmark::State& state) {
  for (auto _ : state) {
    Simulation simulation{SimulationSettings{}};
    simulation.register_clients();
    for (unsigned round = 0; round < simulationRounds; ++round) simulation.run_round(round);
  }
}
BENCHMARK(BM_protocol_simulation)->Unit(benchmark::kMillisecond);

}  // namespace
