/*
 * Takes square roots in F_p and F_p2 by a fixed power, and reads the parity of an F_p element.
 * sqrt_fp2 reduces its problem to calls of sqrt_fp. Both root functions square their candidate
 * before accepting it, and leave rop untouched when they return false.
 */
#include "detail/field_sqrt.hpp"

#include <array>
#include <cstdint>

namespace kavori::detail {

namespace {

// (p + 1) / 4 as four words, least significant first.
constexpr std::array<std::uint64_t, 4> quarter_p_plus_1() {
  std::array<std::uint64_t, 4> e{};
  std::uint64_t carry = 1;
  for (int i = 0; i < 4; ++i) {
    e[i] = bn_p[i] + carry;
    // The word is below the carry just when adding 1 wrapped it to 0.
    carry = e[i] < carry ? 1 : 0;
  }
  for (int i = 0; i < 4; ++i) e[i] = (e[i] >> 2) | (i < 3 ? e[i + 1] << 62 : carry << 62);
  return e;
}

constexpr std::array<std::uint64_t, 4> sqrt_exponent = quarter_p_plus_1();

// rop = op^e, left to right with a table of op^0 ... op^15.
void pow_fixed(fpe_t rop, const fpe_t op, const std::array<std::uint64_t, 4>& e) {
  fpe_t table[16];
  fpe_setone(table[0]);
  fpe_set(table[1], op);
  for (int i = 2; i < 16; ++i) fpe_mul(table[i], table[i - 1], op);
  fpe_t r;
  fpe_setone(r);
  bool started = false;
  for (int nibble = 63; nibble >= 0; --nibble) {
    const unsigned digit = (e[nibble / 16] >> (4 * (nibble % 16))) & 15;
    if (started)
      for (int k = 0; k < 4; ++k) fpe_square(r, r);
    if (digit != 0) {
      fpe_mul(r, r, table[digit]);
      started = true;
    }
  }
  fpe_set(rop, r);
}

// 1/2 in F_p, made once.
const fpe_struct& one_half() {
  static const fpe_struct half = [] {
    fpe_t two, r;
    fpe_setone(two);
    fpe_double(two, two);
    fpe_invert(r, two);
    return *r;
  }();
  return half;
}

}  // namespace

bool sqrt_fp(fpe_t rop, const fpe_t op) {
  fpe_t root, check;
  // Works because p is 3 mod 4. For p = 23 the exponent is 6: 2^6 is 18, and 18^2 is 2 again. For
  // a non-square the result squares to -op, which the comparison catches.
  pow_fixed(root, op, sqrt_exponent);
  fpe_square(check, root);
  if (!fpe_iseq(check, op)) return false;
  fpe_set(rop, root);
  return true;
}

bool sqrt_fp2(fp2e_t rop, const fp2e_t op) {
  const fpe_struct& a1 = op->m_a;  // the coefficient of i
  const fpe_struct& a0 = op->m_b;
  fpe_t x0, x1;
  // Handled apart because x0 may be 0 here, and the general case divides by 2 x0. The root is then
  // real or a pure multiple of i.
  if (fpe_iszero(&a1)) {
    if (sqrt_fp(x0, &a0)) {
      fpe_setzero(x1);
    } else {
      fpe_t minus;
      fpe_neg(minus, &a0);
      if (!sqrt_fp(x1, minus)) return false;
      fpe_setzero(x0);
    }
  } else {
    fpe_t norm, t, d;
    const fpe_struct* half = &one_half();
    // For 3 + 4i the norm is 25, d = 5, t = 4, x0 = 2 and x1 = 4/4 = 1. With d = -5 the other sign
    // gives the same t.
    fpe_square(norm, &a0);
    fpe_square(t, &a1);
    fpe_add(norm, norm, t);
    if (!sqrt_fp(d, norm)) return false;
    // t = (a0 + d)/2, or (a0 - d)/2 when that is no square.
    fpe_add(t, &a0, d);
    fpe_mul(t, t, half);
    if (!sqrt_fp(x0, t)) {
      fpe_sub(t, &a0, d);
      fpe_mul(t, t, half);
      if (!sqrt_fp(x0, t)) return false;
    }
    fpe_t twice;
    fpe_double(twice, x0);
    fpe_invert(twice, twice);
    fpe_mul(x1, &a1, twice);
  }
  fp2e_t root, check;
  _2fpe_to_fp2e(root, x1, x0);
  fp2e_square(check, root);
  if (!fp2e_iseq(check, op)) return false;
  fp2e_set(rop, root);
  return true;
}

bool fp_is_odd(const fpe_t a) {
  std::uint64_t w[4];
  fpe_get_words(w, a);
  return (w[0] & 1) != 0;
}

}  // namespace kavori::detail
