// F_p, the prime field of the curve, p = 36u^4 + 36u^3 + 24u^2 + 6u + 1.
//
// An element is held in Montgomery form a * R mod p, R = 2^256, as four 64-bit
// words, least significant first, always fully reduced to [0, p): equal values
// have identical words. p > 2^255, so there is no spare bit above the value;
// additions keep the carry word.
//
// The hot routines (add, sub, mul, square and the lazy-reduction helpers) are
// defined inline below so that the tower above can inline them; see
// kavori/kit/detail/variant.hpp for the two forms they take.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>

#include "kavori/kit/detail/variant.hpp"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace kavori {

struct fpe_struct {
  uint64_t v[4];
};
typedef fpe_struct fpe_t[1];

// A double-width value (eight words, least significant first): an unreduced
// product or a sum of a few of them, for lazy reduction in the tower.
struct fpdbl_struct {
  uint64_t v[8];
};
typedef fpdbl_struct fpdbl_t[1];

// A signed wide value (nine words, two's complement, least significant first):
// exact sums and differences of a few products, for lazy reduction across a
// whole tower multiplication.
struct fpwide_struct {
  uint64_t v[9];
};
typedef fpwide_struct fpwide_t[1];

KAVORI_KIT_BEGIN

void fpe_setzero(fpe_t rop);
void fpe_setone(fpe_t rop);
// op^-1; 0 gives 0.
void fpe_invert(fpe_t rop, const fpe_t op);

// A square root: returns 1 and rop with rop^2 = op when op is a square (0
// included), 0 otherwise (rop unspecified). p = 3 mod 4, so the root is
// op^((p+1)/4) (Euler's criterion): 254 squarings and 63 multiplications
// with a 4-bit window, then one squaring to check.
int fpe_sqrt(fpe_t rop, const fpe_t op);

// The plain value (not Montgomery form) as four words, least significant first.
// fpe_set_words returns 1 on success and 0, leaving rop unchanged, if w >= p.
int fpe_set_words(fpe_t rop, const uint64_t w[4]);
void fpe_get_words(uint64_t w[4], const fpe_t op);

// The form of the kit's arithmetic that this process runs: "mulx/adx" or
// "portable".
const char* fpe_arithmetic();

KAVORI_KIT_END

KAVORI_KIT_INLINE_BEGIN

void fpe_set(fpe_t rop, const fpe_t op);
int fpe_iszero(const fpe_t op);
int fpe_isone(const fpe_t op);
int fpe_iseq(const fpe_t a, const fpe_t b);

void fpe_add(fpe_t rop, const fpe_t a, const fpe_t b);
void fpe_sub(fpe_t rop, const fpe_t a, const fpe_t b);
void fpe_neg(fpe_t rop, const fpe_t op);
void fpe_double(fpe_t rop, const fpe_t op);
void fpe_triple(fpe_t rop, const fpe_t op);
void fpe_mul(fpe_t rop, const fpe_t a, const fpe_t b);
void fpe_square(fpe_t rop, const fpe_t op);

// Lazy reduction. fpdbl_mul: the exact 512-bit product a * b of the stored
// words. fpdbl_add: exact sum, the caller keeps it below 2^512.
// fpdbl_sub: a - b, plus p * 2^256 if that is negative (same residue after
// reduction); the caller keeps b - a below p * 2^256. fpdbl_reduce: Montgomery
// reduction of any value below 2^512 to a fully reduced element, i.e.
// op * R^-1 mod p.
void fpdbl_mul(fpdbl_t rop, const fpe_t a, const fpe_t b);
void fpdbl_add(fpdbl_t rop, const fpdbl_t a, const fpdbl_t b);
void fpdbl_sub(fpdbl_t rop, const fpdbl_t a, const fpdbl_t b);
void fpdbl_reduce(fpe_t rop, const fpdbl_t op);
// Lazy reduction modulo p * 2^256, for values kept in [0, p * 2^256): the
// range of products of reduced elements (below p^2), kept by fpdbl_sub and by
// fpdbl_add_mod (a + b, minus p * 2^256 if that is not below it), and the
// range that fpdbl_reduce_once reduces with one REDC and one subtraction.
void fpdbl_add_mod(fpdbl_t rop, const fpdbl_t a, const fpdbl_t b);
void fpdbl_reduce_once(fpe_t rop, const fpdbl_t op);

