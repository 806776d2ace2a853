/*
 * Builds the commitments, secret sums and linear equations that show a list of scalars was
 * reordered by a committed map. commit_rows commits to the map, permuted reorders the scalars by
 * it, and product_chain commits to their running product. permutation_witness folds the randomness
 * of those steps into three scalars, and permutation_equations states what they must satisfy. The
 * same map, scalars and randomness have to pass through every step, or the equations do not hold.
 */
#include "detail/shuffle_proof.hpp"

#include <stdexcept>

#include "kavori/bgn/multi_scalar.hpp"
#include "kavori/bgn/threads.hpp"

namespace kavori::detail {

namespace {

std::vector<scalar_t> words(std::span<const ScalarModN> scalars) {
  std::vector<scalar_t> w(scalars.size());
  for (std::size_t i = 0; i < scalars.size(); ++i)
    for (std::size_t j = 0; j < 4; ++j) w[i][j] = scalars[i].to_scalar_t()[j];
  return w;
}

GroupElement element(const Curvepoint& p) { return GroupElement(p); }

}  // namespace

Curvepoint sum_of_multiples(std::span<const Curvepoint> points, std::span<const ScalarModN> scalars) {
  return multi_scalar_mul(points, words(scalars), MsmThreads::library);
}

TwistBipoint sum_of_multiples(std::span<const TwistBipoint> points, std::span<const ScalarModN> scalars) {
  return multi_scalar_mul(points, words(scalars), MsmThreads::library);
}

CurveBipoint sum_of_multiples(std::span<const CurveBipoint> points, std::span<const ScalarModN> scalars) {
  return multi_scalar_mul(points, words(scalars), MsmThreads::library);
}

twistpoint_fp2_struct sum_of_multiples(std::span<const twistpoint_fp2_struct> points,
                                       std::span<const ScalarModN> scalars) {
  return multi_scalar_mul(points, words(scalars), MsmThreads::library);
}

std::vector<ScalarModN> random_scalars(std::size_t count) {
  std::vector<ScalarModN> r(count);
  for (ScalarModN& x : r) x = ScalarModN::random();
  return r;
}

// Entry i is e[permutation[i]], times scales[i] when scales are given: permutation {2, 0, 1}
// yields e2, e0, e1. Indices and lengths are not checked here, so they must already fit.
std::vector<ScalarModN> permuted(std::span<const ScalarModN> e, std::span<const std::size_t> permutation,
                                 std::span<const ScalarModN> scales) {
  std::vector<ScalarModN> out;
  out.reserve(permutation.size());
  for (std::size_t i = 0; i < permutation.size(); ++i)
    out.push_back(scales.empty() ? e[permutation[i]] : scales[i] * e[permutation[i]]);
  return out;
}

// Slot k ends as randomness[k] times the randomness base plus matrix[i] (scaled if asked) for
// every i with map[i] == k. Empty scales mean a factor of one.
std::vector<Curvepoint> commit_rows(const ShuffleBases& bases, std::span<const std::size_t> map,
                                    std::span<const ScalarModN> scales, std::span<const ScalarModN> randomness) {
  const std::size_t n = map.size();
  if (randomness.size() != n || n > bases.matrix.size() || (!scales.empty() && scales.size() != n))
    throw std::invalid_argument("commit_rows: sizes do not fit");
  for (std::size_t k : map)
    if (k >= n) throw std::invalid_argument("commit_rows: a column beyond the matrix");
  std::vector<Curvepoint> u(n);
  parallel_for(n, [&](std::size_t k) { u[k] = bases.randomness * randomness[k].to_scalar(); });
  // This loop stays serial because a map with a repeated entry adds twice to the same slot; the
  // loop above writes each slot once and can run in parallel.
  for (std::size_t i = 0; i < n; ++i)
    u[map[i]] = u[map[i]] + (scales.empty() ? bases.matrix[i] : bases.matrix[i] * scales[i].to_scalar());
  return u;
}

// Link i is r_i H + p_i times the link before, starting from bases.chain, so the last link hides
// the product of all permuted scalars. Each link needs its predecessor, which rules out parallel
// work.
std::vector<Curvepoint> product_chain(const ShuffleBases& bases, std::span<const ScalarModN> permuted,
                                      std::span<const ScalarModN> chain_randomness) {
  std::vector<Curvepoint> chain;
  chain.reserve(permuted.size());
  Curvepoint previous = bases.chain;
  for (std::size_t i = 0; i < permuted.size(); ++i) {
    previous = bases.randomness * chain_randomness[i].to_scalar() + previous * permuted[i].to_scalar();
    chain.push_back(previous);
  }
  return chain;
}

std::vector<ScalarModN> permutation_witness(std::span<const ScalarModN> commitment_randomness,
                                            std::span<const ScalarModN> e, std::span<const ScalarModN> permuted,
                                            std::span<const ScalarModN> chain_randomness) {
  // All three sums must start at zero. The last follows the chain: with two links it becomes r_1 +
  // p_1 r_0, the total multiple of the randomness base in the final link.
  ScalarModN a, c, d;
  for (std::size_t k = 0; k < e.size(); ++k) {
    a += commitment_randomness[k] * e[k];
    c += commitment_randomness[k];
  }
  for (std::size_t i = 0; i < permuted.size(); ++i) d = chain_randomness[i] + permuted[i] * d;
  return {a, c, d};
}

// Weighting the commitments by w leaves one multiple of the randomness base plus the permuted
// weights on the matrix bases. The commitment list must not be longer than bases.matrix.
void opening_equation(LinearRelation& relation, std::size_t opening, std::size_t permuted, const ShuffleBases& bases,
                      std::span<const Curvepoint> commitment, std::span<const ScalarModN> w) {
  std::vector<LinearTerm> terms{{opening, element(bases.randomness)}};
  for (std::size_t i = 0; i < commitment.size(); ++i) terms.push_back({permuted + i, element(bases.matrix[i])});
  relation.equation(element(sum_of_multiples(commitment, w)), std::move(terms));
}

void permutation_equations(LinearRelation& relation, const PermutationWitnesses& at, const ShuffleBases& bases,
                           std::span<const Curvepoint> commitment, std::span<const ScalarModN> e,
                           std::span<const Curvepoint> chain) {
  const std::size_t n = commitment.size();
  if (e.size() != n || chain.size() != n || bases.matrix.size() < n)
    throw std::invalid_argument("permutation_equations: sizes do not fit");
  const GroupElement h = element(bases.randomness);
  opening_equation(relation, at.a, at.permuted, bases, commitment, e);

  for (std::size_t i = 0; i < n; ++i)
    relation.equation(element(chain[i]),
                      {{at.chain + i, h}, {at.permuted + i, element(i == 0 ? bases.chain : chain[i - 1])}});

  // With unscaled rows each matrix base occurs once in the sum of the commitments, so subtracting
  // them all leaves only the randomness base.
  GroupElement c = GroupElement::identity(Group::g1);
  for (std::size_t k = 0; k < n; ++k) c = c + element(commitment[k]) - element(bases.matrix[k]);
  relation.equation(c, {{at.c, h}});

  // Reordering keeps a product unchanged, so the last link minus the product of e times the start
  // is a multiple of the randomness base alone. For n == 0 the product is 1 and the difference is
  // the identity.
  ScalarModN product(1);
  for (const ScalarModN& ek : e) product *= ek;
  const GroupElement start = element(bases.chain);
  const GroupElement last = n == 0 ? start : element(chain[n - 1]);
  relation.equation(last - start * product, {{at.d, h}});
}

}  // namespace kavori::detail
