#include "kavori/kit/curve.hpp"

#include <vector>

#include "kavori/kit/constants.hpp"
#include "kavori/kit/multiscalar.hpp"
#include "kit/detail/g1.hpp"

KAVORI_KIT_BEGIN

using detail::g1;
using detail::glv;

namespace {

// Window width for two parts of 128 bits.
constexpr int glv_width = 5;

}  // namespace

void curvepoint_fp_set(curvepoint_fp_t rop, const curvepoint_fp_t op) { jacobian::set<g1>(rop, op); }

void curvepoint_fp_setneutral(curvepoint_fp_t rop) { jacobian::setneutral<g1>(rop); }

void curvepoint_fp_double(curvepoint_fp_t rop, const curvepoint_fp_t op) { jacobian::dbl<g1>(rop, op); }

void curvepoint_fp_add_vartime(curvepoint_fp_t rop, const curvepoint_fp_t a, const curvepoint_fp_t b) {
  jacobian::add<g1>(rop, a, b);
}

void curvepoint_fp_neg(curvepoint_fp_t rop, const curvepoint_fp_t op) { jacobian::neg<g1>(rop, op); }

void curvepoint_fp_makeaffine(curvepoint_fp_t op) { jacobian::makeaffine<g1>(op); }

void curvepoint_fp_makeaffine_all(curvepoint_fp_struct* pts, size_t count) {
  std::vector<fpe_struct> prefix(count);
  jacobian::makeaffine_all<g1>(pts, prefix.data(), count);
}

// E has prime order n, so the GLV splitting holds for every point.
void curvepoint_fp_scalarmult_vartime(curvepoint_fp_t rop, const curvepoint_fp_t op, const scalar_t k) {
  signed_scalar parts[2];
  scalar_split(parts, k, glv);
  multiscalar::mul_vartime<multiscalar::jacobian_group<g1>>(rop, op, parts, 2, glv_width);
}

int curvepoint_fp_oncurve(const curvepoint_fp_t op) { return jacobian::oncurve<g1>(op); }

KAVORI_KIT_END
