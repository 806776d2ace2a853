#include "detail/multi_scalar.hpp"

#include <gmpxx.h>

#include <vector>

#include "kavori/bgn/detail/gt_power.hpp"
#include "kavori/bgn/multi_scalar.hpp"

namespace kavori::detail {

GroupElement sum_of_multiples(Group group, std::span<const GroupElement> bases, std::span<const ScalarModN> scalars) {
  if (group == Group::gt) {
    std::vector<GtPowers> powers;
    std::vector<GtExponent> exponents;
    powers.reserve(bases.size());
    exponents.reserve(bases.size());
    for (std::size_t i = 0; i < bases.size(); ++i) {
      if (scalars[i].is_zero()) continue;
      powers.emplace_back(bases[i].gt());
      mpz_class e;
      mpz_import(e.get_mpz_t(), 4, -1, sizeof(std::uint64_t), 0, 0, scalars[i].to_scalar_t());
      exponents.push_back(gt_exponent(e));
    }
    fp12e_struct product;
    gt_power_product(&product, powers.data(), exponents.data(), powers.size());
    return GroupElement(product);
  }
  std::vector<scalar_t> words(bases.size());
  for (std::size_t i = 0; i < bases.size(); ++i)
    for (std::size_t j = 0; j < 4; ++j) words[i][j] = scalars[i].to_scalar_t()[j];
  if (group == Group::g1) {
    std::vector<Curvepoint> points;
    points.reserve(bases.size());
    for (const GroupElement& b : bases) points.push_back(b.curvepoint());
    return GroupElement(multi_scalar_mul(points, words));
  }
  std::vector<twistpoint_fp2_struct> points;
  points.reserve(bases.size());
  for (const GroupElement& b : bases) points.push_back(b.g2());
  return GroupElement(multi_scalar_mul(points, words));
}

}  // namespace kavori::detail
