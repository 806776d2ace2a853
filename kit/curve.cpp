#include "kavori/kit/curve.hpp"

#include <vector>

#include "kavori/kit/constants.hpp"
#include "kavori/kit/multiscalar.hpp"
#include "detail/fixed_base.hpp"
#include "detail/g1.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

namespace {

// Window width for two parts of 128 bits.
constexpr int glv_width = 5;

// The generator's table: 17 windows of 128 affine points (136 KiB), so a
// multiple of it costs at most 34 mixed additions; built on first use.
const fixed_base_table<g1, 128, 8>& generator_table() {
  static const fixed_base_table<g1, 128, 8> table(bn_curvegen);
  return table;
}

// op is the generator in its affine form.
bool is_generator(const curvepoint_fp_t op) {
  return fpe_isone(&op->m_z) && fpe_iseq(&op->m_x, &bn_curvegen->m_x) && fpe_iseq(&op->m_y, &bn_curvegen->m_y);
}

}  // namespace

void curvepoint_fp_set(curvepoint_fp_t rop, const curvepoint_fp_t op) { detail::set<g1>(rop, op); }

void curvepoint_fp_setneutral(curvepoint_fp_t rop) { detail::setneutral<g1>(rop); }

void curvepoint_fp_double(curvepoint_fp_t rop, const curvepoint_fp_t op) { detail::dbl<g1>(rop, op); }

void curvepoint_fp_add_vartime(curvepoint_fp_t rop, const curvepoint_fp_t a, const curvepoint_fp_t b) {
  detail::add<g1>(rop, a, b);
}

void curvepoint_fp_neg(curvepoint_fp_t rop, const curvepoint_fp_t op) { detail::neg<g1>(rop, op); }

void curvepoint_fp_makeaffine(curvepoint_fp_t op) { detail::makeaffine<g1>(op); }

void curvepoint_fp_makeaffine_all(curvepoint_fp_struct* pts, size_t count) {
  std::vector<fpe_struct> prefix(count);
  detail::makeaffine_all<g1>(pts, prefix.data(), count);
}

// E has prime order n, so the GLV splitting holds for every point.
void curvepoint_fp_scalarmult_vartime(curvepoint_fp_t rop, const curvepoint_fp_t op, const scalar_t k) {
  signed_scalar parts[2];
  scalar_split(parts, k, glv);
  if (is_generator(op) && generator_table().mul(rop, parts, 2)) return;
  detail::mul_vartime<detail::jacobian_group<g1>, detail::jacobian_table<g1>>(rop, op, parts, 2, glv_width);
}

int curvepoint_fp_oncurve(const curvepoint_fp_t op) { return detail::oncurve<g1>(op); }

int curvepoint_fp_iseq(const curvepoint_fp_t a, const curvepoint_fp_t b) { return detail::iseq<g1>(a, b); }

KAVORI_KIT_END

}  // namespace kavori
