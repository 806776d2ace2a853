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
// words; fpdbl_square: op * op, the same in 10 word multiplications instead
// of 16. fpdbl_add: exact sum, the caller keeps it below 2^512.
// fpdbl_sub: a - b, plus p * 2^256 if that is negative (same residue after
// reduction); the caller keeps b - a below p * 2^256. fpdbl_reduce: Montgomery
// reduction of any value below 2^512 to a fully reduced element, i.e.
// op * R^-1 mod p.
void fpdbl_mul(fpdbl_t rop, const fpe_t a, const fpe_t b);
void fpdbl_square(fpdbl_t rop, const fpe_t op);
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
// -p^-1 mod 2^64, and the next word of -p^-1 mod 2^128.
inline constexpr uint64_t p_inv_neg = 0x2387f9007f17daa9ULL;
inline constexpr uint64_t p_inv_neg_hi = 0x734b3343ab8513c8ULL;
static_assert((((u128)p[1] << 64 | p[0]) * ((u128)p_inv_neg_hi << 64 | p_inv_neg)) == ~(u128)0,
              "p * (-p^-1) = -1 mod 2^128");
// R mod p, the Montgomery form of 1.
inline constexpr uint64_t r1[4] = {0xe7a35393a1f76999ULL, 0x11a4772edf4a4a61ULL,
                                   0x559013479e7b23deULL, 0x704afe1cb55c7806ULL};
// 2^511 mod p (words 0..3), and -2^62 * 2^511 mod p (words 4..7): the
// folding of a signed wide value.
inline constexpr uint64_t fold[8] = {0x4e10e1ffbf2227abULL, 0xa04f68a8d977d861ULL, 0x8636e1bdc07d8b28ULL,
                                     0x3e1b70731611c05bULL, 0xdd075b50fe6852d0ULL, 0xf569b90efa406eb5ULL,
                                     0x39c3129dd9f440c1ULL, 0x7fe09e6499d90d10ULL};
// k + 2^62 for a signed wide value v = k 2^511 + L, |k| < 2^62, 0 <= L < 2^511.
inline uint64_t fold_multiplier(const uint64_t v[9]) { return ((v[8] + ((uint64_t)1 << 61)) << 1) | (v[7] >> 63); }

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

// The mulx/adx form. Every step of the product and of the reduction is one
// row: four words s0..s3 times the word in rdx added to five words y0..y4,
// with mulx and the two carry chains of adox (low halves into y0..y3) and
// adcx (high halves into y1..y4). A row leaves hi = 0 and both carry flags
// pending out of y4; FP_CARRY adds them to the next word. No register holds
// a constant zero: the first xor clears both flags, hi is zeroed (by a mov,
// which keeps the flags) once the last product is in.
#define FP_ROW_REST(s1, s2, s3, y1, y2, y3, y4)                                 \
  "mulxq " s1 ", %[lo], %[hi]\n\t"                                            \
  "adoxq %[lo], %[" #y1 "]\n\t"                                               \
  "adcxq %[hi], %[" #y2 "]\n\t"                                               \
  "mulxq " s2 ", %[lo], %[hi]\n\t"                                            \
  "adoxq %[lo], %[" #y2 "]\n\t"                                               \
  "adcxq %[hi], %[" #y3 "]\n\t"                                               \
  "mulxq " s3 ", %[lo], %[hi]\n\t"                                            \
  "adoxq %[lo], %[" #y3 "]\n\t"                                               \
  "adcxq %[hi], %[" #y4 "]\n\t"                                               \
  "movl $0, %k[hi]\n\t"                                                       \
  "adoxq %[hi], %[" #y4 "]\n\t"

#define FP_ROW(s0, s1, s2, s3, y0, y1, y2, y3, y4)                              \
  "xorl %k[lo], %k[lo]\n\t"                                                   \
  "mulxq " s0 ", %[lo], %[hi]\n\t"                                            \
  "adoxq %[lo], %[" #y0 "]\n\t"                                               \
  "adcxq %[hi], %[" #y1 "]\n\t"                                               \
  FP_ROW_REST(s1, s2, s3, y1, y2, y3, y4)

#define FP_CARRY(y) "adcxq %[hi], %[" #y "]\n\t" "adoxq %[hi], %[" #y "]\n\t"

// a * b, operand scanning: row k adds a[k] * b to words k .. k + 4, its top
// word new (FP_NEW); the first row, into new words only, needs a single
// carry chain. 16 word multiplications.
#define FP_NEW(y) "xorl %k[" #y "], %k[" #y "]\n\t"

