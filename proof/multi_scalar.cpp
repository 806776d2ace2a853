/*
 * Computes the sum of scalar multiples of bases in any of the three groups. In gt the group
 * operation is multiplication, so the sum becomes a product of powers. In g1 and g2 the bases are
 * unpacked into point records and passed to multi_scalar_mul. Bases and scalars are paired by
 * position and must have equal length, which is not checked here.
 */
#include "detail/multi_scalar.hpp"

#include <gmpxx.h>

#include <vector>

#include "kavori/bgn/detail/gt_power.hpp"

namespace kavori::detail {

namespace {

GroupElement gt_product(std::span<const GroupElement> bases, std::span<const ScalarModN> scalars) {
  std::vector<GtPowers> powers;
  std::vector<GtExponent> exponents;
  powers.reserve(bases.size());
  exponents.reserve(bases.size());
  for (std::size_t i = 0; i < bases.size(); ++i) {
    // Skipping a zero exponent drops a factor of 1. Powers and exponents are both pushed after
    // this test, so their positions stay matched.
    if (scalars[i].is_zero()) continue;
    powers.emplace_back(bases[i].gt());
    mpz_class e;
    // Reads the four words with the least significant first, each in native byte order.
    mpz_import(e.get_mpz_t(), 4, -1, sizeof(std::uint64_t), 0, 0, scalars[i].to_scalar_t());
    exponents.push_back(gt_exponent(e));
  }
  fp12e_struct product;
  gt_power_product(&product, powers.data(), exponents.data(), powers.size());
  return GroupElement(product);
}

// The kit's records of the bases, summed by bgn's multi_scalar_mul.
template <class Point>
GroupElement point_sum(std::span<const GroupElement> bases, std::span<const scalar_t> words, MsmThreads threads,
                       const Point& (GroupElement::*record)() const) {
  std::vector<Point> points;
  points.reserve(bases.size());
  for (const GroupElement& base : bases) points.push_back((base.*record)());
  return GroupElement(multi_scalar_mul(std::span<const Point>(points), words, threads));
}

}  // namespace

GroupElement sum_of_multiples(Group group, std::span<const GroupElement> bases, std::span<const ScalarModN> scalars,
                              MsmThreads threads) {
  // The thread setting has no effect on this path.
  if (group == Group::gt) return gt_product(bases, scalars);
  // The scalars are copied into a contiguous array of plain words, the form that multi_scalar_mul
  // takes.
  std::vector<scalar_t> words(scalars.size());
  for (std::size_t i = 0; i < scalars.size(); ++i)
    for (int w = 0; w < 4; ++w) words[i][w] = scalars[i].to_scalar_t()[w];
  if (group == Group::g1) return point_sum(bases, words, threads, &GroupElement::g1);
  return point_sum(bases, words, threads, &GroupElement::g2);
}

}  // namespace kavori::detail
