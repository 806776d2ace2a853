// The statement proofs of the vote rows and of the tally, for N participants
// (V = 4 vote values) under a thread limit: proving one client's row,
// verifying it alone and the rows of all N clients as one batch, and
// verifying the tally proof, to be read against BM_protocol_tally with the
// same arguments.
// Items are cells (N per row, N^2 per batch and per tally). Compare with
// BM_fp_mul of the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/bgn/prepared_twist_bipoint.hpp"
#include "kavori/bgn/threads.hpp"
#include "kavori/proof/generators.hpp"
#include "kavori/proof/tally_proof.hpp"
#include "kavori/proof/vote_row_proof.hpp"

using namespace kavori;

namespace {

constexpr std::uint64_t voteValues = 4;

const BGN& key_pair() {
  static const BGN bgn;
  return bgn;
}

// Runs a benchmark body under a thread limit, then restores every core.
struct ThreadLimit {
  explicit ThreadLimit(std::size_t threads) { set_thread_limit(threads); }
  ~ThreadLimit() { set_thread_limit(available_cores()); }
};

std::vector<std::vector<int64_t>> arguments() { return {{80}, {1, static_cast<int64_t>(available_cores())}}; }

// N clients' rows of N cells, each with three new votes and the other cells
// kept, as the simulation's clients send them, with their proofs; built once
// per N.
struct Rows {
  VoteRowContext context;
  Curvepoint fresh_generator = hash_to_g1("bench/vote-row", 0);
  std::vector<Scalar> secrets;
  std::vector<Curvepoint> pseudonyms;
  std::vector<std::vector<CurveBipoint>> previous, cells;
  std::vector<std::vector<VoteCellOpening>> openings;
  std::vector<std::string> proofs;

  explicit Rows(std::size_t n) : secrets(n), pseudonyms(n), previous(n), cells(n), openings(n), proofs(n) {
    const BGNPublicKey& key = key_pair().get_public_key();
    for (std::size_t r = 0; r < n; ++r) {
      secrets[r] = ScalarModN::random().to_scalar();
      pseudonyms[r] = fresh_generator * secrets[r];
    }
    context = {1, n, pseudonym_order_digest(pseudonyms)};
    parallel_for(n, [&](std::size_t r) {
      VoteCellOpening given;
      openings[r].resize(n);
      for (std::size_t c = 0; c < n; ++c) {
        previous[r].push_back(encrypt_vote(key, (r + c) % voteValues, given));
        cells[r].push_back((c + r) % n < 3 ? encrypt_vote(key, c % voteValues, openings[r][c])
                                           : keep_vote(key, previous[r][c], openings[r][c]));
      }
      proofs[r] = prove_vote_row(statement(r), {secrets[r], openings[r]}, context);
    });
  }

  VoteRowStatement statement(std::size_t r) const {
    return {key_pair().get_public_key(), voteValues, fresh_generator, pseudonyms[r], cells[r], previous[r]};
  }
};

const Rows& rows(std::size_t n) {
  static std::map<std::size_t, std::unique_ptr<Rows>> built;
  auto& entry = built[n];
  if (!entry) entry = std::make_unique<Rows>(n);
  return *entry;
}

void BM_vote_row_prove(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Rows& r = rows(n);
  const ThreadLimit limit(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(prove_vote_row(r.statement(0), {r.secrets[0], r.openings[0]}, r.context));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_vote_row_prove)->ArgsProduct(arguments())->UseRealTime()->Unit(benchmark::kMillisecond);

// One row alone, as a server checks a row that arrives by itself; items are
// its N cells.
void BM_vote_row_verify(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Rows& r = rows(n);
  const ThreadLimit limit(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state)
    if (!verify_vote_row(r.statement(0), r.proofs[0], r.context)) state.SkipWithError("an honest row did not verify");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_vote_row_verify)->ArgsProduct(arguments())->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_vote_row_verify_batch(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const Rows& r = rows(n);
  const ThreadLimit limit(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    VoteRowBatchVerifier batch;
    for (std::size_t i = 0; i < n; ++i) batch.add(r.statement(i), r.proofs[i], r.context);
    if (!batch.verify()) state.SkipWithError("an honest batch did not verify");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n * n));
}
BENCHMARK(BM_vote_row_verify_batch)->ArgsProduct(arguments())->UseRealTime()->Unit(benchmark::kMillisecond);

// The tally of N participants (scores 1 ... 3, votes 0 ... 3), its plain
// column sums and their proof; built once per N.
struct Tally {
  std::vector<TwistBipoint> tallies;
  std::vector<std::vector<CurveBipoint>> votes;
  std::vector<Quadripoint> sums;
  std::vector<Scalar> scores;
  std::string proof;
  const TallyContext context{1, 0};

  explicit Tally(std::size_t n) : tallies(n), votes(n, std::vector<CurveBipoint>(n)), sums(n), scores(n) {
    const BGN& bgn = key_pair();
    std::vector<PreparedTwistBipoint> prepared(n);
    parallel_for(n, [&](std::size_t r) {
      bgn.encrypt(tallies[r], Scalar(mpz_class(1 + r % 3)));
      prepared[r] = PreparedTwistBipoint(tallies[r]);
      for (std::size_t c = 0; c < n; ++c) bgn.encrypt(votes[r][c], Scalar(mpz_class((r * 7 + c) % voteValues)));
    });
    BGNPrivateKey decryption = bgn.get_private_key();
    parallel_for(n, [&](std::size_t c) {
      std::vector<CurveBipoint> column(n);
      for (std::size_t r = 0; r < n; ++r) column[r] = votes[r][c];
      sums[c] = bgn.get_public_key().homomorphic_sum_of_products_no_rerandomize(column, prepared);
      scores[c] = decryption.decrypt(sums[c]);
    });
    proof = prove_tally(statement(), {decryption, sums}, context);
  }

  TallyStatement statement() const {
    return {key_pair().get_public_key(), tallies, VoteMatrixView::of_rows(votes), scores};
  }
};

void BM_tally_proof_verify(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  static std::map<std::size_t, std::unique_ptr<Tally>> built;
  auto& tally = built[n];
  if (!tally) tally = std::make_unique<Tally>(n);
  const ThreadLimit limit(static_cast<std::size_t>(state.range(1)));
  for (auto _ : state)
    if (!verify_tally(tally->statement(), tally->proof, tally->context))
      state.SkipWithError("an honest tally proof did not verify");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n * n));
}
BENCHMARK(BM_tally_proof_verify)->ArgsProduct(arguments())->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
