#include "kavori/kit/msm.hpp"

#include "detail/g1.hpp"
#include "detail/g2.hpp"
#include "detail/msm_buckets.hpp"
#include "detail/msm_interleaved.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

namespace {

// The method for one group: interleaved width-w NAF below `threshold` terms
// (finite points with scalars not 0 mod n), buckets from there on.
template <class F>
void multi_mul(typename F::point* rop, const typename F::point* points, const scalar_t* scalars, size_t count,
               const scalar_lattice& lattice, int w, size_t threshold) {
  const detail::split_terms<F> terms(points, scalars, count, lattice);
  if (terms.size() < threshold)
    detail::interleaved<F>(rop, terms, w);
  else
    detail::buckets<F>(rop, terms);
}

// Widths as in the single multiplications (two parts of 128 bits, four of
// 66); the thresholds are where the buckets overtake the interleaving in
// kavori-bench (BM_msm_g1, BM_msm_g2).
constexpr int g1_width = 5, g2_width = 4;
constexpr size_t g1_threshold = 16, g2_threshold = 8;

}  // namespace

void curvepoint_fp_msm_vartime(curvepoint_fp_t rop, const curvepoint_fp_struct* points, const scalar_t* scalars,
                               size_t count) {
  multi_mul<g1>(rop, points, scalars, count, glv, g1_width, g1_threshold);
}

void twistpoint_fp2_msm_vartime(twistpoint_fp2_t rop, const twistpoint_fp2_struct* points, const scalar_t* scalars,
                                size_t count) {
  multi_mul<g2>(rop, points, scalars, count, detail::frobenius_lattice, g2_width, g2_threshold);
}

KAVORI_KIT_END

}  // namespace kavori
