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

#endif

KAVORI_KIT_INLINE_END
}  // namespace detail
}  // namespace kavori
