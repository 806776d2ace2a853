// Word arithmetic of the lazy-reduction layer: fused combinations of
// unreduced values that the tower needs often, each in one pass over the
// words.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>

#include "kavori/kit/fp.hpp"

namespace kavori {
namespace detail {
KAVORI_KIT_INLINE_BEGIN

#if defined(KAVORI_KIT_MULX)

// r = 3x + z or 3x - z on nine-word two's complement values, mod 2^576 (the
// caller keeps the result in range). Word i of 3x is lo(3 x_i) plus
// hi(3 x_(i-1)), both from mulx by 3, added in the adcx chain; z_i, or its
// complement for -z = ~z + 1 (the 1 carried in by stc), in the adox chain.
// 4 instructions a word (5 with the complement), no branch. Word i of r is
// written after x_i and z_i are read, so r may alias x or z.
#define FP_TRIPLE_WORD(i, hi_in, hi_out, add_z)                                 \
  "mulxq 8*" #i "(%[x]), %[lo], %[" #hi_out "]\n\t"                          \
  "adcxq %[" #hi_in "], %[lo]\n\t"                                            \
  add_z(i)                                                                    \
  "movq %[lo], 8*" #i "(%[r])\n\t"
#define FP_TRIPLE_WORDS(carry_in, add_z)                                        \
  "xorl %k[h1], %k[h1]\n\t"                                                   \
  carry_in                                                                    \
  FP_TRIPLE_WORD(0, h1, h0, add_z) FP_TRIPLE_WORD(1, h0, h1, add_z)           \
  FP_TRIPLE_WORD(2, h1, h0, add_z) FP_TRIPLE_WORD(3, h0, h1, add_z)           \
  FP_TRIPLE_WORD(4, h1, h0, add_z) FP_TRIPLE_WORD(5, h0, h1, add_z)           \
  FP_TRIPLE_WORD(6, h1, h0, add_z) FP_TRIPLE_WORD(7, h0, h1, add_z)           \
  FP_TRIPLE_WORD(8, h1, h0, add_z)
#define FP_ADD_Z(i) "adoxq 8*" #i "(%[z]), %[lo]\n\t"
#define FP_ADD_NOT_Z(i) "movq 8*" #i "(%[z]), %[h2]\n\t" "notq %[h2]\n\t" "adoxq %[h2], %[lo]\n\t"
#define FP_TRIPLE_OPERANDS                                                     \
  [lo] "=&r"(lo), [h0] "=&r"(h0), [h1] "=&r"(h1), [h2] "=&r"(h2), "=m"(*(uint64_t(*)[9])r)               \
      : [r] "r"(r), [x] "r"(x), [z] "r"(z), "d"((uint64_t)3), "m"(*(const uint64_t(*)[9])x),               \
        "m"(*(const uint64_t(*)[9])z)                                                                      \
      : "cc"

inline void wide_triple_add(uint64_t r[9], const uint64_t x[9], const uint64_t z[9]) {
  uint64_t lo, h0, h1, h2;
  __asm__(FP_TRIPLE_WORDS(, FP_ADD_Z) : FP_TRIPLE_OPERANDS);
  (void)h2;
}

inline void wide_triple_sub(uint64_t r[9], const uint64_t x[9], const uint64_t z[9]) {
  uint64_t lo, h0, h1, h2;
  __asm__(FP_TRIPLE_WORDS("stc\n\t", FP_ADD_NOT_Z) : FP_TRIPLE_OPERANDS);
}
// 2p, five words: the first of the two corrections below.
inline constexpr uint64_t p_twice[5] = {p[0] << 1, p[1] << 1 | p[0] >> 63, p[2] << 1 | p[1] >> 63,
                                        p[3] << 1 | p[2] >> 63, p[3] >> 63};

// r = 3x + z or 3x - z modulo p * 2^256, for x, z in [0, p * 2^256), in
// that range: the pass of wide_triple_add or wide_triple_sub over the eight
// words, the low four words stored as they come, the high five (h4..h8,
// below 4p once 3x - z has p added) kept for the two conditional
// subtractions of 2p and of p, each a five-word subtraction and five cmov.
// The ninth word of x and z is 0 (~0 for the complement of z).
#define FP_DBL_WORD(i, y, hi_in, hi_out, add_z)                                 \
  "mulxq 8*" #i "(%[x]), %[" #y "], %[" #hi_out "]\n\t"                      \
  "adcxq %[" #hi_in "], %[" #y "]\n\t"                                        \
  add_z(i, y)
#define FP_DBL_STORED_WORD(i, hi_in, hi_out, add_z)                             \
  FP_DBL_WORD(i, lo, hi_in, hi_out, add_z) "movq %[lo], 8*" #i "(%[r])\n\t"
#define FP_DBL_ADD_Z(i, y) "adoxq 8*" #i "(%[z]), %[" #y "]\n\t"
#define FP_DBL_ADD_NOT_Z(i, y) "movq 8*" #i "(%[z]), %[t]\n\t" "notq %[t]\n\t" "adoxq %[t], %[" #y "]\n\t"
// The words 0..7 and the ninth, h8 = hi(3 x_7) + both carries (+ ~0 in the
// adox chain for the complement).
#define FP_DBL_PASS(carry_in, add_z, top_z)                                     \
  "xorl %k[h1], %k[h1]\n\t"                                                   \
  carry_in                                                                    \
  FP_DBL_STORED_WORD(0, h1, h0, add_z) FP_DBL_STORED_WORD(1, h0, h1, add_z)   \
  FP_DBL_STORED_WORD(2, h1, h0, add_z) FP_DBL_STORED_WORD(3, h0, h1, add_z)   \
  FP_DBL_WORD(4, h4, h1, h0, add_z) FP_DBL_WORD(5, h5, h0, h1, add_z)         \
  FP_DBL_WORD(6, h6, h1, h0, add_z) FP_DBL_WORD(7, h7, h0, h8, add_z)         \
  top_z                                                                       \
  "movl $0, %k[t]\n\t"                                                        \
  "adcxq %[t], %[h8]\n\t"
// h4..h8 minus the five words at c if that does not borrow.
#define FP_DBL_SUBTRACT(c0, c1, c2, c3, c4)                                     \
  "movq %[h4], %[lo]\n\t" "subq " c0 ", %[lo]\n\t"                              \
  "movq %[h5], %[h0]\n\t" "sbbq " c1 ", %[h0]\n\t"                              \
  "movq %[h6], %[h1]\n\t" "sbbq " c2 ", %[h1]\n\t"                              \
  "movq %[h7], %[t]\n\t" "sbbq " c3 ", %[t]\n\t"                                \
  "movq %[h8], %%rdx\n\t" "sbbq " c4 ", %%rdx\n\t"                              \
  "cmovncq %[lo], %[h4]\n\t" "cmovncq %[h0], %[h5]\n\t" "cmovncq %[h1], %[h6]\n\t" \
  "cmovncq %[t], %[h7]\n\t" "cmovncq %%rdx, %[h8]\n\t"
#define FP_DBL_REDUCE                                                          \
  FP_DBL_SUBTRACT("%[q0]", "%[q1]", "%[q2]", "%[q3]", "%[q4]")                \
  FP_DBL_SUBTRACT("%[p0]", "%[p1]", "%[pp2]", "%[p3]", "$0")                  \
  "movq %[h4], 32(%[r])\n\t" "movq %[h5], 40(%[r])\n\t"                         \
  "movq %[h6], 48(%[r])\n\t" "movq %[h7], 56(%[r])\n\t"
#define FP_DBL_OPERANDS                                                        \
  [lo] "=&r"(lo), [h0] "=&r"(h0), [h1] "=&r"(h1), [t] "=&r"(t), [h4] "=&r"(h4), [h5] "=&r"(h5),            \
      [h6] "=&r"(h6), [h7] "=&r"(h7), [h8] "=&r"(h8), "+d"(three), "=m"(*(uint64_t(*)[8])r)                 \
      : [r] "r"(r), [x] "r"(x), [z] "r"(z), [q0] "m"(p_twice[0]), [q1] "m"(p_twice[1]), [q2] "m"(p_twice[2]), \
        [q3] "m"(p_twice[3]), [q4] "m"(p_twice[4]), [p0] "m"(p[0]), [p1] "m"(p[1]), [pp2] "m"(p[2]),          \
        [p3] "m"(p[3]), "m"(*(const uint64_t(*)[8])x), "m"(*(const uint64_t(*)[8])z)                        \
      : "cc"

inline void dbl_triple_add(uint64_t r[8], const uint64_t x[8], const uint64_t z[8]) {
  uint64_t lo, h0, h1, t, h4, h5, h6, h7, h8, three = 3;
  __asm__(FP_DBL_PASS(, FP_DBL_ADD_Z, "movl $0, %k[t]\n\t" "adoxq %[t], %[h8]\n\t") FP_DBL_REDUCE
          : FP_DBL_OPERANDS);
}

inline void dbl_triple_sub(uint64_t r[8], const uint64_t x[8], const uint64_t z[8]) {
  uint64_t lo, h0, h1, t, h4, h5, h6, h7, h8, three = 3;
  __asm__(FP_DBL_PASS("stc\n\t", FP_DBL_ADD_NOT_Z, "movq $-1, %[t]\n\t" "adoxq %[t], %[h8]\n\t")
          "addq %[p0], %[h4]\n\t" "adcq %[p1], %[h5]\n\t" "adcq %[pp2], %[h6]\n\t" "adcq %[p3], %[h7]\n\t"
          "adcq $0, %[h8]\n\t" FP_DBL_REDUCE
          : FP_DBL_OPERANDS);
}
#undef FP_DBL_WORD
#undef FP_DBL_STORED_WORD
#undef FP_DBL_ADD_Z
#undef FP_DBL_ADD_NOT_Z
#undef FP_DBL_PASS
#undef FP_DBL_SUBTRACT
#undef FP_DBL_REDUCE
#undef FP_DBL_OPERANDS
#undef FP_TRIPLE_WORD
#undef FP_TRIPLE_WORDS
#undef FP_ADD_Z
#undef FP_ADD_NOT_Z
#undef FP_TRIPLE_OPERANDS

#else

// r = 3x + z or 3x - z on nine-word two's complement values, mod 2^576; r
// may alias x or z.
template <bool subtract>
inline void wide_triple(uint64_t r[9], const uint64_t x[9], const uint64_t z[9]) {
  uint64_t hi = 0, carry = 0;
  for (int i = 0; i < 9; i++) {
    u128 t = (u128)x[i] * 3 + hi;
    hi = (uint64_t)(t >> 64);
    r[i] = subtract ? sub_borrow((uint64_t)t, z[i], carry) : add_carry((uint64_t)t, z[i], carry);
  }
}

inline void wide_triple_add(uint64_t r[9], const uint64_t x[9], const uint64_t z[9]) { wide_triple<false>(r, x, z); }
inline void wide_triple_sub(uint64_t r[9], const uint64_t x[9], const uint64_t z[9]) { wide_triple<true>(r, x, z); }

// r = 3x + z or 3x - z modulo p * 2^256, for x, z in [0, p * 2^256), in
// that range.
template <bool subtract>
inline void dbl_triple(uint64_t r[8], const uint64_t x[8], const uint64_t z[8]) {
  fpdbl_t a, b, t;
  for (int i = 0; i < 8; i++) {
    a->v[i] = x[i];
    b->v[i] = z[i];
  }
  fpdbl_add_mod(t, a, a);
  fpdbl_add_mod(t, t, a);
  if constexpr (subtract)
    fpdbl_sub(t, t, b);
  else
    fpdbl_add_mod(t, t, b);
  for (int i = 0; i < 8; i++) r[i] = t->v[i];
}

inline void dbl_triple_add(uint64_t r[8], const uint64_t x[8], const uint64_t z[8]) { dbl_triple<false>(r, x, z); }
inline void dbl_triple_sub(uint64_t r[8], const uint64_t x[8], const uint64_t z[8]) { dbl_triple<true>(r, x, z); }
#endif

KAVORI_KIT_INLINE_END
}  // namespace detail
}  // namespace kavori
