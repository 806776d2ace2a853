#include "detail/g1_multi_scalar.hpp"

#include <algorithm>
#include <vector>

#include "kavori/bgn/threads.hpp"

namespace kavori::detail {

ScalarModN split_weight(const ScalarModN& w) {
  static const ScalarModN lambda = ScalarModN::from_words(bn_glv_lambda);
  const scalar_t& words = w.to_scalar_t();
  return ScalarModN(words[0]) + ScalarModN(words[1]) * lambda;
}

void g1_multi_scalar(curvepoint_fp_struct& rop, std::span<const curvepoint_fp_struct> points,
                     std::span<const ScalarWords> scalars) {
  curvepoint_fp_msm_vartime(&rop, points.data(), reinterpret_cast<const scalar_t*>(scalars.data()), points.size());
}

// Pieces of at least 4,096 terms, where Pippenger's method is past most of
// its gain per term, and at most one per thread.
curvepoint_fp_struct g1_sum_of_multiples(std::span<const curvepoint_fp_struct> points,
                                         std::span<const ScalarWords> scalars) {
  constexpr std::size_t least = 4096;
  const std::size_t count = points.size();
  const std::size_t pieces = std::max<std::size_t>(1, std::min(thread_limit(), count / least));
  const std::size_t size = (count + pieces - 1) / pieces;
  std::vector<curvepoint_fp_struct> sums(pieces);
  parallel_for(
      pieces,
      [&](std::size_t p) {
        const std::size_t begin = std::min(count, p * size), end = std::min(count, begin + size);
        g1_multi_scalar(sums[p], points.subspan(begin, end - begin), scalars.subspan(begin, end - begin));
      },
      1);
  curvepoint_fp_struct total = sums[0];
  for (std::size_t p = 1; p < pieces; ++p) curvepoint_fp_add_vartime(&total, &total, &sums[p]);
  return total;
}

}  // namespace kavori::detail