#define FP_FIRST_ROW(b0, b1, b2, b3)                                           \
  "movq 0(%[a]), %%rdx\n\t"                                                   \
  "mulxq " b0 ", %[x0], %[x1]\n\t"                                            \
  "mulxq " b1 ", %[lo], %[x2]\n\t"                                            \
  "addq %[lo], %[x1]\n\t"                                                     \
  "mulxq " b2 ", %[lo], %[x3]\n\t"                                            \
  "adcq %[lo], %[x2]\n\t"                                                     \
  "mulxq " b3 ", %[lo], %[x4]\n\t"                                            \
  "adcq %[lo], %[x3]\n\t"                                                     \
  "adcq $0, %[x4]\n\t"

#define FP_PRODUCT_FIRST_ROW FP_FIRST_ROW("0(%[b])", "8(%[b])", "16(%[b])", "24(%[b])")

#define FP_PRODUCT_ROW(k, y0, y1, y2, y3, y4)                                   \
  "movq 8*" #k "(%[a]), %%rdx\n\t"                                            \
  FP_ROW("0(%[b])", "8(%[b])", "16(%[b])", "24(%[b])", y0, y1, y2, y3, y4)

#define FP_STORE(y, i) "movq %[" #y "], 8*" #i "(%[t])\n\t"

// Montgomery reduction (REDC) two words at a time, with N = -p^-1 mod 2^128
// = n0 + 2^64 n1: a round takes m = (x0 + 2^64 x1) N mod 2^128, i.e.
// m0 = lo(x0 n0) and m1 = hi(x0 n0) + x0 n1 + x1 n0 mod 2^64, and adds m0 p
// and 2^64 m1 p, which clear both words. Two rounds instead of four halve
// the serial chain from one m to the next (imul, mulx and two additions a
// word): 3 multiplications more than the 16 of word-by-word REDC buy it.
// FP_REDC_M leaves m0 in rdx and m1 in x0, whose word is no longer needed:
// a word that a row clears, w + lo(m p0) = 0 mod 2^64, is not added at all,
// only its carry, which is 1 exactly when m != 0 (p0 is odd), goes into the
// next word (FP_ROW_CLEARING).
#define FP_REDC_M(x0, x1)                                                      \
  "movq %[" #x0 "], %%rdx\n\t"                                                \
  "mulxq %[n0], %[lo], %[hi]\n\t"                                             \
  "imulq %[n1], %[" #x0 "]\n\t"                                               \
  "addq %[hi], %[" #x0 "]\n\t"                                                \
  "movq %[" #x1 "], %[hi]\n\t"                                                \
  "imulq %[n0], %[hi]\n\t"                                                    \
  "addq %[hi], %[" #x0 "]\n\t"                                                \
  "movq %[lo], %%rdx\n\t"

// y1..y4 += (rdx * p) / 2^64 plus the carry of the cleared word below y1:
// both flags cleared, then CF = (rdx != 0) from 2^64 - 1 + rdx.
#define FP_ROW_CLEARING(y1, y2, y3, y4)                                         \
  "xorl %k[lo], %k[lo]\n\t"                                                   \
  "movq $-1, %[hi]\n\t"                                                       \
  "adcxq %%rdx, %[hi]\n\t"                                                    \
  "mulxq %[p0], %[lo], %[hi]\n\t"                                             \
  "adcxq %[hi], %[" #y1 "]\n\t"                                               \
  FP_ROW_REST("%[p1]", "%[p2]", "%[p3]", y1, y2, y3, y4)

// (x0..x7 + m p) / 2^256 in x4..x7, after two rounds; carry_low and
// carry_high take the carries out of x7 in the first and in the second round
// where the sum may reach 2^512, and are empty where it stays below. x0..x3
// are left undefined.
#define FP_REDC_HIGH(x2, x3, x4, x5, x6, x7, carry_out)                        \
  FP_REDC_M(x2, x3)                                                           \
  FP_ROW_CLEARING(x3, x4, x5, x6) FP_CARRY(x7) carry_out                      \
  "movq %[" #x2 "], %%rdx\n\t"                                                \
  FP_ROW_CLEARING(x4, x5, x6, x7) carry_out

#define FP_REDC(carry_low, carry_high)                                         \
  FP_REDC_M(x0, x1)                                                           \
  FP_ROW_CLEARING(x1, x2, x3, x4) FP_CARRY(x5) FP_CARRY(x6) FP_CARRY(x7) carry_low \
  "movq %[x0], %%rdx\n\t"                                                     \
  FP_ROW_CLEARING(x2, x3, x4, x5) FP_CARRY(x6) FP_CARRY(x7) carry_low         \
  FP_REDC_HIGH(x2, x3, x4, x5, x6, x7, carry_high)

// The operands of a product: the words of a and b through their addresses,
// one register each, named as memory too so that the compiler keeps its own
// values in registers around the asm.
#define FP_PRODUCT_OPERANDS \
  [a] "r"(a), [b] "r"(b), "m"(*(const uint64_t(*)[4])a), "m"(*(const uint64_t(*)[4])b)