// Signed lazy reduction. fpwide_mul: the exact product a * b of the stored
// words. fpwide_add, fpwide_sub: exact, the caller keeps the result's
// magnitude below 2^572. fpwide_reduce: op * R^-1 mod p, fully reduced, for
// any such value.
void fpwide_mul(fpwide_t rop, const fpe_t a, const fpe_t b);
void fpwide_add(fpwide_t rop, const fpwide_t a, const fpwide_t b);
void fpwide_sub(fpwide_t rop, const fpwide_t a, const fpwide_t b);
void fpwide_reduce(fpe_t rop, const fpwide_t op);
// rop = op + e * 2^256, exact: fpwide_reduce then gives the reduction of op
// plus e, as (e * 2^256) R^-1 = e. The caller keeps |op| + p * 2^256 below
// 2^572.
void fpwide_add_fpe(fpwide_t rop, const fpwide_t op, const fpe_t e);

// Word arithmetic behind the inline routines.
KAVORI_KIT_INLINE_END
namespace detail {
KAVORI_KIT_INLINE_BEGIN

__extension__ typedef unsigned __int128 u128;

inline constexpr uint64_t p[4] = {0x185cac6c5e089667ULL, 0xee5b88d120b5b59eULL,
                                  0xaa6fecb86184dc21ULL, 0x8fb501e34aa387f9ULL};
// -p^-1 mod 2^64.
inline constexpr uint64_t p_inv_neg = 0x2387f9007f17daa9ULL;
// R mod p, the Montgomery form of 1.
inline constexpr uint64_t r1[4] = {0xe7a35393a1f76999ULL, 0x11a4772edf4a4a61ULL,
                                   0x559013479e7b23deULL, 0x704afe1cb55c7806ULL};
// 2^511 mod p, and -2^62 * 2^511 mod p: the folding of a signed wide value.
inline constexpr uint64_t fold_2_511[4] = {0x4e10e1ffbf2227abULL, 0xa04f68a8d977d861ULL,
                                           0x8636e1bdc07d8b28ULL, 0x3e1b70731611c05bULL};
inline constexpr uint64_t fold_bias[4] = {0xdd075b50fe6852d0ULL, 0xf569b90efa406eb5ULL,
                                          0x39c3129dd9f440c1ULL, 0x7fe09e6499d90d10ULL};

// Word addition and subtraction with carry: the x86-64 intrinsics compile to
// adc and sbb chains; the portable form goes through 128-bit arithmetic.
#if defined(__x86_64__)
inline uint64_t add_carry(uint64_t a, uint64_t b, uint64_t& carry) {
  unsigned long long s;
  carry = _addcarry_u64((unsigned char)carry, a, b, &s);
  return s;
}

inline uint64_t sub_borrow(uint64_t a, uint64_t b, uint64_t& borrow) {
  unsigned long long d;
  borrow = _subborrow_u64((unsigned char)borrow, a, b, &d);
  return d;
}
#else
inline uint64_t add_carry(uint64_t a, uint64_t b, uint64_t& carry) {
  u128 s = (u128)a + b + carry;
  carry = (uint64_t)(s >> 64);
  return (uint64_t)s;
}

inline uint64_t sub_borrow(uint64_t a, uint64_t b, uint64_t& borrow) {
  u128 d = (u128)a - b - borrow;
  borrow = (uint64_t)(d >> 64) & 1;
  return (uint64_t)d;
}
#endif

// r = (top * 2^256 + w) reduced once: minus p if that is not negative. The
// caller guarantees the input is below 2^256 + p, so the result fits four words.
#if defined(__x86_64__)
// Five-word subtraction, then cmov and the stores: no branch, and no detour
// of the result through vector registers.
inline void subtract_p_once(uint64_t r[4], const uint64_t w[4], uint64_t top) {
  uint64_t d0 = w[0], d1 = w[1], d2 = w[2], d3 = w[3];
  __asm__(
      "subq %[p0], %[d0]\n\t"
      "sbbq %[p1], %[d1]\n\t"
      "sbbq %[p2], %[d2]\n\t"
      "sbbq %[p3], %[d3]\n\t"
      "sbbq $0, %[top]\n\t"
      "cmovcq %[w0], %[d0]\n\t"
      "cmovcq %[w1], %[d1]\n\t"
      "cmovcq %[w2], %[d2]\n\t"
      "cmovcq %[w3], %[d3]\n\t"
      "movq %[d0], 0(%[r])\n\t"
      "movq %[d1], 8(%[r])\n\t"
      "movq %[d2], 16(%[r])\n\t"
      "movq %[d3], 24(%[r])\n\t"
      : [d0] "+&r"(d0), [d1] "+&r"(d1), [d2] "+&r"(d2), [d3] "+&r"(d3), [top] "+&r"(top),
        "=m"(*(uint64_t(*)[4])r)
      : [r] "r"(r), [w0] "r"(w[0]), [w1] "r"(w[1]), [w2] "r"(w[2]), [w3] "r"(w[3]), [p0] "m"(p[0]),
        [p1] "m"(p[1]), [p2] "m"(p[2]), [p3] "m"(p[3])
      : "cc");
}
#else
inline void subtract_p_once(uint64_t r[4], const uint64_t w[4], uint64_t top) {
  uint64_t d[4], borrow = 0;
  for (int i = 0; i < 4; i++) d[i] = sub_borrow(w[i], p[i], borrow);
  bool keep = borrow > top;  // w < p and no carry word
  for (int i = 0; i < 4; i++) r[i] = keep ? w[i] : d[i];
}
#endif

#if defined(KAVORI_KIT_MULX)

// One row of the schoolbook product with mulx and the two carry chains of
// adox (low halves) and adcx (high halves): x0..x3 += a[i] * b, the fifth
// word lands in x4, and the finished word x0 is stored as t[i].
#define FP_MUL_ROW(i, x0, x1, x2, x3, x4)                                      \
  "movq 8*" #i "(%[a]), %%rdx\n\t"                                           \
  "xorl %k[zero], %k[zero]\n\t"                                               \
  "mulxq 0(%[b]), %[lo], %[hi]\n\t"                                           \
  "adoxq %[lo], %[" #x0 "]\n\t"                                               \
  "adcxq %[hi], %[" #x1 "]\n\t"                                               \
  "mulxq 8(%[b]), %[lo], %[hi]\n\t"                                           \
  "adoxq %[lo], %[" #x1 "]\n\t"                                               \
  "adcxq %[hi], %[" #x2 "]\n\t"                                               \
  "mulxq 16(%[b]), %[lo], %[hi]\n\t"                                          \
  "adoxq %[lo], %[" #x2 "]\n\t"                                               \
  "adcxq %[hi], %[" #x3 "]\n\t"                                               \
  "mulxq 24(%[b]), %[lo], %[" #x4 "]\n\t"                                     \
  "adoxq %[lo], %[" #x3 "]\n\t"                                               \
  "adcxq %[zero], %[" #x4 "]\n\t"                                             \
  "adoxq %[zero], %[" #x4 "]\n\t"                                             \
  "movq %[" #x0 "], 8*" #i "(%[t])\n\t"

// Schoolbook 4 x 4 word product, 16 word multiplications. The words go in and
// out through memory, named as exact memory operands so that the compiler
// keeps its own values in registers around the product.
inline void mul_wide(uint64_t t[8], const uint64_t a[4], const uint64_t b[4]) {
  uint64_t r0, r1, r2, r3, r4, lo, hi, zero;
  __asm__(
      "xorl %k[r0], %k[r0]\n\t"
      "xorl %k[r1], %k[r1]\n\t"
      "xorl %k[r2], %k[r2]\n\t"
      "xorl %k[r3], %k[r3]\n\t"
      FP_MUL_ROW(0, r0, r1, r2, r3, r4)
      FP_MUL_ROW(1, r1, r2, r3, r4, r0)
      FP_MUL_ROW(2, r2, r3, r4, r0, r1)
      FP_MUL_ROW(3, r3, r4, r0, r1, r2)
      "movq %[r4], 32(%[t])\n\t"
      "movq %[r0], 40(%[t])\n\t"
      "movq %[r1], 48(%[t])\n\t"
      "movq %[r2], 56(%[t])\n\t"
      : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4), [lo] "=&r"(lo),
        [hi] "=&r"(hi), [zero] "=&r"(zero), "=m"(*(uint64_t(*)[8])t)
      : [a] "r"(a), [b] "r"(b), [t] "r"(t), "m"(*(const uint64_t(*)[4])a), "m"(*(const uint64_t(*)[4])b)
      : "rdx", "cc");
}
#undef FP_MUL_ROW

