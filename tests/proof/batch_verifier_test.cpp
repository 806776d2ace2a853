// Batch verification: it accepts exactly the batches whose every proof
// verifies alone, under random corruptions, and its weights are independent
// per equation (errors that cancel under equal weights are caught).
#include "kavori/proof/batch_verifier.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "proof/detail/sigma_equations.hpp"
#include "tests/kit/fp_reference.hpp"
#include "tests/proof/instances.hpp"

namespace {

Transcript context(std::uint64_t position) { return Transcript("batch-test").append_u64("position", position); }

// One proof of the batch, kept so that it can be corrupted and checked
// alone.
struct Entry {
  std::vector<LinearRelation> relations;  // one, or the branches of an OR proof
  LinearProof linear;
  OrProof disjunction;
  bool is_or;
  std::uint64_t position;

  bool verifies() const {
    return is_or ? verify_or(relations, disjunction, context(position)) : verify(relations[0], linear, context(position));
  }
  void add_to(BatchVerifier& batch) const {
    if (is_or)
      batch.add(relations, disjunction, context(position));
    else
      batch.add(relations[0], linear, context(position));
  }
};

std::vector<Entry> honest_entries() {
  std::vector<Entry> entries;
  std::uint64_t position = 0;
  for (const auto& instance : proof_instances::instances()) {
    entries.push_back({{instance.relation}, prove(instance.relation, instance.witness, context(position)), {}, false,
                       position});
    ++position;
  }
  for (std::size_t known : {0, 3, 4}) {
    auto cell = proof_instances::vote_branches(4, known);
    entries.push_back({cell.relations, {}, prove_or(cell.relations, known, cell.witness, context(position)), true,
                       position});
    ++position;
  }
  return entries;
}

// One of five faults, chosen by `kind`.
void corrupt(Entry& e, int kind) {
  LinearProof& proof = e.is_or ? e.disjunction.branches[kind % e.disjunction.branches.size()] : e.linear;
  switch (kind % 5) {
    case 0:
      proof.responses[0] += ScalarModN(1);
      break;
    case 1:
      proof.commitments[0] = proof.commitments[0] + GroupElement::generator(proof.commitments[0].group());
      break;
    case 2:
      ++e.position;  // replayed under another context
      break;
    case 3:
      if (e.is_or)
        e.disjunction.challenges[0] += ScalarModN(1);
      else
        proof.responses.push_back(ScalarModN(1));  // a shape that does not fit
      break;
    default:
      proof.commitments.pop_back();
  }
}

TEST(BatchVerifier, AcceptsExactlyWhenEveryProofVerifies) {
  const std::vector<Entry> honest = honest_entries();
  BatchVerifier all;
  for (const Entry& e : honest) {
    ASSERT_TRUE(e.verifies());
    e.add_to(all);
  }
  EXPECT_EQ(all.size(), honest.size());
  EXPECT_TRUE(all.verify());
  EXPECT_TRUE(BatchVerifier().verify());

  // Each proof corrupted alone, by each fault.
  for (std::size_t i = 0; i < honest.size(); ++i)
    for (int kind = 0; kind < 5; ++kind) {
      std::vector<Entry> entries = honest;
      corrupt(entries[i], kind);
      EXPECT_FALSE(entries[i].verifies()) << "proof " << i << " fault " << kind;
      BatchVerifier batch;
      for (const Entry& e : entries) e.add_to(batch);
      EXPECT_FALSE(batch.verify()) << "proof " << i << " fault " << kind;
    }
  // Random corruptions of none, one or two proofs.
  std::mt19937_64 random(fp_reference::random_below(mpz_class(1) << 62).get_ui());
  for (int trial = 0; trial < 12; ++trial) {
    std::vector<Entry> entries = honest;
    const int faults = trial % 3;  // 0, 1 or 2 corrupted proofs
    for (int f = 0; f < faults; ++f) corrupt(entries[random() % entries.size()], static_cast<int>(random() % 1000));
    bool every = true;
    BatchVerifier batch;
    for (const Entry& e : entries) {
      every = every && e.verifies();
      e.add_to(batch);
    }
    EXPECT_EQ(every, faults == 0) << "trial " << trial;
    EXPECT_EQ(batch.verify(), every) << "trial " << trial;
  }
}

// Commitments T1 = r g + P and T2 = r F - P fixed before the challenge: each
// equation of the DLEQ misses by P, in opposite directions, so equal
// weights (or none) would let the proof through.
TEST(BatchVerifier, WeighsEveryEquationOnItsOwn) {
  const GroupElement g = GroupElement::generator(Group::g1);
  const GroupElement f(*hash_to_g1("batch", 0).point());
  const GroupElement error = g * ScalarModN(11);
  const ScalarModN x = ScalarModN::random(), r = ScalarModN::random();
  const LinearRelation relation = dleq_relation(g, g * x, f, f * x);
  LinearProof proof;
  proof.commitments = {g * r + error, f * r - error};
  Transcript t = context(0);
  const ScalarModN c = detail::linear_challenge(relation, proof.commitments, t);
  proof.responses = {r + c * x};
  EXPECT_FALSE(verify(relation, proof, context(0)));
  BatchVerifier batch;
  batch.add(relation, proof, context(0));
  EXPECT_FALSE(batch.verify());

  // Across two Schnorr proofs with a shared base, likewise.
  const LinearRelation schnorr = schnorr_relation(g, g * x);
  BatchVerifier pair;
  for (int sign : {1, -1}) {
    LinearProof p;
    p.commitments = {g * r + (sign > 0 ? error : -error)};
    Transcript ts = context(sign > 0 ? 1 : 2);
    const ScalarModN cs = detail::linear_challenge(schnorr, p.commitments, ts);
    p.responses = {r + cs * x};
    pair.add(schnorr, p, context(sign > 0 ? 1 : 2));
  }
  EXPECT_FALSE(pair.verify());
}

TEST(BatchVerifier, ManyProofsOverSharedBases) {
  const GroupElement g = GroupElement::generator(Group::g1);
  BatchVerifier batch;
  for (std::uint64_t i = 0; i < 40; ++i) {
    const ScalarModN x = ScalarModN::random();
    const LinearRelation relation = schnorr_relation(g, g * x);
    batch.add(relation, prove(relation, std::vector<ScalarModN>{x}, context(i)), context(i));
  }
  EXPECT_TRUE(batch.verify());
}

}  // namespace
