// The sigma protocols: completeness and a soundness table for every basic
// statement, CDS OR-composition, and the weak Fiat-Shamir forgery that the
// strong transcript prevents.
#include "kavori/proof/sigma.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/proof/relations.hpp"
#include "proof/detail/sigma_equations.hpp"
#include "tests/proof/instances.hpp"
#include "tests/proof/malformed_elements.hpp"

namespace {

using proof_instances::Instance;
using proof_instances::instances;

const char* const kind = "test";

Transcript context(std::uint64_t epoch = 7) {
  Transcript t(kind);
  t.append_u64("epoch", epoch);
  return t;
}

std::string written(const LinearProof& proof) {
  ProofWriter out(kind);
  proof.write(out);
  return std::move(out).take();
}

// Reads and verifies bytes as a proof of the instance; false on any fault.
// Decoding the proof first and verifying it from the undecoded bytes
// (read_and_verify) must agree.
bool accepts(const Instance& instance, const std::string& bytes, const Transcript& t = context()) {
  ProofReader in(bytes, kind);
  LinearProof proof;
  const bool decoded = proof.read(in, instance.relation) && in.finish() && verify(instance.relation, proof, t);
  ProofReader again(bytes, kind);
  const bool undecoded = read_and_verify(again, instance.relation, t) && again.finish();
  EXPECT_EQ(undecoded, decoded) << instance.name;
  return decoded;
}

TEST(Sigma, CompleteForEveryInstance) {
  for (const Instance& instance : instances()) {
    ASSERT_TRUE(instance.relation.holds(instance.witness)) << instance.name;
    const LinearProof proof = prove(instance.relation, instance.witness, context());
    EXPECT_TRUE(verify(instance.relation, proof, context())) << instance.name;
    EXPECT_TRUE(accepts(instance, written(proof))) << instance.name;
  }
}

TEST(Sigma, RefusesEveryFault) {
  for (const Instance& instance : instances()) {
    const std::string bytes = written(prove(instance.relation, instance.witness, context()));
    // Any byte changed.
    for (std::size_t at = 0; at < bytes.size(); ++at)
      for (int bit : {0, 7}) {
        std::string bad = bytes;
        bad[at] = static_cast<char>(bad[at] ^ (1 << bit));
        EXPECT_FALSE(accepts(instance, bad)) << instance.name << " byte " << at << " bit " << bit;
      }
    EXPECT_FALSE(accepts(instance, bytes + '\0')) << instance.name << ": trailing byte";
    EXPECT_FALSE(accepts(instance, bytes.substr(0, bytes.size() - 1))) << instance.name << ": short";
    EXPECT_FALSE(accepts(instance, "PROOF")) << instance.name;
    // Each field replaced by a malformed one: a point off the curve or
    // outside its group, a scalar not below n.
    std::size_t at = 6 + std::string_view(kind).size();
    for (const auto& row : instance.relation.equations()) {
      const Group group = row.image.group();
      std::string bad_field;
      if (group == Group::g1) bad_field = "\x02" + malformed_elements::be32(malformed_elements::x_with_square(false));
      if (group == Group::g2) encode(bad_field, GroupElement(malformed_elements::twist_point_outside_g2()));
      if (group == Group::gt) encode(bad_field, GroupElement(malformed_elements::cyclotomic_outside_gt()));
      EXPECT_FALSE(accepts(instance, std::string(bytes).replace(at, bad_field.size(), bad_field))) << instance.name;
      at += encoded_size(group);
    }
    const std::string n_bytes =
        malformed_elements::be32(mpz_class("8fb501e34aa387f9aa6fecb86184dc212e8d8e12f82b39241a2ef45b57ac7261", 16));
    for (; at < bytes.size(); at += 32)
      EXPECT_FALSE(accepts(instance, std::string(bytes).replace(at, 32, n_bytes))) << instance.name << ": response n";
    // Replayed in another context.
    EXPECT_FALSE(accepts(instance, bytes, context(8))) << instance.name << ": other epoch";
    EXPECT_FALSE(accepts(instance, bytes, Transcript("other").append_u64("epoch", 7))) << instance.name;
    // A wrong witness.
    std::vector<ScalarModN> wrong = instance.witness;
    wrong.back() += ScalarModN(1);
    EXPECT_FALSE(verify(instance.relation, prove(instance.relation, wrong, context()), context())) << instance.name;
    // Any statement element changed: its own proof does not carry over.
    const LinearProof proof = prove(instance.relation, instance.witness, context());
    for (std::size_t k = 0; k < instance.relation.equations().size(); ++k)
      for (std::size_t t = 0; t <= instance.relation.equations()[k].terms.size(); ++t) {
        LinearRelation changed = proof_instances::with_element_changed(instance.relation, k, t);
        EXPECT_FALSE(verify(changed, proof, context())) << instance.name << " equation " << k << " element " << t;
      }
    // A proof of another shape is refused, not thrown over.
    LinearProof short_proof = proof;
    short_proof.commitments.pop_back();
    EXPECT_FALSE(verify(instance.relation, short_proof, context())) << instance.name;
    LinearProof long_proof = proof;
    long_proof.responses.push_back(ScalarModN(1));
    EXPECT_FALSE(verify(instance.relation, long_proof, context())) << instance.name;
  }
}

TEST(Sigma, EveryStatementElementContextAndCommitmentMovesTheChallenge) {
  for (const Instance& instance : instances()) {
    const LinearProof proof = prove(instance.relation, instance.witness, context());
    const auto challenge = [&](const LinearRelation& relation, const std::vector<GroupElement>& commitments,
                               Transcript t) { return detail::linear_challenge(relation, commitments, t); };
    const ScalarModN c = challenge(instance.relation, proof.commitments, context());
    EXPECT_NE(challenge(instance.relation, proof.commitments, context(8)), c) << instance.name;
    for (std::size_t k = 0; k < instance.relation.equations().size(); ++k) {
      for (std::size_t t = 0; t <= instance.relation.equations()[k].terms.size(); ++t)
        EXPECT_NE(challenge(proof_instances::with_element_changed(instance.relation, k, t), proof.commitments,
                            context()),
                  c)
            << instance.name << " equation " << k << " element " << t;
      std::vector<GroupElement> commitments = proof.commitments;
      commitments[k] = commitments[k] + GroupElement::generator(commitments[k].group());
      EXPECT_NE(challenge(instance.relation, commitments, context()), c) << instance.name << " commitment " << k;
    }
  }
}

// The classic forgery against weak Fiat-Shamir: pick the commitment and the
// response first, then the statement Y = c^-1 (z g - T) to fit the
// challenge. It works when Y is not hashed; here the challenge changes with
// Y, so the forged proof fails.
TEST(Sigma, StatementChosenAfterTheChallengeDoesNotVerify) {
  const GroupElement g = GroupElement::generator(Group::g1);
  const GroupElement placeholder = g * ScalarModN(5);
  LinearProof forged{{g * ScalarModN::random()}, {ScalarModN::random()}};
  Transcript t = context();
  const ScalarModN c = detail::linear_challenge(schnorr_relation(g, placeholder), forged.commitments, t);
  const GroupElement y = (g * forged.responses[0] - forged.commitments[0]) * *c.inverse();
  // The forgery satisfies the verification equation for c ...
  EXPECT_EQ(g * forged.responses[0], forged.commitments[0] + y * c);
  // ... but not for the challenge of the statement it claims.
  EXPECT_FALSE(verify(schnorr_relation(g, y), forged, context()));
}

TEST(SigmaOr, CompleteForEveryKnownBranch) {
  const auto branches = proof_instances::vote_branches(4, 2);
  for (std::size_t known = 0; known < branches.relations.size(); ++known) {
    const auto cell = proof_instances::vote_branches(4, known);
    const OrProof proof = prove_or(cell.relations, known, cell.witness, context());
    EXPECT_TRUE(verify_or(cell.relations, proof, context())) << known;
    ProofWriter out(kind);
    proof.write(out);
    const std::string bytes = std::move(out).take();
    ProofReader in(bytes, kind);
    OrProof read;
    ASSERT_TRUE(read.read(in, cell.relations) && in.finish()) << known;
    EXPECT_TRUE(verify_or(cell.relations, read, context())) << known;
  }
  const auto single = proof_instances::vote_branches(0, 0);
  EXPECT_TRUE(verify_or(single.relations, prove_or(single.relations, 0, single.witness, context()), context()));
}

TEST(SigmaOr, RefusesEveryFault) {
  const auto cell = proof_instances::vote_branches(4, 1);
  const OrProof proof = prove_or(cell.relations, 1, cell.witness, context());
  ProofWriter out(kind);
  proof.write(out);
  const std::string bytes = std::move(out).take();
  const auto accepts_or = [&](const std::string& b, const Transcript& t) {
    ProofReader in(b, kind);
    OrProof read;
    return read.read(in, cell.relations) && in.finish() && verify_or(cell.relations, read, t);
  };
  ASSERT_TRUE(accepts_or(bytes, context()));
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string bad = bytes;
    bad[at] = static_cast<char>(bad[at] ^ 1);
    EXPECT_FALSE(accepts_or(bad, context())) << "byte " << at;
  }
  EXPECT_FALSE(accepts_or(bytes + '\0', context()));
  EXPECT_FALSE(accepts_or(bytes, context(8)));
  // A value outside every branch: the ciphertext of 5 against branches 0..4
  // proved as branch 1.
  const auto outside = proof_instances::vote_branches(4, 1, 5);
  EXPECT_FALSE(verify_or(outside.relations, prove_or(outside.relations, 1, outside.witness, context()), context()));
  // Challenges that do not sum to the transcript's.
  OrProof shifted = proof;
  shifted.challenges[0] += ScalarModN(1);
  EXPECT_FALSE(verify_or(cell.relations, shifted, context()));
  // Shapes that do not fit, and no branches at all.
  OrProof fewer = proof;
  fewer.challenges.pop_back();
  EXPECT_FALSE(verify_or(cell.relations, fewer, context()));
  EXPECT_FALSE(verify_or({}, OrProof{}, context()));
  EXPECT_THROW(prove_or(cell.relations, 5, cell.witness, context()), std::invalid_argument);
  EXPECT_THROW(prove_or({}, 0, cell.witness, context()), std::invalid_argument);
}

}  // namespace
