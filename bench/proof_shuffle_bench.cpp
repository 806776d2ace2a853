// The proof of an epoch half (kavori/proof/epoch_half_proof.hpp), the second
// half's (the larger statement: the ElGamal list beside pseudonyms,
// tallies and the matrix), for N participants: proving from the lists and
// the witness, and verifying, on one thread (BM_epoch_half_prove/N,
// BM_epoch_half_verify/N) and on every core (..._all/N). Making the lists
// themselves (the half's re-randomisations) is not timed. A server that
// checks a second half also digests the state it imports into the final
// state's tree (kavori/proof/state_inclusion.hpp), timed on its own as
// BM_final_state_tree/N, on one thread. Compare with BM_fp_mul of the same
// run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "kavori/bgn/threads.hpp"
#include "tests/proof/epoch_half_instance.hpp"

using namespace kavori;

namespace {

// One honest second half per N and its proof, made once.
struct Prepared {
  epoch_half_instance::Instance instance;
  std::string proof;
};
const Prepared& prepared(std::size_t n) {
  static std::map<std::size_t, Prepared> halves;
  auto found = halves.find(n);
  if (found == halves.end()) {
    Prepared p{epoch_half_instance::make(n, EpochHalf::second), {}};
    p.proof = p.instance.prove();
    found = halves.emplace(n, std::move(p)).first;
  }
  return found->second;
}

struct ThreadLimit {
  explicit ThreadLimit(std::size_t threads) { set_thread_limit(threads); }
  ~ThreadLimit() { set_thread_limit(available_cores()); }
};

void prove(benchmark::State& state, std::size_t threads) {
  const Prepared& p = prepared(static_cast<std::size_t>(state.range(0)));
  const ThreadLimit limit(threads);
  for (auto _ : state) benchmark::DoNotOptimize(p.instance.prove());
  state.counters["bytes"] = static_cast<double>(p.proof.size());
}

void verify(benchmark::State& state, std::size_t threads) {
  const Prepared& p = prepared(static_cast<std::size_t>(state.range(0)));
  const ThreadLimit limit(threads);
  for (auto _ : state)
    if (!p.instance.verifies(p.proof)) state.SkipWithError("an honest proof did not verify");
}

void BM_final_state_tree(benchmark::State& state) {
  const Prepared& p = prepared(static_cast<std::size_t>(state.range(0)));
  const ThreadLimit limit(1);
  for (auto _ : state) benchmark::DoNotOptimize(final_state_tree(p.instance.out).root());
}

void BM_epoch_half_prove(benchmark::State& state) { prove(state, 1); }
void BM_epoch_half_verify(benchmark::State& state) { verify(state, 1); }
void BM_epoch_half_prove_all(benchmark::State& state) { prove(state, available_cores()); }
void BM_epoch_half_verify_all(benchmark::State& state) { verify(state, available_cores()); }

BENCHMARK(BM_epoch_half_prove)->Arg(5)->Arg(20)->Arg(80)->Arg(320)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_epoch_half_verify)->Arg(5)->Arg(20)->Arg(80)->Arg(320)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_final_state_tree)->Arg(5)->Arg(20)->Arg(80)->Arg(320)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_epoch_half_prove_all)->Arg(80)->Arg(320)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_epoch_half_verify_all)->Arg(80)->Arg(320)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