// The operands of the reduction's constants.
#define FP_REDC_CONSTANTS                                                      \
  [n0] "m"(p_inv_neg), [n1] "m"(p_inv_neg_hi), [p0] "m"(p[0]), [p1] "m"(p[1]), [p2] "m"(p[2]), [p3] "m"(p[3])

// Schoolbook 4 x 4 word product, 16 word multiplications. Five registers
// hold the words k .. k + 4 of row k in turn; word k is final after it and
// is stored, and its register takes the next row's new word.
inline void mul_wide(uint64_t t[8], const uint64_t a[4], const uint64_t b[4]) {
  uint64_t x0, x1, x2, x3, x4, lo, hi;
  __asm__(FP_PRODUCT_FIRST_ROW FP_STORE(x0, 0)
          FP_NEW(x0) FP_PRODUCT_ROW(1, x1, x2, x3, x4, x0) FP_STORE(x1, 1)
          FP_NEW(x1) FP_PRODUCT_ROW(2, x2, x3, x4, x0, x1) FP_STORE(x2, 2)
          FP_NEW(x2) FP_PRODUCT_ROW(3, x3, x4, x0, x1, x2)
          FP_STORE(x3, 3) FP_STORE(x4, 4) FP_STORE(x0, 5) FP_STORE(x1, 6) FP_STORE(x2, 7)
          : [x0] "=&r"(x0), [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3), [x4] "=&r"(x4), [lo] "=&r"(lo),
            [hi] "=&r"(hi), "=m"(*(uint64_t(*)[8])t)
          : [t] "r"(t), FP_PRODUCT_OPERANDS
          : "rdx", "cc");
}

// t = a_lo * y_hi + a_hi * y_lo, the cross terms of a[0..7] and y[0..7]
// taken as pairs of reduced four-word halves, y_lo and y_hi at most p, so
// that the sum is below 2p^2 < 2^512: the products of an F_p2
// multiplication summed without an addition of their own. 32 word
// multiplications in one pass: the row a_lo[k] y_hi, whose sum stays below
// 2^(64 (k + 5)) (y_hi <= p < 2^256 - 2^192), then the row a_hi[k] y_lo,
// whose carry goes into a new word k + 5; word k is then final and stored,
// and its register takes the next new word (six registers in turn). One
// pointer for both halves of y keeps the asm within the registers that a
// sanitizer's instrumentation leaves.
#define FP_SUM_ROWS(k, y0, y1, y2, y3, y4)                                      \
  "movq 8*" #k "(%[a]), %%rdx\n\t"                                            \
  FP_ROW("32(%[y])", "40(%[y])", "48(%[y])", "56(%[y])", y0, y1, y2, y3, y4)   \
  "movq 32+8*" #k "(%[a]), %%rdx\n\t"                                         \
  FP_ROW("0(%[y])", "8(%[y])", "16(%[y])", "24(%[y])", y0, y1, y2, y3, y4)

inline void mul_sum_wide(uint64_t t[8], const uint64_t a[8], const uint64_t y[8]) {
  uint64_t x0, x1, x2, x3, x4, x5, lo, hi;
  __asm__(FP_FIRST_ROW("32(%[y])", "40(%[y])", "48(%[y])", "56(%[y])")
          "movl $0, %k[x5]\n\t"
          "movq 32(%[a]), %%rdx\n\t"
          FP_ROW("0(%[y])", "8(%[y])", "16(%[y])", "24(%[y])", x0, x1, x2, x3, x4) FP_CARRY(x5) FP_STORE(x0, 0)
          FP_NEW(x0) FP_SUM_ROWS(1, x1, x2, x3, x4, x5) FP_CARRY(x0) FP_STORE(x1, 1)
          FP_NEW(x1) FP_SUM_ROWS(2, x2, x3, x4, x5, x0) FP_CARRY(x1) FP_STORE(x2, 2)
          FP_SUM_ROWS(3, x3, x4, x5, x0, x1)
          FP_STORE(x3, 3) FP_STORE(x4, 4) FP_STORE(x5, 5) FP_STORE(x0, 6) FP_STORE(x1, 7)
          : [x0] "=&r"(x0), [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3), [x4] "=&r"(x4), [x5] "=&r"(x5),
            [lo] "=&r"(lo), [hi] "=&r"(hi), "=m"(*(uint64_t(*)[8])t)
          : [t] "r"(t), [a] "r"(a), [y] "r"(y), "m"(*(const uint64_t(*)[8])a), "m"(*(const uint64_t(*)[8])y)
          : "rdx", "cc");
}
#undef FP_SUM_ROWS

