// F_p, the prime field of the curve, p = 36u^4 + 36u^3 + 24u^2 + 6u + 1.
//
// An element is held in Montgomery form a * R mod p, R = 2^256, as four 64-bit
// words, least significant first, always fully reduced to [0, p): equal values
// have identical words. p > 2^255, so there is no spare bit above the value;
// additions keep the carry word.
#pragma once

#include <cstdint>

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

void fpe_setzero(fpe_t rop);
void fpe_setone(fpe_t rop);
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
// op^-1; 0 gives 0.
void fpe_invert(fpe_t rop, const fpe_t op);

// The plain value (not Montgomery form) as four words, least significant first.
// fpe_set_words returns 1 on success and 0, leaving rop unchanged, if w >= p.
int fpe_set_words(fpe_t rop, const uint64_t w[4]);
void fpe_get_words(uint64_t w[4], const fpe_t op);

// Lazy reduction. fpdbl_mul: the exact 512-bit product a * b of the stored
// words. fpdbl_add: exact sum, the caller keeps it below 2^512.
// fpdbl_sub: a - b, plus p * 2^256 if that is negative (same residue after
// reduction). fpdbl_reduce: Montgomery reduction of any value below 2^512 to a
// fully reduced element, i.e. op * R^-1 mod p.
void fpdbl_mul(fpdbl_t rop, const fpe_t a, const fpe_t b);
void fpdbl_add(fpdbl_t rop, const fpdbl_t a, const fpdbl_t b);
void fpdbl_sub(fpdbl_t rop, const fpdbl_t a, const fpdbl_t b);
void fpdbl_reduce(fpe_t rop, const fpdbl_t op);
