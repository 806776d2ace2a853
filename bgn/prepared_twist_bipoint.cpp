#include "kavori/bgn/prepared_twist_bipoint.hpp"

namespace kavori {

PreparedTwistBipoint::PreparedTwistBipoint() : PreparedTwistBipoint(TwistBipoint()) {}

// Both components made affine with one inversion before their lines are
// computed (optate_prepare would invert each).
PreparedTwistBipoint::PreparedTwistBipoint(const TwistBipoint& t) {
  twistpoint_fp2_struct points[2] = {*t[0], *t[1]};
  twistpoint_fp2_makeaffine_all(points, 2);
  for (std::size_t i = 0; i < 2; ++i) optate_prepare(&lines[i], &points[i]);
}

}  // namespace kavori
