// The Merkle path of a score ciphertext: every leaf's path verifies, for
// counts that fill the tree and counts that do not; another leaf, any flipped
// byte, a missing or extra byte is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavori/proof/score_inclusion.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

using namespace kavori;

namespace {

Curvepoint random_point() { return Curvepoint(bn_curvegen) * ScalarModN::random().to_scalar(); }

// Every part of every leaf is drawn independently, so two leaves coincide only with negligible
// chance; the check that a neighbour's leaf is refused relies on this.
std::vector<ScoreLeaf> leaves(std::size_t n) {
  std::vector<ScoreLeaf> l;
  for (std::size_t i = 0; i < n; ++i) l.push_back({random_point(), random_point(), random_point()});
  return l;
}

TEST(ScoreInclusion, EveryLeafsPathVerifiesAndNoOtherLeafs) {
  for (std::size_t n : {1u, 2u, 3u, 5u, 8u, 9u}) {
    SCOPED_TRACE(n);
    const std::vector<ScoreLeaf> all = leaves(n);
    const std::vector<std::string> proofs = prove_score_inclusions(all);
    ASSERT_EQ(proofs.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_TRUE(verify_score_inclusion(all[i], proofs[i])) << i;
      // For n = 1 the next leaf is (0 + 1) % 1 = 0, the same leaf, whose path rightly verifies; n
      // > 1 keeps that case from failing.
      EXPECT_FALSE(verify_score_inclusion(all[(i + 1) % n], proofs[i]) && n > 1) << i;
      ScoreLeaf moved = all[i];
      // Adding the generator always gives a different point that is still on the curve, so the
      // refusal comes from the path and not from a malformed leaf.
      moved.messagePart = moved.messagePart + Curvepoint(bn_curvegen);
      EXPECT_FALSE(verify_score_inclusion(moved, proofs[i])) << i;
    }
  }
  EXPECT_TRUE(prove_score_inclusions({}).empty());
}

TEST(ScoreInclusion, EveryFlippedByteAndEveryWrongLengthIsRefused) {
  const std::vector<ScoreLeaf> all = leaves(5);
  const std::string proof = prove_score_inclusions(all)[3];
  for (std::size_t b = 0; b < proof.size(); ++b) {
    std::string flipped = proof;
    // One bit is flipped per byte, and its position moves with the index: bit 0 in byte 0, bit 1
    // in byte 9.
    flipped[b] = static_cast<char>(flipped[b] ^ (1 << (b % 8)));
    EXPECT_FALSE(verify_score_inclusion(all[3], flipped)) << b;
  }
  EXPECT_FALSE(verify_score_inclusion(all[3], proof + '\0'));
  EXPECT_FALSE(verify_score_inclusion(all[3], proof.substr(0, proof.size() - 1)));
  EXPECT_FALSE(verify_score_inclusion(all[3], "PROOF"));
}

}  // namespace