// One REDC round: m = x0 * (-p^-1), x0..x3 += m * p (x0 becomes 0), and the
// carry word, plus the pending carry bit (top = 0 or -1), is added to the next
// word t[i], loaded into the freed x0; top takes the new carry bit.
#define FP_REDC_ROUND(i, x0, x1, x2, x3)                                       \
  "movq %[" #x0 "], %%rdx\n\t"                                                \
  "imulq %[pinv], %%rdx\n\t"                                                  \
  "xorl %k[zero], %k[zero]\n\t"                                               \
  "mulxq %[p0], %[lo], %[hi]\n\t"                                             \
  "adoxq %[lo], %[" #x0 "]\n\t"                                               \
  "adcxq %[hi], %[" #x1 "]\n\t"                                               \
  "mulxq %[p1], %[lo], %[hi]\n\t"                                             \
  "adoxq %[lo], %[" #x1 "]\n\t"                                               \
  "adcxq %[hi], %[" #x2 "]\n\t"                                               \
  "mulxq %[p2], %[lo], %[hi]\n\t"                                             \
  "adoxq %[lo], %[" #x2 "]\n\t"                                               \
  "adcxq %[hi], %[" #x3 "]\n\t"                                               \
  "mulxq %[p3], %[lo], %[hi]\n\t"                                             \
  "adoxq %[lo], %[" #x3 "]\n\t"                                               \
  "adcxq %[zero], %[hi]\n\t"                                                  \
  "adoxq %[zero], %[hi]\n\t"                                                  \
  "subq %[top], %[hi]\n\t"                                                    \
  "movq 8*" #i "(%[t]), %[" #x0 "]\n\t"                                       \
  "addq %[hi], %[" #x0 "]\n\t"                                                \
  "sbbq %[top], %[top]\n\t"