// A reduction of t in memory: its words in registers x0..x7, a carry word
// top, and the two registers of a row, lo and hi.
#define FP_REDC_INPUT(t)                                                       \
  uint64_t x0 = t[0], x1 = t[1], x2 = t[2], x3 = t[3], x4 = t[4], x5 = t[5], x6 = t[6], x7 = t[7], top = 0, lo, hi
#define FP_REDC_REGISTERS                                                      \
  [x0] "+r"(x0), [x1] "+r"(x1), [x2] "+r"(x2), [x3] "+r"(x3), [x4] "+r"(x4), [x5] "+r"(x5), [x6] "+r"(x6),       \
      [x7] "+r"(x7), [top] "+r"(top), [lo] "=&r"(lo), [hi] "=&r"(hi)

// Montgomery reduction (REDC) of t < 2^512: returns the carry word of
// (t + m p) / 2^256 < 2^256 + p, the low four words in r.
inline uint64_t redc(uint64_t r[4], const uint64_t t[8]) {
  FP_REDC_INPUT(t);
  __asm__(FP_REDC(FP_CARRY(top), FP_CARRY(top))
          : FP_REDC_REGISTERS
          : FP_REDC_CONSTANTS
          : "rdx", "cc");
  r[0] = x4;
  r[1] = x5;
  r[2] = x6;
  r[3] = x7;
  return top;
}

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

// t = a[0..3] * y[4..7] + a[4..7] * y[0..3], the caller keeping it below
// 2^512.
inline void mul_sum_wide(uint64_t t[8], const uint64_t a[8], const uint64_t y[8]) {
  uint64_t u[8], carry = 0;
  mul_wide(t, a, y + 4);
  mul_wide(u, a + 4, y);
  for (int i = 0; i < 8; i++) t[i] = add_carry(t[i], u[i], carry);
}

#endif

#if defined(KAVORI_KIT_MULX)

// d0..d3 = s0..s3 minus p if that does not borrow: the REDC result below
// 2p, fully reduced; borrow_top takes the borrow from a carry word.
#define FP_SUBTRACT_P(s0, s1, s2, s3, d0, d1, d2, d3, borrow_top)               \
  "movq %[" #s0 "], %[" #d0 "]\n\t"                                           \
  "subq %[p0], %[" #d0 "]\n\t"                                                \
  "movq %[" #s1 "], %[" #d1 "]\n\t"                                           \
  "sbbq %[p1], %[" #d1 "]\n\t"                                                \
  "movq %[" #s2 "], %[" #d2 "]\n\t"                                           \
  "sbbq %[p2], %[" #d2 "]\n\t"                                                \
  "movq %[" #s3 "], %[" #d3 "]\n\t"                                           \
  "sbbq %[p3], %[" #d3 "]\n\t"                                                \
  borrow_top                                                                  \
  "cmovcq %[" #s0 "], %[" #d0 "]\n\t"                                         \
  "cmovcq %[" #s1 "], %[" #d1 "]\n\t"                                         \
  "cmovcq %[" #s2 "], %[" #d2 "]\n\t"                                         \
  "cmovcq %[" #s3 "], %[" #d3 "]\n\t"

// Montgomery reduction of t < p * 2^256: the REDC result is below 2p, so one
// subtraction reduces it fully. Only the second round's sum can reach 2^512
// (t + m p < p 2^256 + 2^128 p after the first), so only it keeps a carry
// word.
inline void redc_once(uint64_t r[4], const uint64_t t[8]) {
  FP_REDC_INPUT(t);
  __asm__(FP_REDC(, FP_CARRY(top)) FP_SUBTRACT_P(x4, x5, x6, x7, x0, x1, x2, x3, "sbbq $0, %[top]\n\t")
          : FP_REDC_REGISTERS
          : FP_REDC_CONSTANTS
          : "rdx", "cc");
  r[0] = x0;
  r[1] = x1;
  r[2] = x2;
  r[3] = x3;
}

// The reduction of a signed wide value v (nine words, |v| < 2^572). With
// v = k 2^511 + L, 0 <= L < 2^511 and |k| < 2^62, v = L + (k + 2^62)
// (2^511 mod p) - 2^62 (2^511 mod p) (mod p); the folded value is below
// 2^511 + 2^63 p + p < p * 2^256, so REDC and one subtraction reduce it
// fully. The fold is one row (4 word multiplications) and the addition of
// the constant, in the same asm as the reduction.
inline void fold_redc_once(uint64_t r[4], const uint64_t v[9]) {
  FP_REDC_INPUT(v);
  x7 &= ~((uint64_t)1 << 63);
  uint64_t k = fold_multiplier(v);
  __asm__(FP_ROW("0(%[fold])", "8(%[fold])", "16(%[fold])", "24(%[fold])", x0, x1, x2, x3, x4) FP_CARRY(x5) FP_CARRY(x6) FP_CARRY(x7)
          "addq 32(%[fold]), %[x0]\n\t"
          "adcq 40(%[fold]), %[x1]\n\t"
          "adcq 48(%[fold]), %[x2]\n\t"
          "adcq 56(%[fold]), %[x3]\n\t"
          "adcq $0, %[x4]\n\t"
          "adcq $0, %[x5]\n\t"
          "adcq $0, %[x6]\n\t"
          "adcq $0, %[x7]\n\t"
          FP_REDC(, FP_CARRY(top)) FP_SUBTRACT_P(x4, x5, x6, x7, x0, x1, x2, x3, "sbbq $0, %[top]\n\t")
          : FP_REDC_REGISTERS, "+d"(k)
          : [fold] "r"(fold), FP_REDC_CONSTANTS
          : "cc");
  r[0] = x0;
  r[1] = x1;
  r[2] = x2;
  r[3] = x3;
}

