#include "kavori/bgn/pairing.hpp"

// Each G2 component is prepared once (its Miller-loop lines) and paired with
// both G1 components: the values of four full pairings at the cost of two
// line computations and four G1-side evaluations. The kit takes points in any
// Jacobian form and gives 1 for a point at infinity on either side.
Quadripoint pairing(const CurveBipoint& c, const TwistBipoint& t) {
  Quadripoint result;
  optate_prepared_struct lines;
  for (std::size_t j = 0; j < 2; ++j) {
    optate_prepare(&lines, t[j]);
    for (std::size_t i = 0; i < 2; ++i) optate_prepared(result[2 * i + j], &lines, c[i]);
  }
  return result;
}