// Montgomery reduction (REDC, word by word) of t < 2^512: returns the carry
// word of (t + m * p) / 2^256 < 2^256 + p, the low four words in r. The top
// word of each round's m * p + (four words) < 0.57 * 2^320 leaves room for the
// carry bits added to it.
inline uint64_t redc(uint64_t r[4], const uint64_t t[8]) {
  uint64_t x0 = t[0], x1 = t[1], x2 = t[2], x3 = t[3], top = 0, lo, hi, zero;
  __asm__(FP_REDC_ROUND(4, x0, x1, x2, x3)
          FP_REDC_ROUND(5, x1, x2, x3, x0)
          FP_REDC_ROUND(6, x2, x3, x0, x1)
          FP_REDC_ROUND(7, x3, x0, x1, x2)
          : [x0] "+r"(x0), [x1] "+r"(x1), [x2] "+r"(x2), [x3] "+r"(x3), [top] "+r"(top), [lo] "=&r"(lo),
            [hi] "=&r"(hi), [zero] "=&r"(zero)
          : [t] "r"(t), "m"(*(const uint64_t(*)[8])t), [pinv] "m"(p_inv_neg), [p0] "m"(p[0]), [p1] "m"(p[1]),
            [p2] "m"(p[2]), [p3] "m"(p[3])
          : "rdx", "cc");
  r[0] = x0;
  r[1] = x1;
  r[2] = x2;
  r[3] = x3;
  return (uint64_t)0 - top;
}
#undef FP_REDC_ROUND

#else

