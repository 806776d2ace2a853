#include "kavori/kit/fp.hpp"

#include <array>

namespace kavori {

KAVORI_KIT_BEGIN

namespace {

using detail::p;
using detail::u128;

// R^2 and R^3 mod p: Montgomery conversion in, and the correction after the
// plain binary inverse of a stored value.
constexpr uint64_t r2[4] = {0x9c21c3ff7e444f56ULL, 0x409ed151b2efb0c2ULL, 0x0c6dc37b80fb1651ULL,
                            0x7c36e0e62c2380b7ULL};
constexpr uint64_t r3[4] = {0x2af2dfb9324a5bb8ULL, 0x388f899054f538a4ULL, 0xdf2ff66396b107a7ULL,
                            0x24ebbbb3a2529292ULL};

bool less_than(const uint64_t a[4], const uint64_t b[4]) {
  for (int i = 3; i >= 0; i--)
    if (a[i] != b[i]) return a[i] < b[i];
  return false;
}

// x = x / 2^k mod p for x < p, 1 <= k <= 63: adding m * p with
// m = -x p^-1 mod 2^k makes the sum divisible by 2^k, and the sum is below
// 2^k * p, so the quotient is again below p.
void halve_mod_p(uint64_t x[4], int k) {
  uint64_t m = (x[0] * detail::p_inv_neg) & ((uint64_t(1) << k) - 1);
  uint64_t s[5], c = 0;
  for (int j = 0; j < 4; j++) {
    u128 t = (u128)m * p[j] + x[j] + c;
    s[j] = (uint64_t)t;
    c = (uint64_t)(t >> 64);
  }
  s[4] = c;
  for (int j = 0; j < 4; j++) x[j] = (s[j] >> k) | (s[j + 1] << (64 - k));
}

// Strips the trailing zero bits of u != 0 and divides x by as many powers of
// 2 modulo p, so that x * op = u (mod p) keeps holding.
void make_odd(uint64_t u[4], uint64_t x[4]) {
  int words = 0;
  while (u[words] == 0) words++;
  int bits = __builtin_ctzll(u[words]);
  for (int j = 0; j < 4; j++) u[j] = j + words < 4 ? u[j + words] : 0;
  if (bits)
    for (int j = 0; j < 4; j++) u[j] = (u[j] >> bits) | (j < 3 ? u[j + 1] << (64 - bits) : 0);
  for (int k = 64 * words + bits; k > 0; k -= 63) halve_mod_p(x, k < 63 ? k : 63);
}

// u = u - v and x = x - y mod p, then u made odd again.
void reduce_step(uint64_t u[4], const uint64_t v[4], fpe_t x, const fpe_t y) {
  uint64_t borrow = 0;
  for (int j = 0; j < 4; j++) u[j] = detail::sub_borrow(u[j], v[j], borrow);
  fpe_sub(x, x, y);
  make_odd(u, x->v);
}

}  // namespace

void fpe_setzero(fpe_t rop) { *rop = fpe_struct{}; }

void fpe_setone(fpe_t rop) {
  for (int i = 0; i < 4; i++) rop->v[i] = detail::r1[i];
}

// Binary extended Euclid on the stored words x = a * R (Menezes et al.,
// Guide to Elliptic Curve Cryptography, Algorithm 2.22, with all trailing
// zeros stripped at once): keeps x1 * x = u and x2 * x = v (mod p) while
// gcd(u, v) is driven to 1. Then x^-1 * R^3 * R^-1 = a^-1 * R.
void fpe_invert(fpe_t rop, const fpe_t op) {
  if (fpe_iszero(op)) {
    fpe_setzero(rop);
    return;
  }
  uint64_t u[4], v[4];
  fpe_t x1 = {{{1, 0, 0, 0}}}, x2 = {{{0, 0, 0, 0}}};
  for (int j = 0; j < 4; j++) {
    u[j] = op->v[j];
    v[j] = p[j];
  }
  make_odd(u, x1->v);
  while (u[0] != v[0] || u[1] != v[1] || u[2] != v[2] || u[3] != v[3]) {
    if (less_than(v, u))
      reduce_step(u, v, x1, x2);
    else
      reduce_step(v, u, x2, x1);
  }
  detail::mont_mul(rop->v, x1->v, r3);
}

int fpe_set_words(fpe_t rop, const uint64_t w[4]) {
  if (!less_than(w, p)) return 0;
  detail::mont_mul(rop->v, w, r2);
  return 1;
}

void fpe_get_words(uint64_t w[4], const fpe_t op) {
  fpdbl_t t = {{{op->v[0], op->v[1], op->v[2], op->v[3], 0, 0, 0, 0}}};
  fpe_t r;
  fpdbl_reduce(r, t);
  for (int i = 0; i < 4; i++) w[i] = r->v[i];
}

namespace {

// (p + 1) / 4 as four words, least significant first.
constexpr std::array<uint64_t, 4> quarter_p_plus_1() {
  std::array<uint64_t, 4> e{};
  uint64_t carry = 1;
  for (int i = 0; i < 4; ++i) {
    e[i] = p[i] + carry;
    carry = e[i] < carry ? 1 : 0;
  }
  for (int i = 0; i < 4; ++i) e[i] = (e[i] >> 2) | (i < 3 ? e[i + 1] << 62 : carry << 62);
  return e;
}

constexpr std::array<uint64_t, 4> sqrt_exponent = quarter_p_plus_1();

}  // namespace

int fpe_sqrt(fpe_t rop, const fpe_t op) {
  // Left to right over the 4-bit digits of the exponent, with op^0 ... op^15.
  fpe_t table[16], root, check;
  fpe_setone(table[0]);
  fpe_set(table[1], op);
  for (int i = 2; i < 16; ++i) fpe_mul(table[i], table[i - 1], op);
  fpe_setone(root);
  bool started = false;
  for (int nibble = 63; nibble >= 0; --nibble) {
    const unsigned digit = (sqrt_exponent[nibble / 16] >> (4 * (nibble % 16))) & 15;
    if (started)
      for (int k = 0; k < 4; ++k) fpe_square(root, root);
    if (digit != 0) {
      fpe_mul(root, root, table[digit]);
      started = true;
    }
  }
  fpe_square(check, root);
  if (!fpe_iseq(check, op)) return 0;
  fpe_set(rop, root);
  return 1;
}

const char* fpe_arithmetic() {
#if defined(KAVORI_KIT_MULX)
  return "mulx/adx";
#else
  return "portable";
#endif
}

KAVORI_KIT_END

}  // namespace kavori
