/*
 * Brings a whole span of points to affine form in one kit call, instantiated for G1 and G2.
 */
#include "detail/fixed_base_groups.hpp"

namespace kavori {

template <class Point>
void PointGroup<Point>::normalize(std::span<Point> points) {
  Kit::make_affine_all(points.data(), points.size());
}

template struct PointGroup<curvepoint_fp_struct>;
template struct PointGroup<twistpoint_fp2_struct>;

}  // namespace kavori
