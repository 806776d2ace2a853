// The permutation part of the proof of a shuffle: for a commitment to a
// permutation matrix its equations hold with the prover's witness; for a
// commitment to any other matrix whose rows are single scaled entries (a
// map that is not one-to-one, or a permutation with rows scaled) the
// equation that guards that case fails: the row sums (C) or the product of
// the committed vector (D).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "kavori/proof/permutation_commitment.hpp"
#include "proof/detail/shuffle_proof.hpp"

using namespace kavori;

namespace {

constexpr std::size_t n = 5;

// A matrix whose row i is scale[i] at column column[i].
struct Rows {
  const char* name;
  std::vector<std::size_t> column;
  std::vector<ScalarModN> scale;
  // The equations that fail: none, the row sums or the product.
  enum { none, sums, product } fails;
};

TEST(PermutationEquations, OnlyAPermutationMatrixSatisfiesThem) {
  const ScalarModN two(2), half = *ScalarModN(2).inverse(), one(1);
  const std::vector<ScalarModN> ones(n, one);
  const Rows cases[] = {
      {"a permutation", {3, 0, 4, 1, 2}, ones, Rows::none},
      {"the identity", {0, 1, 2, 3, 4}, ones, Rows::none},
      {"one input taken twice, one dropped", {3, 3, 4, 1, 2}, ones, Rows::product},
      {"two rows scaled by 2 and 1/2", {3, 0, 4, 1, 2}, {two, half, one, one, one}, Rows::sums},
  };
  const ShuffleBases bases = ShuffleBases::make(n);
  for (const Rows& m : cases) {
    SCOPED_TRACE(m.name);
    const std::vector<ScalarModN> r = detail::random_scalars(n), e = detail::random_scalars(n),
                                  b = detail::random_scalars(n);
    // u_k = r_k H + sum_i M_ik G_i, e'_i = scale_i e_{column_i}.
    std::vector<Curvepoint> u(n);
    for (std::size_t k = 0; k < n; ++k) u[k] = bases.randomness * r[k].to_scalar();
    std::vector<ScalarModN> permuted(n);
    for (std::size_t i = 0; i < n; ++i) {
      u[m.column[i]] = u[m.column[i]] + bases.matrix[i] * m.scale[i].to_scalar();
      permuted[i] = m.scale[i] * e[m.column[i]];
    }
    const std::vector<Curvepoint> chain = detail::product_chain(bases, permuted, b);
    const detail::PermutationWitnesses at{0, 1, 2, 3, 3 + n};
    LinearRelation relation(3 + 2 * n);
    detail::permutation_equations(relation, at, bases, u, e, chain);
    std::vector<ScalarModN> witness = detail::permutation_witness(r, e, permuted, b);
    witness.insert(witness.end(), b.begin(), b.end());
    witness.insert(witness.end(), permuted.begin(), permuted.end());

    const std::vector<GroupElement> values = relation.evaluate(witness);
    ASSERT_EQ(values.size(), n + 3);
    // A and the chain hold by construction; C is equation n + 1, D n + 2.
    for (std::size_t k = 0; k <= n; ++k) EXPECT_EQ(values[k], relation.equations()[k].image) << k;
    EXPECT_EQ(values[n + 1] == relation.equations()[n + 1].image, m.fails != Rows::sums);
    EXPECT_EQ(values[n + 2] == relation.equations()[n + 2].image, m.fails != Rows::product);
  }
}

TEST(PermutationCommitment, RefusesWhatIsNotAPermutation) {
  const ShuffleBases bases = ShuffleBases::make(3);
  const std::vector<ScalarModN> r = detail::random_scalars(3);
  EXPECT_TRUE(is_permutation(std::vector<std::size_t>{}));
  EXPECT_FALSE(is_permutation(std::vector<std::size_t>{0, 0, 1}));
  EXPECT_FALSE(is_permutation(std::vector<std::size_t>{0, 1, 3}));
  EXPECT_THROW(commit_permutation(bases, std::vector<std::size_t>{1, 1, 0}, r), std::invalid_argument);
  EXPECT_THROW(commit_permutation(bases, std::vector<std::size_t>{1, 0}, r), std::invalid_argument);
  const std::vector<Curvepoint> u = commit_permutation(bases, std::vector<std::size_t>{2, 0, 1}, r);
  // Output 0 is input 2: column 2 holds G_0.
  EXPECT_EQ(u[2], bases.randomness * r[2].to_scalar() + bases.matrix[0]);
  EXPECT_EQ(u[0], bases.randomness * r[0].to_scalar() + bases.matrix[1]);
}

}  // namespace
