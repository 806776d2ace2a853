#include "kavori/bgn/pairing.hpp"

#include "detail/operation_counter.hpp"
#include "kavori/bgn/threads.hpp"

#include <stdexcept>
#include <vector>

namespace kavori {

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

// The four components are independent multi-pairings, computed on the
// library's threads (each writes its own component, so the value does not
// depend on the thread count); inside a parallel loop over many sums, as the
// tally's, they are four pieces of work each.
Quadripoint pairing_sum(std::span<const CurveBipoint> c, std::span<const PreparedTwistBipoint> t) {
  if (c.size() != t.size()) throw std::invalid_argument("pairing_sum: rows of different lengths");
  Quadripoint result;
  kavori::detail::count_operation(kavori::Operation::miller_loop, 4 * c.size());
  if (!c.empty()) kavori::detail::count_operation(kavori::Operation::final_exponentiation, 4);
  kavori::parallel_for(
      4,
      [&](std::size_t k) {
        const std::size_t i = k / 2, j = k % 2;
        std::vector<const curvepoint_fp_struct*> points(c.size());
        std::vector<const optate_prepared_struct*> lines(c.size());
        for (std::size_t r = 0; r < c.size(); ++r) {
          points[r] = c[r][i];
          lines[r] = &t[r][j];
        }
        optate_multi(result[k], lines.data(), points.data(), c.size());
      },
      1);
  return result;
}

}  // namespace kavori