// Montgomery reduction (REDC, word by word) of t < 2^512: returns the carry
// word of (t + m * p) / 2^256 < 2^256 + p, the low four words in r.
inline uint64_t redc(uint64_t r[4], const uint64_t t[8]) {
  uint64_t w[8];
  for (int i = 0; i < 8; i++) w[i] = t[i];
  uint64_t top = 0;
  for (int i = 0; i < 4; i++) {
    uint64_t m = w[i] * p_inv_neg, c = 0;
    for (int j = 0; j < 4; j++) {
      u128 s = (u128)m * p[j] + w[i + j] + c;
      w[i + j] = (uint64_t)s;
      c = (uint64_t)(s >> 64);
    }
    u128 s = (u128)w[i + 4] + c + top;
    w[i + 4] = (uint64_t)s;
    top = (uint64_t)(s >> 64);
  }
  for (int i = 0; i < 4; i++) r[i] = w[i + 4];
  return top;
}

// Schoolbook 4 x 4 word product, 16 word multiplications.
inline void mul_wide(uint64_t t[8], const uint64_t a[4], const uint64_t b[4]) {
  for (int i = 0; i < 8; i++) t[i] = 0;
  for (int i = 0; i < 4; i++) {
    uint64_t c = 0;
    for (int j = 0; j < 4; j++) {
      u128 s = (u128)a[i] * b[j] + t[i + j] + c;
      t[i + j] = (uint64_t)s;
      c = (uint64_t)(s >> 64);
    }
    t[i + 4] = c;
  }
}

#endif

// Montgomery reduction of t < p * 2^256: the REDC result is below 2p, so one
// subtraction reduces it fully.
inline void redc_once(uint64_t r[4], const uint64_t t[8]) {
  uint64_t w[4];
  uint64_t top = redc(w, t);
  subtract_p_once(r, w, top);
}

#if defined(KAVORI_KIT_MULX)

// Coarsely integrated operand scanning (CIOS; Koc, Acar, Kaliski, "Analyzing
// and comparing Montgomery multiplication algorithms", IEEE Micro 16(3),
// 1996) with mulx and the two carry chains of adox (low halves) and adcx
// (high halves). Round i adds m_i * p with m_i = x_i * (-p^-1) mod 2^64,
// which clears word i; the row a[i + 1] * b is added before it, not after,
// so that word i + 1 is final as soon as the round is and m_(i+1) follows
// at once: the chain from one round to the next is imul, mulx and two
// additions. Six registers hold the words i .. i + 5 in turn: before round
// i the value is below 2p + 2^64 p + 2^128 p < 2^384 (p < 0.57 * 2^256), so
// no carry leaves word i + 5; a cleared word takes the next new one.

// Words y0..y4 += a[k] * b (y0..y3 the low halves, y1..y4 the high ones).
#define FP_CIOS_ROW(k, y0, y1, y2, y3, y4)                                     \
  "movq 8*" #k "(%[a]), %%rdx\n\t"                                           \
  "xorl %k[zero], %k[zero]\n\t"                                               \
  "mulxq 0(%[b]), %[lo], %[hi]\n\t"                                           \
  "adoxq %[lo], %[" #y0 "]\n\t"                                               \
  "adcxq %[hi], %[" #y1 "]\n\t"                                               \
  "mulxq 8(%[b]), %[lo], %[hi]\n\t"                                           \
  "adoxq %[lo], %[" #y1 "]\n\t"                                               \
  "adcxq %[hi], %[" #y2 "]\n\t"                                               \
  "mulxq 16(%[b]), %[lo], %[hi]\n\t"                                          \
  "adoxq %[lo], %[" #y2 "]\n\t"                                               \
  "adcxq %[hi], %[" #y3 "]\n\t"                                               \
  "mulxq 24(%[b]), %[lo], %[hi]\n\t"                                          \
  "adoxq %[lo], %[" #y3 "]\n\t"                                               \
  "adcxq %[hi], %[" #y4 "]\n\t"                                               \
  "adoxq %[zero], %[" #y4 "]\n\t"

