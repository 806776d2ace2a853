#include "kavori/kit/curve.hpp"

#include <vector>

#include "kavori/kit/constants.hpp"
#include "kavori/kit/multiscalar.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

namespace {

// E: y^2 = x^3 + 3 over F_p, for the shared Jacobian formulas.
struct g1 {
  using elem = fpe_struct;
  using point = curvepoint_fp_struct;
  // 3 in Montgomery form.
  static constexpr fpe_struct b = {{0x8630a1e229d50ffdULL, 0x583653ea5c7373e9ULL, 0xabd060661867b356ULL, 0x3176f68f8ace581fULL}};
  static constexpr auto add = fpe_add, sub = fpe_sub, mul = fpe_mul;
  static constexpr auto neg = fpe_neg, dbl = fpe_double, triple = fpe_triple, square = fpe_square, invert = fpe_invert,
                        set = fpe_set;
  static constexpr auto setzero = fpe_setzero, setone = fpe_setone;
  static constexpr auto iszero = fpe_iszero, isone = fpe_isone;
  static constexpr auto iseq = fpe_iseq;

  // The GLV endomorphism (x, y) -> (beta x, y), which is multiplication by
  // lambda on E; in Jacobian coordinates X is scaled, for any z.
  static void endo(point* rop, const point* op) {
    fpe_mul(&rop->m_x, &op->m_x, &bn_glv_beta);
    fpe_set(&rop->m_y, &op->m_y);
    fpe_set(&rop->m_z, &op->m_z);
    fpe_setzero(&rop->m_t);
  }
};

// Gallant-Lambert-Vanstone splitting for lambda = 36u^3 + 18u^2 + 6u + 1: the
// rows (2u + 1, -(6u^2 + 2u)) and (6u^2 + 4u + 1, 2u + 1) span the lattice
// (determinant n); the parts are below 2^128.
constexpr scalar_lattice glv = {
    2,
    {{scalar_poly_u(0, 2, 1), scalar_poly_u(-6, -2, 0)}, {scalar_poly_u(6, 4, 1), scalar_poly_u(0, 2, 1)}},
    {{{0x424dd4af740d1660ULL, 0x0000000000000001ULL, 0, 0}, 0},
     {{0xae13553c7c4a4446ULL, 0x55ae596cffd56e3dULL, 0x0000000000000001ULL, 0}, 0}}};

// Window width for two parts of 128 bits.
constexpr int glv_width = 5;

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
  detail::mul_vartime<detail::jacobian_group<g1>>(rop, op, parts, 2, glv_width);
}

int curvepoint_fp_oncurve(const curvepoint_fp_t op) { return detail::oncurve<g1>(op); }

KAVORI_KIT_END

}  // namespace kavori