// Montgomery product of two reduced elements, a * b * R^-1 mod p fully
// reduced: 16 word multiplications for the product, 22 for REDC in two
// rounds, then one subtraction. The first round follows the first two rows
// of the product (a[0] b + 2^64 a[1] b < 2^128 p), which leaves the words
// above to the last two rows and spares their carries, and frees the
// register of word 0 for word 7. a * b < p^2 < 2^510 keeps every sum below
// 2^512, so no carry word is needed, and the result is below 2p.
#define FP_MONT_PRODUCT                                                        \
  FP_PRODUCT_FIRST_ROW                                                        \
  FP_NEW(x5) FP_PRODUCT_ROW(1, x1, x2, x3, x4, x5)                            \
  FP_REDC_M(x0, x1)                                                           \
  FP_ROW_CLEARING(x1, x2, x3, x4) FP_CARRY(x5)                                \
  "movq %[x0], %%rdx\n\t"                                                     \
  FP_NEW(x6) FP_ROW_CLEARING(x2, x3, x4, x5) FP_CARRY(x6)                     \
  FP_PRODUCT_ROW(2, x2, x3, x4, x5, x6)                                       \
  FP_NEW(x0) FP_PRODUCT_ROW(3, x3, x4, x5, x6, x0)                            \
  FP_REDC_HIGH(x2, x3, x4, x5, x6, x0, )                                      \
  FP_SUBTRACT_P(x4, x5, x6, x0, x1, x2, x3, hi, )

inline void mont_mul(uint64_t r[4], const uint64_t a[4], const uint64_t b[4]) {
  uint64_t x0, x1, x2, x3, x4, x5, x6, lo, hi;
  __asm__(FP_MONT_PRODUCT
          : [x0] "=&r"(x0), [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3), [x4] "=&r"(x4), [x5] "=&r"(x5),
            [x6] "=&r"(x6), [lo] "=&r"(lo), [hi] "=&r"(hi)
          : FP_PRODUCT_OPERANDS, FP_REDC_CONSTANTS
          : "rdx", "cc");
  r[0] = x1;
  r[1] = x2;
  r[2] = x3;
  r[3] = hi;
}

// x0..x7 = a^2: the 6 products a[i] a[j], i < j, once (x1..x6), then each
// word doubled (adcx) while the 4 squares a[i]^2 are added (adox). 10 word
// multiplications against 16.
#define FP_SQUARE_PRODUCT                                                      \
  "movq 0(%[a]), %%rdx\n\t"                                                     \
  "mulxq 8(%[a]), %[x1], %[x2]\n\t"                                             \
  "mulxq 16(%[a]), %[lo], %[x3]\n\t"                                             \
  "addq %[lo], %[x2]\n\t"                                                     \
  "mulxq 24(%[a]), %[lo], %[x4]\n\t"                                             \
  "adcq %[lo], %[x3]\n\t"                                                     \
  "adcq $0, %[x4]\n\t"                                                        \
  "movq 8(%[a]), %%rdx\n\t"                                                     \
  "xorl %k[x5], %k[x5]\n\t"                                                   \
  "mulxq 16(%[a]), %[lo], %[hi]\n\t"                                             \
  "adoxq %[lo], %[x3]\n\t"                                                    \
  "adcxq %[hi], %[x4]\n\t"                                                    \
  "mulxq 24(%[a]), %[lo], %[hi]\n\t"                                             \
  "adoxq %[lo], %[x4]\n\t"                                                    \
  "adcxq %[hi], %[x5]\n\t"                                                    \
  "movl $0, %k[hi]\n\t"                                                       \
  "adoxq %[hi], %[x5]\n\t"                                                    \
  "movq 16(%[a]), %%rdx\n\t"                                                     \
  "mulxq 24(%[a]), %[lo], %[x6]\n\t"                                             \
  "addq %[lo], %[x5]\n\t"                                                     \
  "adcq $0, %[x6]\n\t"                                                        \
  "movq 0(%[a]), %%rdx\n\t"                                                     \
  "xorl %k[x7], %k[x7]\n\t"                                                   \
  "mulxq %%rdx, %[x0], %[hi]\n\t"                                             \
  "adcxq %[x1], %[x1]\n\t"                                                    \
  "adoxq %[hi], %[x1]\n\t"                                                    \
  "movq 8(%[a]), %%rdx\n\t"                                                     \
  "mulxq %%rdx, %[lo], %[hi]\n\t"                                             \
  "adcxq %[x2], %[x2]\n\t"                                                    \
  "adoxq %[lo], %[x2]\n\t"                                                    \
  "adcxq %[x3], %[x3]\n\t"                                                    \
  "adoxq %[hi], %[x3]\n\t"                                                    \
  "movq 16(%[a]), %%rdx\n\t"                                                     \
  "mulxq %%rdx, %[lo], %[hi]\n\t"                                             \
  "adcxq %[x4], %[x4]\n\t"                                                    \
  "adoxq %[lo], %[x4]\n\t"                                                    \
  "adcxq %[x5], %[x5]\n\t"                                                    \
  "adoxq %[hi], %[x5]\n\t"                                                    \
  "movq 24(%[a]), %%rdx\n\t"                                                     \
  "mulxq %%rdx, %[lo], %[hi]\n\t"                                             \
  "adcxq %[x6], %[x6]\n\t"                                                    \
  "adoxq %[lo], %[x6]\n\t"                                                    \
  "adcxq %[x7], %[x7]\n\t"                                                    \
  "adoxq %[hi], %[x7]\n\t"

