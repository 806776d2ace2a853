// The protocol at the simulation's size, two servers and five clients: one
// registration, one vote row, one full epoch and the whole simulation; the
// tally of N participants and the loops around it on one thread and on all;
// one round of 80 clients on one thread and on all, and with zero-knowledge
// proofs on one. Compare with BM_fp_mul of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kavori/bgn/threads.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/simulation/simulation.hpp"

using namespace kavori;

namespace {

struct Registered {
  KavoriServerEntity entity;
  std::vector<KavoriClient> clients;

  explicit Registered(std::size_t count, ProofMode proofs = ProofMode::placeholder)
      : entity(simulationServers, KavoriServer::defaultTally(), LocalVoteMatrixStore::factory(), ProofSettings{proofs}) {
    for (std::size_t i = 0; i < count; ++i)
      clients.emplace_back(entity.get_bgn_public_key(), entity.get_blinding_generator(), LocalVoteRowStore::factory(),
                           entity.get_proof_settings());
    // All at once, as the simulation registers them: every client's row
    // then covers everyone (a row delivered before later registrations
    // lacks their cells, which a zero-knowledge row cannot prove it kept).
    entity.add_new_clients(clients);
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

const std::size_t hardwareThreads = kavori::available_cores();

// Runs a benchmark body under a thread limit, then restores every hardware
// thread.
struct ThreadLimit {
  explicit ThreadLimit(std::size_t threads) { kavori::set_thread_limit(threads); }
  ~ThreadLimit() { kavori::set_thread_limit(hardwareThreads); }
};

// Starting score of the participant at position i: 1, 2, 3, 1, ...
Scalar starting_score(std::size_t i) { return Scalar(mpz_class(1 + i % 3)); }

// One server with n participants, previous scores 1 ... 3 and votes 0 ... 3
// drawn from the simulation's generator, installed through import_updates;
// one tally has warmed its decryption table. Built once per n.
KavoriServer& tally_server(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<KavoriServer>> servers;
  auto& server = servers[n];
  if (server) return *server;
  server = std::make_unique<KavoriServer>();
  const BGN& bgn = server->get_bgn_details();
  std::vector<Curvepoint> pseudonyms;
  for (std::size_t i = 0; i < n; ++i) pseudonyms.push_back(KavoriServer::elGamalGenerator() * ScalarModN::random_nonzero().to_scalar());
  std::sort(pseudonyms.begin(), pseudonyms.end());
  SimulationGenerator generator = make_simulation_generator();
  std::vector<Scalar> plainVotes;
  for (std::size_t k = 0; k < n * n; ++k) plainVotes.emplace_back(mpz_class(draw_below(generator, voteValues)));
  std::vector<TwistBipoint> tallies(n);
  KavoriServer::VoteMatrix votes(n, std::vector<CurveBipoint>(n));
  kavori::parallel_for(n, [&](std::size_t i) { bgn.encrypt(tallies[i], starting_score(i)); });
  kavori::parallel_for(n * n, [&](std::size_t k) { bgn.encrypt(votes[k / n][k % n], plainVotes[k]); });
  server->import_updates("PROOF", tallies, pseudonyms, votes);
  std::string proof;
  server->tally_scores(proof);
  return *server;
}

// Arguments: the participant count N and the thread limit. Items are tally
// cells (one vote times one score), N^2 per tally.
void BM_protocol_tally(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  KavoriServer& server = tally_server(n);
  const ThreadLimit limit(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    std::string proof;
    benchmark::DoNotOptimize(server.tally_scores(proof));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n * n));
}
BENCHMARK(BM_protocol_tally)
    ->ArgsProduct({{5, 20, 80}, {1, static_cast<int64_t>(hardwareThreads)}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The loops around the tally, each on one thread and on all, for N
// participants (a copy of the tally's server): the re-randomisation of the
// vote matrix (N^2 cells), both epoch halves (2N + 2 point multiplications, two
// re-sorts, 2N^2 re-randomisations), a registration (2N + 1 new cells) and
// one client's row (3 new votes, N - 3 kept).
std::vector<std::vector<int64_t>> threadsArguments() {
  return {{80}, {1, static_cast<int64_t>(hardwareThreads)}};
}

void BM_protocol_rerandomize_votes(benchmark::State& state) {
  KavoriServer server = tally_server(static_cast<std::size_t>(state.range(0)));
  const ThreadLimit limit(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) server.rerandomize_vote_matrix();
}
BENCHMARK(BM_protocol_rerandomize_votes)->ArgsProduct(threadsArguments())->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_protocol_epoch_halves(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  KavoriServer server = tally_server(n);
  std::vector<EGCiphertext> start(n);
  for (auto& score : start) score = {KavoriServer::elGamalGenerator() * ScalarModN::random_nonzero().to_scalar(), Curvepoint()};
  const ThreadLimit limit(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    std::string proof;
    Curvepoint generator = KavoriServer::elGamalGenerator();
    std::vector<Scalar> scores(n);
    std::vector<EGCiphertext> encryptedScores = start;
    server.epoch_part_one(proof, generator, scores);
    server.epoch_part_two(proof, encryptedScores);
  }
}
BENCHMARK(BM_protocol_epoch_halves)->ArgsProduct(threadsArguments())->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_protocol_register_at(benchmark::State& state) {
  const KavoriServer& full = tally_server(static_cast<std::size_t>(state.range(0)));
  const ThreadLimit limit(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    KavoriServer server = full;
    const Curvepoint pseudonym = KavoriServer::elGamalGenerator() * ScalarModN::random_nonzero().to_scalar();
    state.ResumeTiming();
    std::string proof;
    server.add_new_client("PROOF", proof, pseudonym);
  }
}
BENCHMARK(BM_protocol_register_at)->ArgsProduct(threadsArguments())->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_protocol_make_votes(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const KavoriServer& server = tally_server(n);
  KavoriClient client(server.get_bgn_public_key(), server.get_blinding_generator());
  std::vector<TwistBipoint> tallies;
  std::vector<Curvepoint> pseudonyms;
  KavoriServer::VoteMatrix votes;
  server.export_updates(tallies, pseudonyms, votes);
  client.receive_encrypted_votes("PROOF", votes[0], false);
  const std::vector<Scalar> plain(n, Scalar(mpz_class(2)));
  std::vector<bool> replace(n, false);
  std::fill(replace.begin(), replace.begin() + 3, true);
  const ThreadLimit limit(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    std::string proof;
    std::vector<CurveBipoint> row;
    client.make_votes(proof, row, plain, replace);
    benchmark::DoNotOptimize(row);
  }
}
BENCHMARK(BM_protocol_make_votes)->ArgsProduct(threadsArguments())->UseRealTime()->Unit(benchmark::kMillisecond);

// The entity's epoch: tally, both halves on both servers, score encryption.
void BM_protocol_epoch(benchmark::State& state) {
  Registered five(simulationClients);
  for (auto _ : state) five.entity.epoch();
}
BENCHMARK(BM_protocol_epoch)->Unit(benchmark::kMillisecond);

// An entity of two servers and N registered clients whose previous scores
// are 1 ... 3 (installed on both servers). Built once per N and proof mode.
const Registered& round_start(std::size_t n, ProofMode proofs = ProofMode::placeholder) {
  static std::map<std::pair<std::size_t, ProofMode>, std::unique_ptr<Registered>> entities;
  auto& entity = entities[{n, proofs}];
  if (entity) return *entity;
  entity = std::make_unique<Registered>(n, proofs);
  KavoriServer& first = entity->entity.get_servers()[0];
  std::vector<TwistBipoint> tallies;
  std::vector<Curvepoint> pseudonyms;
  KavoriServer::VoteMatrix votes;
  first.export_updates(tallies, pseudonyms, votes);
  for (std::size_t i = 0; i < n; ++i) first.get_bgn_details().encrypt(tallies[i], starting_score(i));
  for (auto& server : entity->entity.get_servers()) server.restore_state(tallies, pseudonyms, votes);
  return *entity;
}

// One round of N clients under a thread limit T: every client's vote row
// (three new votes), the epoch, and every client's score delivery, on a
// fresh copy of the start; with placeholder proofs, and with the
// zero-knowledge proofs (made and checked by every party).
void protocol_round(benchmark::State& state, ProofMode proofs) {
  const Registered& start = round_start(static_cast<std::size_t>(state.range(0)), proofs);
  const ThreadLimit limit(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    Registered round = start;
    SimulationGenerator generator = make_simulation_generator();
    state.ResumeTiming();
    epoch(generator, round.entity, round.clients, simulationNewVotes);
  }
}
void BM_protocol_round(benchmark::State& state) { protocol_round(state, ProofMode::placeholder); }
void BM_protocol_round_zk(benchmark::State& state) { protocol_round(state, ProofMode::zero_knowledge); }
BENCHMARK(BM_protocol_round)->ArgsProduct(threadsArguments())->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_protocol_round_zk)->Args({80, 1})->UseRealTime()->Unit(benchmark::kMillisecond);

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
