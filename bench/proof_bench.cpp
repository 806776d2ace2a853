// The proof engine: Schnorr and Chaum-Pedersen (DLEQ) proofs over G1, made
// and checked as the protocol does, from and to their bytes. Read against
// BM_fp_mul and BM_g1_scalarmult in the same run: a verification is about
// one two-term multi-scalar multiplication per equation, plus decompressing
// the commitments and hashing the statement.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kavori/proof/generators.hpp"
#include "kavori/proof/relations.hpp"
#include "kavori/proof/sigma.hpp"

using namespace kavori;

namespace {

constexpr const char* kind = "bench";

Transcript context() { return Transcript(kind).append_u64("epoch", 1); }

// A statement with its witness, the statement's points affine as they are
// when read from a message.
struct Statement {
  LinearRelation relation;
  std::vector<ScalarModN> witness;
};

Statement schnorr() {
  const ScalarModN x = ScalarModN::random();
  GroupElement y = GroupElement::generator(Group::g1) * x;
  y.make_affine();
  return {schnorr_relation(GroupElement::generator(Group::g1), y), {x}};
}

Statement dleq() {
  const ScalarModN x = ScalarModN::random();
  const GroupElement g = GroupElement::generator(Group::g1);
  const GroupElement f(*hash_to_g1("bench", 0).point());
  GroupElement y = g * x, p = f * x;
  y.make_affine();
  p.make_affine();
  return {dleq_relation(g, y, f, p), {x}};
}

std::string proof_bytes(const Statement& s) {
  ProofWriter out(kind);
  prove(s.relation, s.witness, context()).write(out);
  return std::move(out).take();
}

void proving(benchmark::State& state, const Statement& s) {
  for (auto _ : state) benchmark::DoNotOptimize(proof_bytes(s));
}

// Verifying a proof from its bytes (read_and_verify: the commitments are
// compared in compressed form, not decompressed).
void verifying(benchmark::State& state, const Statement& s) {
  const std::string bytes = proof_bytes(s);
  for (auto _ : state) {
    ProofReader in(bytes, kind);
    const bool ok = read_and_verify(in, s.relation, context()) && in.finish();
    if (!ok) state.SkipWithError("the proof did not verify");
    benchmark::DoNotOptimize(ok);
  }
}

void BM_schnorr_prove(benchmark::State& state) { proving(state, schnorr()); }
BENCHMARK(BM_schnorr_prove);

void BM_schnorr_verify(benchmark::State& state) { verifying(state, schnorr()); }
BENCHMARK(BM_schnorr_verify);

void BM_dleq_g1_prove(benchmark::State& state) { proving(state, dleq()); }
BENCHMARK(BM_dleq_g1_prove);

void BM_dleq_g1_verify(benchmark::State& state) { verifying(state, dleq()); }
BENCHMARK(BM_dleq_g1_verify);

}  // namespace