// The square a^2 of four words, 10 word multiplications against 16. The
// words of t as memory operands: where t is a local, they take no register.
inline void square_wide(uint64_t t[8], const uint64_t a[4]) {
  uint64_t x0, x1, x2, x3, x4, x5, x6, x7, lo, hi;
  __asm__(FP_SQUARE_PRODUCT
          "movq %[x0], %[t0]\n\t" "movq %[x1], %[t1]\n\t" "movq %[x2], %[t2]\n\t" "movq %[x3], %[t3]\n\t"
          "movq %[x4], %[t4]\n\t" "movq %[x5], %[t5]\n\t" "movq %[x6], %[t6]\n\t" "movq %[x7], %[t7]\n\t"
          : [x0] "=&r"(x0), [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3), [x4] "=&r"(x4), [x5] "=&r"(x5),
            [x6] "=&r"(x6), [x7] "=&r"(x7), [lo] "=&r"(lo), [hi] "=&r"(hi), [t0] "=m"(t[0]), [t1] "=m"(t[1]),
            [t2] "=m"(t[2]), [t3] "=m"(t[3]), [t4] "=m"(t[4]), [t5] "=m"(t[5]), [t6] "=m"(t[6]), [t7] "=m"(t[7])
          : [a] "r"(a), "m"(*(const uint64_t(*)[4])a)
          : "rdx", "cc");
}

// Montgomery square of a reduced element: the square (10 word
// multiplications), then REDC in two rounds and one subtraction as in the
// product.
inline void mont_square(uint64_t r[4], const uint64_t a[4]) {
  uint64_t x0, x1, x2, x3, x4, x5, x6, x7, lo, hi;
  __asm__(FP_SQUARE_PRODUCT FP_REDC(, ) FP_SUBTRACT_P(x4, x5, x6, x7, x0, x1, x2, x3, )
          : [x0] "=&r"(x0), [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3), [x4] "=&r"(x4), [x5] "=&r"(x5),
            [x6] "=&r"(x6), [x7] "=&r"(x7), [lo] "=&r"(lo), [hi] "=&r"(hi)
          : [a] "r"(a), "m"(*(const uint64_t(*)[4])a), FP_REDC_CONSTANTS
          : "rdx", "cc");
  r[0] = x0;
  r[1] = x1;
  r[2] = x2;
  r[3] = x3;
}
#undef FP_ROW_REST
#undef FP_ROW
#undef FP_ROW_CLEARING
#undef FP_PRODUCT_OPERANDS
#undef FP_CARRY
#undef FP_PRODUCT_ROW
#undef FP_STORE
#undef FP_REDC_INPUT
#undef FP_REDC_REGISTERS
#undef FP_NEW
#undef FP_PRODUCT_FIRST_ROW
#undef FP_FIRST_ROW
#undef FP_REDC_HIGH
#undef FP_MONT_PRODUCT
#undef FP_REDC_M
#undef FP_REDC
#undef FP_REDC_CONSTANTS
#undef FP_SUBTRACT_P
#undef FP_SQUARE_PRODUCT

#else