// Words x0..x5 += m * p, m = x0 * (-p^-1): x0 becomes 0, the carries end in x5.
#define FP_CIOS_REDUCE(x0, x1, x2, x3, x4, x5)                                 \
  "movq %[" #x0 "], %%rdx\n\t"                                                \
  "imulq %[pinv], %%rdx\n\t"                                                  \
  "xorl %k[zero], %k[zero]\n\t"                                               \
  "mulxq %[p0], %[lo], %[hi]\n\t"                                             \
  "adoxq %[lo], %[" #x0 "]\n\t"                                               \
  "adcxq %[hi], %[" #x1 "]\n\t"                                               \
  "mulxq %[p1], %[lo], %[hi]\n\t"                                             \
  "adoxq %[lo], %[" #x1 "]\n\t"                                               \
  "adcxq %[hi], %[" #x2 "]\n\t"                                               \
  "mulxq %[p2], %[lo], %[hi]\n\t"                                             \
  "adoxq %[lo], %[" #x2 "]\n\t"                                               \
  "adcxq %[hi], %[" #x3 "]\n\t"                                               \
  "mulxq %[p3], %[lo], %[hi]\n\t"                                             \
  "adoxq %[lo], %[" #x3 "]\n\t"                                               \
  "adcxq %[hi], %[" #x4 "]\n\t"                                               \
  "adoxq %[zero], %[" #x4 "]\n\t"                                             \
  "adcxq %[zero], %[" #x5 "]\n\t"                                             \
  "adoxq %[zero], %[" #x5 "]\n\t"

// Montgomery product of two reduced elements, a * b * R^-1 mod p fully
// reduced: 16 word multiplications for the product, 16 for the reduction,
// interleaved, then one subtraction.
inline void mont_mul(uint64_t r[4], const uint64_t a[4], const uint64_t b[4]) {
  uint64_t r0, r1, r2, r3, r4, r5, lo, hi, zero;
  __asm__("xorl %k[r0], %k[r0]\n\t"
          "xorl %k[r1], %k[r1]\n\t"
          "xorl %k[r2], %k[r2]\n\t"
          "xorl %k[r3], %k[r3]\n\t"
          "xorl %k[r4], %k[r4]\n\t"
          "xorl %k[r5], %k[r5]\n\t"
          FP_CIOS_ROW(0, r0, r1, r2, r3, r4)
          FP_CIOS_ROW(1, r1, r2, r3, r4, r5)
          FP_CIOS_REDUCE(r0, r1, r2, r3, r4, r5)
          FP_CIOS_ROW(2, r2, r3, r4, r5, r0)
          FP_CIOS_REDUCE(r1, r2, r3, r4, r5, r0)
          FP_CIOS_ROW(3, r3, r4, r5, r0, r1)
          FP_CIOS_REDUCE(r2, r3, r4, r5, r0, r1)
          FP_CIOS_REDUCE(r3, r4, r5, r0, r1, r2)
          : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4), [r5] "=&r"(r5),
            [lo] "=&r"(lo), [hi] "=&r"(hi), [zero] "=&r"(zero)
          : [a] "r"(a), [b] "r"(b), "m"(*(const uint64_t(*)[4])a), "m"(*(const uint64_t(*)[4])b),
            [pinv] "m"(p_inv_neg), [p0] "m"(p[0]), [p1] "m"(p[1]), [p2] "m"(p[2]), [p3] "m"(p[3])
          : "rdx", "cc");
  const uint64_t w[4] = {r4, r5, r0, r1};
  subtract_p_once(r, w, r2);
}
#undef FP_CIOS_ROW
#undef FP_CIOS_REDUCE

#else

// Montgomery product of two reduced elements: a * b < p^2.
inline void mont_mul(uint64_t r[4], const uint64_t a[4], const uint64_t b[4]) {
  uint64_t t[8];
  mul_wide(t, a, b);
  redc_once(r, t);
}

#endif

#if defined(KAVORI_KIT_MULX)
// The interleaved product with both operands equal: a separate square of 10
// word multiplications followed by REDC is slower here (1.1 times the
// product in a dependent chain), since the reduction's serial chain of four
// rounds, not the count of multiplications, sets the latency.
inline void mont_square(uint64_t r[4], const uint64_t a[4]) { mont_mul(r, a, a); }
#else
// The square a^2 of four words: the 6 products a[i] a[j], i < j, doubled,
// plus the 4 squares a[i]^2, 10 word multiplications against 16.
inline void square_wide(uint64_t t[8], const uint64_t a[4]) {
  uint64_t c[8] = {};
  for (int i = 0; i < 3; i++) {
    uint64_t carry = 0;
    for (int j = i + 1; j < 4; j++) {
      u128 s = (u128)a[i] * a[j] + c[i + j] + carry;
      c[i + j] = (uint64_t)s;
      carry = (uint64_t)(s >> 64);
    }
    c[i + 4] = carry;
  }
  uint64_t carry = 0;
  for (int k = 0; k < 8; k++) c[k] = add_carry(c[k], c[k], carry);
  carry = 0;
  for (int i = 0; i < 4; i++) {
    u128 sq = (u128)a[i] * a[i];
    t[2 * i] = add_carry(c[2 * i], (uint64_t)sq, carry);
    t[2 * i + 1] = add_carry(c[2 * i + 1], (uint64_t)(sq >> 64), carry);
  }
}

