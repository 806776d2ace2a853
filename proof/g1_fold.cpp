/*
 * Gathers the terms of a sum of G1 multiples and tests whether that sum is the identity. append
 * joins another fold's terms to this one, so that one call of vanishes covers both.
 */
#include "detail/g1_fold.hpp"

namespace kavori::detail {

void G1Fold::append(const G1Fold& other) {
  points.insert(points.end(), other.points.begin(), other.points.end());
  scalars.insert(scalars.end(), other.scalars.begin(), other.scalars.end());
  short_points.insert(short_points.end(), other.short_points.begin(), other.short_points.end());
  short_scalars.insert(short_scalars.end(), other.short_scalars.begin(), other.short_scalars.end());
  common.append(other.common);
}

bool G1Fold::vanishes() const {
  std::vector<GroupElement> bases;
  std::vector<ScalarModN> merged;
  common.merged(bases, merged);
  // Copies, so that the merged common terms can be added without changing the fold itself.
  std::vector<curvepoint_fp_struct> full = points;
  std::vector<ScalarWords> full_scalars = scalars;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    full.push_back(bases[i].g1());
    full_scalars.push_back(words_of(merged[i]));
  }
  const GroupElement sum(g1_sum_of_multiples(full, full_scalars));
  return (sum + GroupElement(g1_sum_of_multiples(short_points, short_scalars))).is_identity();
}

}  // namespace kavori::detail