// Montgomery reduction of t < p * 2^256: the REDC result is below 2p, so one
// subtraction reduces it fully.
inline void redc_once(uint64_t r[4], const uint64_t t[8]) {
  uint64_t w[4];
  uint64_t top = redc(w, t);
  subtract_p_once(r, w, top);
}

// The reduction of a signed wide value v (nine words, |v| < 2^572). With
// v = k 2^511 + L, 0 <= L < 2^511 and |k| < 2^62, v = L + (k + 2^62)
// (2^511 mod p) - 2^62 (2^511 mod p) (mod p); the folded value is below
// 2^511 + 2^63 p + p < p * 2^256, so one REDC with its single subtraction
// reduces it fully. 4 word multiplications, 16 for REDC.
inline void fold_redc_once(uint64_t r[4], const uint64_t v[9]) {
  uint64_t k = fold_multiplier(v);
  uint64_t f[5], t[8], carry = 0;
  u128 acc = 0;
  for (int i = 0; i < 4; i++) {
    acc += (u128)k * fold[i] + fold[4 + i];
    f[i] = (uint64_t)acc;
    acc >>= 64;
  }
  f[4] = (uint64_t)acc;
  for (int i = 0; i < 5; i++) t[i] = add_carry(v[i], f[i], carry);
  t[5] = add_carry(v[5], 0, carry);
  t[6] = add_carry(v[6], 0, carry);
  t[7] = add_carry(v[7] & ~((uint64_t)1 << 63), 0, carry);
  redc_once(r, t);
}

// Montgomery product of two reduced elements: a * b < p^2.
inline void mont_mul(uint64_t r[4], const uint64_t a[4], const uint64_t b[4]) {
  uint64_t t[8];
  mul_wide(t, a, b);
  redc_once(r, t);
}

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

#if defined(__x86_64__)
// The text of a reduced addition and subtraction, for asm blocks that chain
// several (here and in the tower), on operands named d0..d3 (the value,
// read and written), t0..t3 and top (scratch) and p0..p3 (the words of p).
// KAVORI_FP_ADD_ASM: d = d + x mod p, the carry word kept in top and the
// flags, then the trial subtraction of p into t and a cmov back if it did
// not borrow. KAVORI_FP_SUB_ASM: d = d - x mod p, p or 0 chosen by cmov and
// added. Base x86-64 instructions only: both forms use them.
#define KAVORI_FP_ADD_ASM(x0, x1, x2, x3)                                                                  \
  "movl $0, %k[top]\n\t"                                                                                \
  "addq " x0 ", %[d0]\n\t" "adcq " x1 ", %[d1]\n\t" "adcq " x2 ", %[d2]\n\t" "adcq " x3 ", %[d3]\n\t" \
  "adcq $0, %[top]\n\t"                                                                                 \
  "movq %[d0], %[t0]\n\t" "movq %[d1], %[t1]\n\t" "movq %[d2], %[t2]\n\t" "movq %[d3], %[t3]\n\t"       \
  "subq %[p0], %[t0]\n\t" "sbbq %[p1], %[t1]\n\t" "sbbq %[p2], %[t2]\n\t" "sbbq %[p3], %[t3]\n\t"       \
  "sbbq $0, %[top]\n\t"                                                                                 \
  "cmovncq %[t0], %[d0]\n\t" "cmovncq %[t1], %[d1]\n\t" "cmovncq %[t2], %[d2]\n\t" "cmovncq %[t3], %[d3]\n\t"

#define KAVORI_FP_SUB_ASM(x0, x1, x2, x3)                                                                  \
  "subq " x0 ", %[d0]\n\t" "sbbq " x1 ", %[d1]\n\t" "sbbq " x2 ", %[d2]\n\t" "sbbq " x3 ", %[d3]\n\t"   \
  "movl $0, %k[t0]\n\t" "movl $0, %k[t1]\n\t" "movl $0, %k[t2]\n\t" "movl $0, %k[t3]\n\t"               \
  "cmovcq %[p0], %[t0]\n\t" "cmovcq %[p1], %[t1]\n\t" "cmovcq %[p2], %[t2]\n\t" "cmovcq %[p3], %[t3]\n\t" \
  "addq %[t0], %[d0]\n\t" "adcq %[t1], %[d1]\n\t" "adcq %[t2], %[d2]\n\t" "adcq %[t3], %[d3]\n\t"