// Montgomery square of a reduced element: 10 word multiplications for the
// product, 16 for REDC.
inline void mont_square(uint64_t r[4], const uint64_t a[4]) {
  uint64_t t[8];
  square_wide(t, a);
  redc_once(r, t);
}
#endif

KAVORI_KIT_INLINE_END
}  // namespace detail
KAVORI_KIT_INLINE_BEGIN

inline void fpe_set(fpe_t rop, const fpe_t op) { *rop = *op; }

inline int fpe_iszero(const fpe_t op) { return (op->v[0] | op->v[1] | op->v[2] | op->v[3]) == 0; }

inline int fpe_isone(const fpe_t op) {
  return ((op->v[0] ^ detail::r1[0]) | (op->v[1] ^ detail::r1[1]) | (op->v[2] ^ detail::r1[2]) |
          (op->v[3] ^ detail::r1[3])) == 0;
}

inline int fpe_iseq(const fpe_t a, const fpe_t b) {
  return ((a->v[0] ^ b->v[0]) | (a->v[1] ^ b->v[1]) | (a->v[2] ^ b->v[2]) | (a->v[3] ^ b->v[3])) == 0;
}

// 4-word add with carry, one conditional subtraction of p.
inline void fpe_add(fpe_t rop, const fpe_t a, const fpe_t b) {
  uint64_t s[4], carry = 0;
  for (int i = 0; i < 4; i++) s[i] = detail::add_carry(a->v[i], b->v[i], carry);
  detail::subtract_p_once(rop->v, s, carry);
}

// 4-word subtract with borrow, p added back if it borrowed.
inline void fpe_sub(fpe_t rop, const fpe_t a, const fpe_t b) {
  uint64_t d[4], borrow = 0, carry = 0;
  for (int i = 0; i < 4; i++) d[i] = detail::sub_borrow(a->v[i], b->v[i], borrow);
  uint64_t mask = (uint64_t)0 - borrow;
  for (int i = 0; i < 4; i++) rop->v[i] = detail::add_carry(d[i], detail::p[i] & mask, carry);
}

// p - op, or 0 for 0.
inline void fpe_neg(fpe_t rop, const fpe_t op) {
  uint64_t borrow = 0, mask = (uint64_t)0 - (uint64_t)(fpe_iszero(op) ^ 1);
  for (int i = 0; i < 4; i++) rop->v[i] = detail::sub_borrow(detail::p[i], op->v[i], borrow) & mask;
}

inline void fpe_double(fpe_t rop, const fpe_t op) { fpe_add(rop, op, op); }

// Two additions.
inline void fpe_triple(fpe_t rop, const fpe_t op) {
  fpe_t t;
  fpe_add(t, op, op);
  fpe_add(rop, t, op);
}

// 16 word multiplications for the product, 16 for REDC, one subtraction.
inline void fpe_mul(fpe_t rop, const fpe_t a, const fpe_t b) { detail::mont_mul(rop->v, a->v, b->v); }

// The Montgomery square (detail::mont_square).
inline void fpe_square(fpe_t rop, const fpe_t op) { detail::mont_square(rop->v, op->v); }

inline void fpdbl_mul(fpdbl_t rop, const fpe_t a, const fpe_t b) { detail::mul_wide(rop->v, a->v, b->v); }

inline void fpdbl_add(fpdbl_t rop, const fpdbl_t a, const fpdbl_t b) {
  uint64_t carry = 0;
  for (int i = 0; i < 8; i++) rop->v[i] = detail::add_carry(a->v[i], b->v[i], carry);
}

