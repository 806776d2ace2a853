/*
 * Expands two-word weights into scalars mod n and hands G1 sums to multi_scalar_mul.
 */
#include "detail/g1_multi_scalar.hpp"

namespace kavori::detail {

ScalarModN split_weight(const ScalarModN& w) {
  static const ScalarModN lambda = ScalarModN::from_words(bn_glv_lambda);
  const scalar_t& words = w.to_scalar_t();
  // Words 2 and 3 are ignored: words 3, 2 give 3 + 2 lambda mod n.
  return ScalarModN(words[0]) + ScalarModN(words[1]) * lambda;
}

curvepoint_fp_struct g1_sum_of_multiples(std::span<const curvepoint_fp_struct> points,
                                         std::span<const ScalarWords> scalars, MsmThreads threads) {
  const std::span<const scalar_t> words(reinterpret_cast<const scalar_t*>(scalars.data()), scalars.size());
  return multi_scalar_mul(points, words, threads);
}

}  // namespace kavori::detail
