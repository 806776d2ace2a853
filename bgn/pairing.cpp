#include "kavori/bgn/pairing.hpp"

#include "bgn/detail/operation_counter.hpp"

#include <stdexcept>
#include <vector>

// Each G2 component is prepared once (its Miller-loop lines) and paired with
// both G1 components: the values of four full pairings at the cost of two
// line computations and four G1-side evaluations. The kit takes points in any
// Jacobian form and gives 1 for a point at infinity on either side.
Quadripoint pairing(const CurveBipoint& c, const TwistBipoint& t) {
  Quadripoint result;
  optate_prepared_struct lines;
  kavori::detail::count_operation(kavori::Operation::miller_loop, 4);
  kavori::detail::count_operation(kavori::Operation::final_exponentiation, 4);
  for (std::size_t j = 0; j < 2; ++j) {
    optate_prepare(&lines, t[j]);
    for (std::size_t i = 0; i < 2; ++i) optate_prepared(result[2 * i + j], &lines, c[i]);
  }
  return result;
}

// The G1 points of each multi-pairing are made affine by the kit in one batch.
Quadripoint pairing_sum(std::span<const CurveBipoint> c, std::span<const PreparedTwistBipoint> t) {
  if (c.size() != t.size()) throw std::invalid_argument("pairing_sum: rows of different lengths");
  Quadripoint result;
  std::vector<const curvepoint_fp_struct*> points(c.size());
  std::vector<const optate_prepared_struct*> lines(c.size());
  kavori::detail::count_operation(kavori::Operation::miller_loop, 4 * c.size());
  if (!c.empty()) kavori::detail::count_operation(kavori::Operation::final_exponentiation, 4);
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t r = 0; r < c.size(); ++r) points[r] = c[r][i];
    for (std::size_t j = 0; j < 2; ++j) {
      for (std::size_t r = 0; r < t.size(); ++r) lines[r] = &t[r][j];
      optate_multi(result[2 * i + j], lines.data(), points.data(), c.size());
    }
  }
  return result;
}
