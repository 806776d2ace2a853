// The kernel of the Miller loop's line product: one F_p coefficient of the
// product as a sum of four Montgomery products plus a reduced element, or of
// six, with a single reduction.
#pragma once

#include "kavori/kit/fp2.hpp"

namespace kavori::detail {
KAVORI_KIT_INLINE_BEGIN

// line_dot(r, u, s, y, e): r = (u.a y0 + u.b y1 + s.a y2 + s.b y3) R^-1 + e
// mod p, fully reduced, for reduced u, s, y and e. Each coefficient of an
// F_p2 product u v is such a sum over (u.a, u.b): (v.b, v.a) gives the
// coefficient of i, (-v.a, v.b) the constant one; a second product s w and
// an added term come in the same reduction.

#if defined(KAVORI_KIT_MULX)

// The constants of the reduction: -p^-1 mod 2^64, p, and the low words of
// 2p (whose top word is 1).
struct line_dot_constants {
  uint64_t n0, p[4], p2[4];
};
inline constexpr line_dot_constants line_dot_k = {
    p_inv_neg,
    {p[0], p[1], p[2], p[3]},
    {p[0] << 1, p[1] << 1 | p[0] >> 63, p[2] << 1 | p[1] >> 63, p[3] << 1 | p[2] >> 63}};
static_assert(p[3] >> 63 == 1, "2p has top word 1");

// One row of a step: the words A..E of the running sum plus rdx times the
// four words at y (the two carry chains of adox and adcx), the carries out
// of E into F. Word A is the step's; F stays small, so both flags end clear.
#define LINE_DOT_ROW(y0, y1, y2, y3, A, B, C, D, E, F)                        \
  "xorl %k[lo], %k[lo]\n\t"                                                   \
  "mulxq " y0 ", %[lo], %[hi]\n\t"                                            \
  "adoxq %[lo], %[" #A "]\n\t"                                                \
  "adcxq %[hi], %[" #B "]\n\t"                                                \
  "mulxq " y1 ", %[lo], %[hi]\n\t"                                            \
  "adoxq %[lo], %[" #B "]\n\t"                                                \
  "adcxq %[hi], %[" #C "]\n\t"                                                \
  "mulxq " y2 ", %[lo], %[hi]\n\t"                                            \
  "adoxq %[lo], %[" #C "]\n\t"                                                \
  "adcxq %[hi], %[" #D "]\n\t"                                                \
  "mulxq " y3 ", %[lo], %[hi]\n\t"                                            \
  "adoxq %[lo], %[" #D "]\n\t"                                                \
  "adcxq %[hi], %[" #E "]\n\t"                                                \
  "movl $0, %k[hi]\n\t"                                                       \
  "adoxq %[hi], %[" #E "]\n\t"                                                \
  "adcxq %[hi], %[" #F "]\n\t"                                                \
  "adoxq %[hi], %[" #F "]\n\t"

// The two rows of word k of the x operand at register x (its coefficients
// a and b, eight words) times the y operands at byte offsets ya and yb.
#define LINE_DOT_X(x, k, ya, yb, A, B, C, D, E, F)                             \
  "movq 8*" #k "(%[" #x "]), %%rdx\n\t"                                        \
  LINE_DOT_ROW(#ya "(%[y])", #ya "+8(%[y])", #ya "+16(%[y])", #ya "+24(%[y])", A, B, C, D, E, F) \
  "movq 32+8*" #k "(%[" #x "]), %%rdx\n\t"                                     \
  LINE_DOT_ROW(#yb "(%[y])", #yb "+8(%[y])", #yb "+16(%[y])", #yb "+24(%[y])", A, B, C, D, E, F)

// Step k of the interleaved reduction (CIOS, Koc, Acar, Kaliski, "Analyzing
// and comparing Montgomery multiplication algorithms", IEEE Micro 1996): the
// rows of word k of every x operand (`rows`), after which word k of the sum
// is final, then m = word k times -p^-1 and the row m p, which clears it:
// its register holds 0 and takes the word that enters the window next.
#define LINE_DOT_STEP(rows, k, A, B, C, D, E, F)                               \
  rows(k, A, B, C, D, E, F)                                                   \
  "movq %[" #A "], %%rdx\n\t"                                                 \
  "imulq %[n0], %%rdx\n\t"                                                    \
  LINE_DOT_ROW("%[p0]", "%[p1]", "%[p2]", "%[p3]", A, B, C, D, E, F)

#define LINE_DOT_ROWS_US(k, A, B, C, D, E, F) \
  LINE_DOT_X(u, k, 0, 32, A, B, C, D, E, F) LINE_DOT_X(s, k, 64, 96, A, B, C, D, E, F)
#define LINE_DOT_ROWS_UST(k, A, B, C, D, E, F) \
  LINE_DOT_ROWS_US(k, A, B, C, D, E, F) LINE_DOT_X(t, k, 128, 160, A, B, C, D, E, F)

// The five words r0..r4 minus the constant c0..c3, c4 if that does not
// borrow, through the scratch words t0..t4.
#define LINE_DOT_SUBTRACT(c0, c1, c2, c3, c4, r0, r1, r2, r3, r4, t0, t1, t2, t3, t4) \
  "movq %[" #r0 "], %[" #t0 "]\n\t"                                           \
  "subq " c0 ", %[" #t0 "]\n\t"                                               \
  "movq %[" #r1 "], %[" #t1 "]\n\t"                                           \
  "sbbq " c1 ", %[" #t1 "]\n\t"                                               \
  "movq %[" #r2 "], %[" #t2 "]\n\t"                                           \
  "sbbq " c2 ", %[" #t2 "]\n\t"                                               \
  "movq %[" #r3 "], %[" #t3 "]\n\t"                                           \
  "sbbq " c3 ", %[" #t3 "]\n\t"                                               \
  "movq %[" #r4 "], %[" #t4 "]\n\t"                                           \
  "sbbq " c4 ", %[" #t4 "]\n\t"                                               \
  "cmovncq %[" #t0 "], %[" #r0 "]\n\t"                                        \
  "cmovncq %[" #t1 "], %[" #r1 "]\n\t"                                        \
  "cmovncq %[" #t2 "], %[" #r2 "]\n\t"                                        \
  "cmovncq %[" #t3 "], %[" #r3 "]\n\t"                                        \
  "cmovncq %[" #t4 "], %[" #r4 "]\n\t"

// The REDC value (T + m p) / 2^256 of a sum T below 3.4 p 2^256 (6p^2 and
// 4p^2 + p 2^256 are), in w4, w5, w0, w1 and the top word w2, is below
// 4.4 p < 5p: 2p then p twice, each subtracted where it does not borrow,
// reduce it fully.
#define LINE_DOT_FINAL                                                         \
  LINE_DOT_SUBTRACT("%[q0]", "%[q1]", "%[q2]", "%[q3]", "$1", w4, w5, w0, w1, w2, w3, lo, hi, rdx, y) \
  LINE_DOT_SUBTRACT("%[p0]", "%[p1]", "%[p2]", "%[p3]", "$0", w4, w5, w0, w1, w2, w3, lo, hi, rdx, y) \
  LINE_DOT_SUBTRACT("%[p0]", "%[p1]", "%[p2]", "%[p3]", "$0", w4, w5, w0, w1, w2, w3, lo, hi, rdx, y)

// Words 0..3 of the sum start at 0.
#define LINE_DOT_CLEAR_LOW                                                     \
  "xorl %k[w0], %k[w0]\n\t"                                                   \
  "xorl %k[w1], %k[w1]\n\t"                                                   \
  "xorl %k[w2], %k[w2]\n\t"                                                   \
  "xorl %k[w3], %k[w3]\n\t"

#define LINE_DOT_OUTPUTS                                                                                    \
  [w0] "=&r"(w0), [w1] "=&r"(w1), [w2] "=&r"(w2), [w3] "=&r"(w3), [w4] "+&r"(w4), [w5] "+&r"(w5), [lo] "=&r"(lo), \
      [hi] "=&r"(hi), [y] "+&r"(yy), [rdx] "=&d"(d)
#define LINE_DOT_CONSTANTS                                                                                  \
  [n0] "m"(line_dot_k.n0), [p0] "m"(line_dot_k.p[0]), [p1] "m"(line_dot_k.p[1]), [p2] "m"(line_dot_k.p[2]),     \
      [p3] "m"(line_dot_k.p[3]), [q0] "m"(line_dot_k.p2[0]), [q1] "m"(line_dot_k.p2[1]), [q2] "m"(line_dot_k.p2[2]), \
      [q3] "m"(line_dot_k.p2[3])

// The sum T = u.a y0 + u.b y1 + s.a y2 + s.b y3 + e 2^256 is below
// 4p^2 + p 2^256; its words enter a window of six registers as the steps
// advance (words 4 and 5 of e at the start, 6 and 7 before steps 1 and 2),
// and each step retires one. 64 word multiplications for the sum, 16 and 4
// imul for the reduction.
inline void line_dot(fpe_struct* r, const fp2e_struct* u, const fp2e_struct* s, const fpe_struct y[4],
                     const fpe_struct* e) {
  uint64_t w0, w1, w2, w3, w4 = e->v[0], w5 = e->v[1], lo, hi, d;
  const fpe_struct* yy = y;
  __asm__(
      LINE_DOT_CLEAR_LOW
      LINE_DOT_STEP(LINE_DOT_ROWS_US, 0, w0, w1, w2, w3, w4, w5)
      "movq %[e2], %[w0]\n\t"
      LINE_DOT_STEP(LINE_DOT_ROWS_US, 1, w1, w2, w3, w4, w5, w0)
      "movq %[e3], %[w1]\n\t"
      LINE_DOT_STEP(LINE_DOT_ROWS_US, 2, w2, w3, w4, w5, w0, w1)
      LINE_DOT_STEP(LINE_DOT_ROWS_US, 3, w3, w4, w5, w0, w1, w2)
      LINE_DOT_FINAL
      : LINE_DOT_OUTPUTS
      : [u] "r"(u), [s] "r"(s), "m"(*u), "m"(*s), "m"(*(const fpe_struct(*)[4])y), [e2] "m"(e->v[2]),
        [e3] "m"(e->v[3]), LINE_DOT_CONSTANTS
      : "cc");
  r->v[0] = w4;
  r->v[1] = w5;
  r->v[2] = w0;
  r->v[3] = w1;
}

// line_dot3(r, u, s, t, y): r = (u.a y0 + u.b y1 + s.a y2 + s.b y3 + t.a y4 +
// t.b y5) R^-1 mod p, the same for three F_p2 products and nothing added:
// the sum is below 6p^2. 96 word multiplications for the sum.
inline void line_dot3(fpe_struct* r, const fp2e_struct* u, const fp2e_struct* s, const fp2e_struct* t,
                      const fpe_struct y[6]) {
  uint64_t w0, w1, w2, w3, w4 = 0, w5 = 0, lo, hi, d;
  const fpe_struct* yy = y;
  __asm__(
      LINE_DOT_CLEAR_LOW
      LINE_DOT_STEP(LINE_DOT_ROWS_UST, 0, w0, w1, w2, w3, w4, w5)
      LINE_DOT_STEP(LINE_DOT_ROWS_UST, 1, w1, w2, w3, w4, w5, w0)
      LINE_DOT_STEP(LINE_DOT_ROWS_UST, 2, w2, w3, w4, w5, w0, w1)
      LINE_DOT_STEP(LINE_DOT_ROWS_UST, 3, w3, w4, w5, w0, w1, w2)
      LINE_DOT_FINAL
      : LINE_DOT_OUTPUTS
      : [u] "r"(u), [s] "r"(s), [t] "r"(t), "m"(*u), "m"(*s), "m"(*t), "m"(*(const fpe_struct(*)[6])y),
        LINE_DOT_CONSTANTS
      : "cc");
  r->v[0] = w4;
  r->v[1] = w5;
  r->v[2] = w0;
  r->v[3] = w1;
}

#undef LINE_DOT_ROW
#undef LINE_DOT_X
#undef LINE_DOT_STEP
#undef LINE_DOT_ROWS_US
#undef LINE_DOT_ROWS_UST
#undef LINE_DOT_SUBTRACT
#undef LINE_DOT_FINAL
#undef LINE_DOT_CLEAR_LOW
#undef LINE_DOT_OUTPUTS
#undef LINE_DOT_CONSTANTS

#else

// The exact sums in the signed wide form (below 6p^2 + p 2^256 < 2^572),
// one reduction.
inline void line_dot_accumulate(fpwide_t sum, const fp2e_struct* x, const fpe_struct y[2]) {
  fpwide_t t;
  fpwide_mul(t, &x->m_a, &y[0]);
  fpwide_add(sum, sum, t);
  fpwide_mul(t, &x->m_b, &y[1]);
  fpwide_add(sum, sum, t);
}

inline void line_dot(fpe_struct* r, const fp2e_struct* u, const fp2e_struct* s, const fpe_struct y[4],
                     const fpe_struct* e) {
  fpwide_t sum = {};
  line_dot_accumulate(sum, u, y);
  line_dot_accumulate(sum, s, y + 2);
  fpwide_add_fpe(sum, sum, e);
  fpwide_reduce(r, sum);
}

inline void line_dot3(fpe_struct* r, const fp2e_struct* u, const fp2e_struct* s, const fp2e_struct* t,
                      const fpe_struct y[6]) {
  fpwide_t sum = {};
  line_dot_accumulate(sum, u, y);
  line_dot_accumulate(sum, s, y + 2);
  line_dot_accumulate(sum, t, y + 4);
  fpwide_reduce(r, sum);
}

#endif

KAVORI_KIT_INLINE_END
}  // namespace kavori::detail
