#include "detail/g1_fold.hpp"

#include <algorithm>

namespace kavori::detail {

// A batch has a handful of common bases (a key's generators, a fresh
// generator), so a linear search finds an equal one.
void G1Fold::add_common(const curvepoint_fp_struct& point, const ScalarModN& scalar) {
  const GroupElement base(point);
  const auto equal = std::find_if(common.begin(), common.end(), [&](const auto& c) { return c.first == base; });
  if (equal == common.end())
    common.emplace_back(base, scalar);
  else
    equal->second += scalar;
}

void G1Fold::append(const G1Fold& other) {
  points.insert(points.end(), other.points.begin(), other.points.end());
  scalars.insert(scalars.end(), other.scalars.begin(), other.scalars.end());
  short_points.insert(short_points.end(), other.short_points.begin(), other.short_points.end());
  short_scalars.insert(short_scalars.end(), other.short_scalars.begin(), other.short_scalars.end());
  for (const auto& [base, scalar] : other.common) add_common(base.g1(), scalar);
}

bool G1Fold::vanishes() const {
  std::vector<curvepoint_fp_struct> full = points;
  std::vector<ScalarWords> full_scalars = scalars;
  for (const auto& [base, scalar] : common) {
    full.push_back(base.g1());
    full_scalars.push_back(words_of(scalar));
  }
  const GroupElement sum(g1_sum_of_multiples(full, full_scalars));
  return (sum + GroupElement(g1_sum_of_multiples(short_points, short_scalars))).is_identity();
}

}  // namespace kavori::detail
