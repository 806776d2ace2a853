#include "kavori/kit/fp.hpp"

#include <array>

namespace kavori {

KAVORI_KIT_BEGIN

namespace {

using detail::p;

// R^2 mod p: Montgomery conversion in, and the start of the inversion.
constexpr uint64_t r2[4] = {0x9c21c3ff7e444f56ULL, 0x409ed151b2efb0c2ULL, 0x0c6dc37b80fb1651ULL,
                            0x7c36e0e62c2380b7ULL};

bool less_than(const uint64_t a[4], const uint64_t b[4]) {
  for (int i = 3; i >= 0; i--)
    if (a[i] != b[i]) return a[i] < b[i];
  return false;
}

// The inversion: the divsteps of Bernstein and Yang ("Fast constant-time gcd
// computation and modular inversion", 2019), in batches of 62 on the low
// words, each batch's transition matrix then applied to the full values.
// Variable time, like the binary algorithm it replaces.
__extension__ typedef __int128 i128;

// A signed integer in five limbs of 62 bits, least significant first: limbs
// 0..3 in [0, 2^62), limb 4 signed, so that a batch's division by 2^62 is a
// shift by one limb.
struct limbs {
  int64_t v[5];
};
constexpr int64_t limb_mask = ((int64_t)1 << 62) - 1;

constexpr limbs to_limbs(const uint64_t w[4]) {
  return {{(int64_t)(w[0] & limb_mask), (int64_t)(((w[0] >> 62) | (w[1] << 2)) & limb_mask),
           (int64_t)(((w[1] >> 60) | (w[2] << 4)) & limb_mask), (int64_t)(((w[2] >> 58) | (w[3] << 6)) & limb_mask),
           (int64_t)(w[3] >> 56)}};
}

// x in [0, 2^256).
void from_limbs(uint64_t w[4], const limbs& x) {
  w[0] = (uint64_t)x.v[0] | (uint64_t)x.v[1] << 62;
  w[1] = (uint64_t)x.v[1] >> 2 | (uint64_t)x.v[2] << 60;
  w[2] = (uint64_t)x.v[2] >> 4 | (uint64_t)x.v[3] << 58;
  w[3] = (uint64_t)x.v[3] >> 6 | (uint64_t)x.v[4] << 56;
}

// The low 64 bits of x (two's complement).
uint64_t low_word(const limbs& x) { return (uint64_t)x.v[0] | (uint64_t)x.v[1] << 62; }

constexpr limbs p_limbs = to_limbs(p);
// -p^-1 mod 2^62.
constexpr uint64_t p_inv_neg62 = detail::p_inv_neg & (uint64_t)limb_mask;

// x^-1 mod 2^8 for odd x: x * x = 1 mod 8, and each Newton step x (2 - a x)
// doubles the bits.
constexpr uint8_t inverse_mod_256(uint8_t a) {
  uint32_t x = a;
  x *= 2 - a * x;
  x *= 2 - a * x;
  return (uint8_t)x;
}

struct inverse_table {
  uint8_t v[128];
};
constexpr inverse_table make_inverse_table() {
  inverse_table t{};
  for (int i = 0; i < 128; i++) t.v[i] = inverse_mod_256((uint8_t)(2 * i + 1));
  return t;
}
// (2i + 1)^-1 mod 2^8 at index i.
constexpr inverse_table inverses_mod_256 = make_inverse_table();

// The transition of a batch: (f, g) -> (u f + v g, q f + r g) / 2^62.
struct transition {
  int64_t u, v, q, r;
};

// 62 divsteps from (delta, f, g), f odd, on the low words of f and g (which
// decide them all): returns the new delta and the transition. One divstep is
// (1 - delta, g, (g - f) / 2) if delta > 0 and g is odd, else (1 + delta, f,
// (g + (g mod 2) f) / 2). Here a run of halvings is taken at once (the
// trailing zeros of g), and, once g is odd and delta <= 0, the next k =
// min(1 - delta, steps left, 8) steps too, in which no swap can occur: they
// add w f to g with w = -g f^-1 mod 2^k, which clears the low k bits, and the
// next run of halvings divides them out. |u| + |v| and |q| + |r| stay within
// 2^(steps done), so the words hold the matrix.
int64_t divsteps(int64_t delta, uint64_t f, uint64_t g, transition& t) {
  uint64_t u = 1, v = 0, q = 0, r = 1;
  int left = 62;
  for (;;) {
    const int zeros = __builtin_ctzll(g | (uint64_t)1 << left);
    g >>= zeros;
    u <<= zeros;
    v <<= zeros;
    delta += zeros;
    left -= zeros;
    if (left == 0) break;
    if (delta > 0) {
      const uint64_t f0 = f, u0 = u, v0 = v;
      f = g;
      g = 0 - f0;
      u = q;
      v = r;
      q = 0 - u0;
      r = 0 - v0;
      delta = -delta;
    }
    int k = (int)(1 - delta);
    if (k > left) k = left;
    if (k > 8) k = 8;
    const uint64_t w = (g * (0 - (uint64_t)inverses_mod_256.v[(f >> 1) & 127])) & (((uint64_t)1 << k) - 1);
    g += w * f;
    q += w * u;
    r += w * v;
  }
  t = {(int64_t)u, (int64_t)v, (int64_t)q, (int64_t)r};
  return delta;
}

// (f, g) = (u f + v g, q f + r g) / 2^62, exact.
void apply_to_fg(const transition& t, limbs& f, limbs& g) {
  i128 cf = ((i128)t.u * f.v[0] + (i128)t.v * g.v[0]) >> 62;
  i128 cg = ((i128)t.q * f.v[0] + (i128)t.r * g.v[0]) >> 62;
  for (int i = 1; i < 5; i++) {
    cf += (i128)t.u * f.v[i] + (i128)t.v * g.v[i];
    cg += (i128)t.q * f.v[i] + (i128)t.r * g.v[i];
    f.v[i - 1] = (int64_t)cf & limb_mask;
    g.v[i - 1] = (int64_t)cg & limb_mask;
    cf >>= 62;
    cg >>= 62;
  }
  f.v[4] = (int64_t)cf;
  g.v[4] = (int64_t)cg;
}

// x + sign p, sign -1, 0 or 1, in normalized limbs (sign 0 normalizes x).
limbs add_p(const limbs& x, int64_t sign) {
  limbs r;
  int64_t c = 0;
  for (int i = 0; i < 5; i++) {
    c += x.v[i] + sign * p_limbs.v[i];
    r.v[i] = i < 4 ? c & limb_mask : c;
    c >>= 62;
  }
  return r;
}

// (d, e) = (u d + v e, q d + r e) / 2^62 mod p: adding m p with m = -(u d +
// v e) p^-1 mod 2^62, 0 <= m < 2^62, makes the division exact. With |d|,
// |e| < B before, |u| + |v| <= 2^62 keeps them below B + p after: below
// (n + 1) p after n batches, far inside the limbs.
void apply_to_de(const transition& t, limbs& d, limbs& e) {
  i128 cd = (i128)t.u * d.v[0] + (i128)t.v * e.v[0];
  i128 ce = (i128)t.q * d.v[0] + (i128)t.r * e.v[0];
  const int64_t md = (int64_t)(((uint64_t)cd * p_inv_neg62) & limb_mask);
  const int64_t me = (int64_t)(((uint64_t)ce * p_inv_neg62) & limb_mask);
  cd = (cd + (i128)md * p_limbs.v[0]) >> 62;
  ce = (ce + (i128)me * p_limbs.v[0]) >> 62;
  for (int i = 1; i < 5; i++) {
    cd += (i128)t.u * d.v[i] + (i128)t.v * e.v[i] + (i128)md * p_limbs.v[i];
    ce += (i128)t.q * d.v[i] + (i128)t.r * e.v[i] + (i128)me * p_limbs.v[i];
    d.v[i - 1] = (int64_t)cd & limb_mask;
    e.v[i - 1] = (int64_t)ce & limb_mask;
    cd >>= 62;
    ce >>= 62;
  }
  d.v[4] = (int64_t)cd;
  e.v[4] = (int64_t)ce;
}

bool is_zero(const limbs& x) { return (x.v[0] | x.v[1] | x.v[2] | x.v[3] | x.v[4]) == 0; }

}  // namespace

void fpe_setzero(fpe_t rop) { *rop = fpe_struct{}; }

void fpe_setone(fpe_t rop) {
  for (int i = 0; i < 4; i++) rop->v[i] = detail::r1[i];
}

// On the stored words x = a R: f = p, g = x, with d = 0 and e = R^2 so that
// f = d x R^-2 and g = e x R^-2 (mod p) hold throughout. The divsteps end
// with g = 0 and f = +-1 (the gcd), within 741 of them by the bound of
// Bernstein and Yang, so within 12 batches (about 9 in practice); then +-d,
// below 13 p in magnitude and almost always in (-p, 2p), reduced into
// [0, p), is x^-1 R^2 = a^-1 R.
void fpe_invert(fpe_t rop, const fpe_t op) {
  if (fpe_iszero(op)) {
    fpe_setzero(rop);
    return;
  }
  limbs f = p_limbs, g = to_limbs(op->v), d{}, e = to_limbs(r2);
  int64_t delta = 1;
  while (!is_zero(g)) {
    transition t;
    delta = divsteps(delta, low_word(f), low_word(g), t);
    apply_to_fg(t, f, g);
    apply_to_de(t, d, e);
  }
  if (f.v[4] < 0) d = add_p(limbs{{-d.v[0], -d.v[1], -d.v[2], -d.v[3], -d.v[4]}}, 0);
  while (d.v[4] < 0) d = add_p(d, 1);
  for (limbs t = add_p(d, -1); t.v[4] >= 0; t = add_p(d, -1)) d = t;
  from_limbs(rop->v, d);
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