// 8-word subtract with borrow, p * 2^256 added back if it borrowed.
inline void fpdbl_sub(fpdbl_t rop, const fpdbl_t a, const fpdbl_t b) {
  uint64_t borrow = 0, carry = 0;
  for (int i = 0; i < 8; i++) rop->v[i] = detail::sub_borrow(a->v[i], b->v[i], borrow);
  uint64_t mask = (uint64_t)0 - borrow;
  for (int i = 0; i < 4; i++) rop->v[i + 4] = detail::add_carry(rop->v[i + 4], detail::p[i] & mask, carry);
}

// REDC gives a value below 2^256 + p < 3p: up to two subtractions of p.
inline void fpdbl_reduce(fpe_t rop, const fpdbl_t op) {
  uint64_t w[4];
  uint64_t top = detail::redc(w, op->v);
  detail::subtract_p_once(w, w, top);
  detail::subtract_p_once(rop->v, w, 0);
}

// The low halves add exactly; the high halves with the carry are below 2p,
// so one conditional subtraction of p brings the sum below p * 2^256.
inline void fpdbl_add_mod(fpdbl_t rop, const fpdbl_t a, const fpdbl_t b) {
  uint64_t hi[4], carry = 0;
  for (int i = 0; i < 4; i++) rop->v[i] = detail::add_carry(a->v[i], b->v[i], carry);
  for (int i = 0; i < 4; i++) hi[i] = detail::add_carry(a->v[i + 4], b->v[i + 4], carry);
  detail::subtract_p_once(rop->v + 4, hi, carry);
}

inline void fpdbl_reduce_once(fpe_t rop, const fpdbl_t op) { detail::redc_once(rop->v, op->v); }

inline void fpwide_mul(fpwide_t rop, const fpe_t a, const fpe_t b) {
  detail::mul_wide(rop->v, a->v, b->v);
  rop->v[8] = 0;
}

inline void fpwide_add(fpwide_t rop, const fpwide_t a, const fpwide_t b) {
  uint64_t carry = 0;
  for (int i = 0; i < 9; i++) rop->v[i] = detail::add_carry(a->v[i], b->v[i], carry);
}

inline void fpwide_sub(fpwide_t rop, const fpwide_t a, const fpwide_t b) {
  uint64_t borrow = 0;
  for (int i = 0; i < 9; i++) rop->v[i] = detail::sub_borrow(a->v[i], b->v[i], borrow);
}

inline void fpwide_add_fpe(fpwide_t rop, const fpwide_t op, const fpe_t e) {
  uint64_t carry = 0;
  for (int i = 0; i < 4; i++) rop->v[i] = op->v[i];
  for (int i = 0; i < 4; i++) rop->v[i + 4] = detail::add_carry(op->v[i + 4], e->v[i], carry);
  rop->v[8] = detail::add_carry(op->v[8], 0, carry);
}

// With V = k 2^511 + L, 0 <= L < 2^511 and |k| < 2^62 (from |V| < 2^572):
// V = L + (k + 2^62) (2^511 mod p) - 2^62 (2^511 mod p) (mod p). The folded
// value is below 2^511 + 2^63 p < p * 2^256, so one REDC with its single
// subtraction reduces it fully. 4 word multiplications, 16 for REDC.
inline void fpwide_reduce(fpe_t rop, const fpwide_t op) {
  using detail::u128;
  uint64_t k = ((op->v[8] + ((uint64_t)1 << 61)) << 1) | (op->v[7] >> 63);
  uint64_t fold[5], t[8], carry = 0;
  u128 acc = 0;
  for (int i = 0; i < 4; i++) {
    acc += (u128)k * detail::fold_2_511[i] + detail::fold_bias[i];
    fold[i] = (uint64_t)acc;
    acc >>= 64;
  }
  fold[4] = (uint64_t)acc;
  for (int i = 0; i < 5; i++) t[i] = detail::add_carry(op->v[i], fold[i], carry);
  t[5] = detail::add_carry(op->v[5], 0, carry);
  t[6] = detail::add_carry(op->v[6], 0, carry);
  t[7] = detail::add_carry(op->v[7] & ~((uint64_t)1 << 63), 0, carry);
  detail::redc_once(rop->v, t);
}

KAVORI_KIT_INLINE_END

}  // namespace kavori