// The operands of those macros for d = a op b, b's words named b0..b3.
#define KAVORI_FP_ASM_OPERANDS(a, b)                                                                          \
  : [d0] "+&r"(d0), [d1] "+&r"(d1), [d2] "+&r"(d2), [d3] "+&r"(d3), [t0] "=&r"(t0), [t1] "=&r"(t1),           \
    [t2] "=&r"(t2), [t3] "=&r"(t3), [top] "=&r"(top)                                                           \
  : [a0] "m"((a)->v[0]), [a1] "m"((a)->v[1]), [a2] "m"((a)->v[2]), [a3] "m"((a)->v[3]), [b0] "m"((b)->v[0]), \
    [b1] "m"((b)->v[1]), [b2] "m"((b)->v[2]), [b3] "m"((b)->v[3]), [p0] "m"(detail::p[0]),                   \
    [p1] "m"(detail::p[1]), [p2] "m"(detail::p[2]), [p3] "m"(detail::p[3])                                     \
  : "cc"

// 4-word add with carry, one conditional subtraction of p, in one asm block,
// so that the carry word stays in the flags between the add chain and the
// subtraction instead of passing through a register between two carry
// chains. Alone, it keeps the sum and takes the trial difference as the
// result (cmovc of the sum into it), not KAVORI_FP_ADD_ASM's order, which
// leaves the result in place for the next step of a chain: in two
// side-by-side runs, that order here made the cyclotomic squaring 7-18 %
// slower.
inline void fpe_add(fpe_t rop, const fpe_t a, const fpe_t b) {
  uint64_t s0 = a->v[0], s1 = a->v[1], s2 = a->v[2], s3 = a->v[3], top = 0;
  uint64_t d0, d1, d2, d3;
  __asm__(
      "addq %[b0], %[s0]\n\t"
      "adcq %[b1], %[s1]\n\t"
      "adcq %[b2], %[s2]\n\t"
      "adcq %[b3], %[s3]\n\t"
      "adcq $0, %[top]\n\t"
      "movq %[s0], %[d0]\n\t"
      "movq %[s1], %[d1]\n\t"
      "movq %[s2], %[d2]\n\t"
      "movq %[s3], %[d3]\n\t"
      "subq %[p0], %[d0]\n\t"
      "sbbq %[p1], %[d1]\n\t"
      "sbbq %[p2], %[d2]\n\t"
      "sbbq %[p3], %[d3]\n\t"
      "sbbq $0, %[top]\n\t"
      "cmovcq %[s0], %[d0]\n\t"
      "cmovcq %[s1], %[d1]\n\t"
      "cmovcq %[s2], %[d2]\n\t"
      "cmovcq %[s3], %[d3]\n\t"
      : [s0] "+&r"(s0), [s1] "+&r"(s1), [s2] "+&r"(s2), [s3] "+&r"(s3), [top] "+&r"(top), [d0] "=&r"(d0),
        [d1] "=&r"(d1), [d2] "=&r"(d2), [d3] "=&r"(d3)
      : [b0] "m"(b->v[0]), [b1] "m"(b->v[1]), [b2] "m"(b->v[2]), [b3] "m"(b->v[3]), [p0] "m"(detail::p[0]),
        [p1] "m"(detail::p[1]), [p2] "m"(detail::p[2]), [p3] "m"(detail::p[3])
      : "cc");
  rop->v[0] = d0;
  rop->v[1] = d1;
  rop->v[2] = d2;
  rop->v[3] = d3;
}

// 4-word subtract with borrow, p added back if it borrowed, in one asm block
// for the reason above.
inline void fpe_sub(fpe_t rop, const fpe_t a, const fpe_t b) {
  uint64_t d0 = a->v[0], d1 = a->v[1], d2 = a->v[2], d3 = a->v[3], t0, t1, t2, t3;
  // Only the operands the subtraction reads: under a sanitizer's
  // instrumentation the full list of KAVORI_FP_ASM_OPERANDS needs more
  // registers than are left where this is inlined.
  __asm__(KAVORI_FP_SUB_ASM("%[b0]", "%[b1]", "%[b2]", "%[b3]")
          : [d0] "+&r"(d0), [d1] "+&r"(d1), [d2] "+&r"(d2), [d3] "+&r"(d3), [t0] "=&r"(t0), [t1] "=&r"(t1),
            [t2] "=&r"(t2), [t3] "=&r"(t3)
          : [b0] "m"(b->v[0]), [b1] "m"(b->v[1]), [b2] "m"(b->v[2]), [b3] "m"(b->v[3]), [p0] "m"(detail::p[0]),
            [p1] "m"(detail::p[1]), [p2] "m"(detail::p[2]), [p3] "m"(detail::p[3])
          : "cc");
  rop->v[0] = d0;
  rop->v[1] = d1;
  rop->v[2] = d2;
  rop->v[3] = d3;
}
#else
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
#endif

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

inline void fpdbl_square(fpdbl_t rop, const fpe_t op) { detail::square_wide(rop->v, op->v); }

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

inline void fpwide_reduce(fpe_t rop, const fpwide_t op) { detail::fold_redc_once(rop->v, op->v); }

KAVORI_KIT_INLINE_END

}  // namespace kavori
