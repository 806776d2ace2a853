// The final state's tree and its paths: every participant's score and row
// path verifies, for counts that fill the tree and counts that do not; a
// leaf changed in any part, a leaf of the other kind or of another
// participant, a path into another tree, any flipped byte (the root, the
// siblings, the header), a missing or extra byte is refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/proof/state_inclusion.hpp"
#include "tests/bgn/key_pair.hpp"

using namespace kavori;

namespace {

Curvepoint random_point() { return Curvepoint(bn_curvegen) * ScalarModN::random().to_scalar(); }

using kavori_test::key_pair;

struct State {
  std::vector<Curvepoint> pseudonyms, keyParts, messageParts;
  std::vector<std::vector<CurveBipoint>> rows;

  explicit State(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      pseudonyms.push_back(random_point());
      keyParts.push_back(random_point());
      messageParts.push_back(random_point());
      rows.emplace_back(n);
      for (CurveBipoint& cell : rows.back()) key_pair().encrypt(cell, Scalar(mpz_class(static_cast<unsigned long>(i % 3))));
    }
  }
  FinalStateTree tree() const { return FinalStateTree(pseudonyms, rows, keyParts, messageParts); }
  ScoreLeaf score(std::size_t i) const { return {pseudonyms[i], keyParts[i], messageParts[i]}; }
  RowLeaf row(std::size_t i) const { return {pseudonyms[i], rows[i]}; }
};

Curvepoint moved(const Curvepoint& p) { return p + Curvepoint(bn_curvegen); }

TEST(StateInclusion, EveryPathVerifiesAndNoOtherLeaf) {
  for (std::size_t n : {1u, 2u, 3u, 5u, 8u, 9u}) {
    SCOPED_TRACE(n);
    const State s(n);
    const FinalStateTree tree = s.tree();
    ASSERT_EQ(tree.participants(), n);
    const State other(n);
    const FinalStateTree otherTree = other.tree();
    for (std::size_t i = 0; i < n; ++i) {
      const std::string score = tree.score_path(i), row = tree.row_path(i);
      EXPECT_TRUE(verify_score_inclusion(s.score(i), score)) << i;
      EXPECT_TRUE(verify_row_inclusion(s.row(i), row)) << i;
      // The same index of another tree, and the paths swapped between the
      // two kinds.
      EXPECT_FALSE(verify_score_inclusion(s.score(i), otherTree.score_path(i))) << i;
      EXPECT_FALSE(verify_row_inclusion(s.row(i), otherTree.row_path(i))) << i;
      EXPECT_FALSE(verify_score_inclusion(s.score(i), row)) << i;
      EXPECT_FALSE(verify_row_inclusion(s.row(i), score)) << i;
      if (n > 1) {
        EXPECT_FALSE(verify_score_inclusion(s.score((i + 1) % n), score)) << i;
        EXPECT_FALSE(verify_row_inclusion(s.row((i + 1) % n), row)) << i;
      }
    }
  }
  const State none(0);
  EXPECT_EQ(none.tree().participants(), 0u);
  EXPECT_NE(none.tree().root(), State(1).tree().root());
  EXPECT_THROW(none.tree().score_path(0), std::out_of_range);
}

// Each part of a leaf changed: the path of the honest leaf refuses it.
TEST(StateInclusion, ALeafChangedInAnyPartIsRefused) {
  const State s(5);
  const FinalStateTree tree = s.tree();
  const std::size_t i = 3;
  const std::function<void(ScoreLeaf&)> scoreChanges[] = {
      [](ScoreLeaf& l) { l.pseudonym = moved(l.pseudonym); },
      [](ScoreLeaf& l) { l.keyPart = moved(l.keyPart); },
      [](ScoreLeaf& l) { l.messagePart = moved(l.messagePart); },
  };
  for (const auto& change : scoreChanges) {
    ScoreLeaf leaf = s.score(i);
    change(leaf);
    EXPECT_FALSE(verify_score_inclusion(leaf, tree.score_path(i)));
  }
  const BGNPublicKey& key = key_pair().get_public_key();
  std::vector<CurveBipoint> cells = s.rows[i];
  std::vector<CurveBipoint> shorter(cells.begin(), cells.end() - 1);
  std::vector<CurveBipoint> swapped = cells;
  std::swap(swapped[0], swapped[1]);
  std::vector<CurveBipoint> stale = s.rows[i - 1];
  std::vector<CurveBipoint> altered = cells;
  altered[4] = altered[4] + key.get_bipoint_curvegen();
  for (const auto* row : {&shorter, &swapped, &stale, &altered})
    EXPECT_FALSE(verify_row_inclusion({s.pseudonyms[i], *row}, tree.row_path(i)));
  EXPECT_FALSE(verify_row_inclusion({moved(s.pseudonyms[i]), cells}, tree.row_path(i)));
}

TEST(StateInclusion, EveryFlippedByteAndEveryWrongLengthIsRefused) {
  const State s(5);
  const FinalStateTree tree = s.tree();
  for (const std::string& proof : {tree.score_path(3), tree.row_path(3)}) {
    const bool row = proof == tree.row_path(3);
    const auto holds = [&](const std::string& p) {
      return row ? verify_row_inclusion(s.row(3), p) : verify_score_inclusion(s.score(3), p);
    };
    ASSERT_TRUE(holds(proof));
    for (std::size_t b = 0; b < proof.size(); ++b) {
      std::string flipped = proof;
      flipped[b] = static_cast<char>(flipped[b] ^ (1 << (b % 8)));
      EXPECT_FALSE(holds(flipped)) << (row ? "row" : "score") << " byte " << b;
    }
    EXPECT_FALSE(holds(proof + '\0'));
    EXPECT_FALSE(holds(proof.substr(0, proof.size() - 1)));
    EXPECT_FALSE(holds("PROOF"));
    EXPECT_FALSE(holds(""));
  }
}

}  // namespace
