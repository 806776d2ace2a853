#include "kavori/kit/twist.hpp"

#include <vector>

#include "kavori/kit/constants.hpp"
#include "kavori/kit/multiscalar.hpp"
#include "detail/fixed_base.hpp"
#include "detail/g2.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

namespace {

// Window widths for four parts of 66 bits, or one of 256 bits, chosen by
// measurement (BM_g2_scalarmult, BM_g2_scalarmult_generic) and by the
// operation count: each further table entry costs about what one addition
// saved does.
constexpr int gls_width = 5;
constexpr int generic_width = 5;

// The generator's table: 9 windows of 128 affine points (144 KiB), so a
// multiple of it costs at most 36 mixed additions and the three steps of
// Horner's rule in psi; built on first use.
const fixed_base_table<g2, 66, 8>& generator_table() {
  static const fixed_base_table<g2, 66, 8> table(bn_twistgen);
  return table;
}

// op is the generator in its affine form.
bool is_generator(const twistpoint_fp2_t op) {
  return fp2e_isone(&op->m_z) && fp2e_iseq(&op->m_x, &bn_twistgen->m_x) && fp2e_iseq(&op->m_y, &bn_twistgen->m_y);
}

// k * op along psi, by the generator's table where op is the generator.
void mul_split(twistpoint_fp2_t rop, const twistpoint_fp2_t op, const scalar_t k) {
  signed_scalar parts[4];
  scalar_split(parts, k, detail::frobenius_lattice);
  if (is_generator(op) && generator_table().mul(rop, parts, 4)) return;
  detail::mul_vartime<detail::jacobian_group<g2>, detail::jacobian_table<g2>>(rop, op, parts, 4, gls_width);
}

}  // namespace

void twistpoint_fp2_set(twistpoint_fp2_t rop, const twistpoint_fp2_t op) { detail::set<g2>(rop, op); }

void twistpoint_fp2_setneutral(twistpoint_fp2_t rop) { detail::setneutral<g2>(rop); }

void twistpoint_fp2_double(twistpoint_fp2_t rop, const twistpoint_fp2_t op) { detail::dbl<g2>(rop, op); }

void twistpoint_fp2_add_vartime(twistpoint_fp2_t rop, const twistpoint_fp2_t a, const twistpoint_fp2_t b) {
  detail::add<g2>(rop, a, b);
}

void twistpoint_fp2_neg(twistpoint_fp2_t rop, const twistpoint_fp2_t op) { detail::neg<g2>(rop, op); }

void twistpoint_fp2_makeaffine(twistpoint_fp2_t op) { detail::makeaffine<g2>(op); }

void twistpoint_fp2_makeaffine_all(twistpoint_fp2_struct* pts, size_t count) {
  std::vector<fp2e_struct> prefix(count);
  detail::makeaffine_all<g2>(pts, prefix.data(), count);
}

// E'(F_p2) has order n (2p - n) and psi acts as p only on G2, so the generic
// path multiplies by the full four-word k, unsplit and unreduced; the
// generator lies in G2 and takes its table.
void twistpoint_fp2_scalarmult_vartime(twistpoint_fp2_t rop, const twistpoint_fp2_t op, const scalar_t k) {
  if (is_generator(op)) return mul_split(rop, op, k);
  const signed_scalar whole = {{k[0], k[1], k[2], k[3]}, 0};
  detail::mul_vartime<detail::jacobian_group<g2>, detail::jacobian_table<g2>>(rop, op, &whole, 1, generic_width);
}

void twistpoint_fp2_scalarmult_g2_vartime(twistpoint_fp2_t rop, const twistpoint_fp2_t op, const scalar_t k) {
  mul_split(rop, op, k);
}

int twistpoint_fp2_oncurve(const twistpoint_fp2_t op) { return detail::oncurve<g2>(op); }

int twistpoint_fp2_ingroup(const twistpoint_fp2_t op) {
  twistpoint_fp2_t multiple;
  twistpoint_fp2_scalarmult_vartime(multiple, op, bn_n);
  return detail::isinfinity<g2>(multiple);
}

int twistpoint_fp2_iseq(const twistpoint_fp2_t a, const twistpoint_fp2_t b) { return detail::iseq<g2>(a, b); }

KAVORI_KIT_END

}  // namespace kavori
