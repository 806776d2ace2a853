// The constants of F_p12 arithmetic that its scalar and vector forms share:
// the Frobenius maps' tables and the addition chain of the exponentiation
// by u.
#pragma once

#include "kavori/kit/constants.hpp"
#include "kavori/kit/fp2.hpp"

namespace kavori::detail {

// Frobenius maps x -> x^q for q = p, p^2, p^3: x^q = sum f_k^q (w^k)^q and
// (w^k)^q = xi^(k(q-1)/6) w^k, as w^6 = xi. gamma[k-1] = xi^(k(q-1)/6) for
// k = 1..5, in Montgomery form.
struct frobenius_table {
  bool conjugate;  // f^q is the conjugate of f in F_p2 for odd powers of p
  bool in_fp;      // every gamma lies in F_p (its coefficient of i is 0)
  fp2e_struct gamma[5];
};

// q = p: xi^((p-1)/6), xi^((p-1)/3), xi^((p-1)/2), xi^((2p-2)/3) and
// xi^(5(p-1)/6) = xi^((p-1)/6) xi^((2p-2)/3).
constexpr frobenius_table frobenius_p = {
    true,
    false,
    {bn_xi_p_minus_1_over_6, bn_xi_p_minus_1_over_3, bn_xi_p_minus_1_over_2, bn_xi_2p_minus_2_over_3,
     {{{0xe2c023050dcfc5a1ULL, 0x8a6499cb8ad34b1aULL, 0x0a6877ec313e9134ULL, 0x8f2bb3af6e8fc223ULL}},
      {{0x6d2172b89027089cULL, 0x262c0ececead6206ULL, 0x9e0fbb045c9fe1baULL, 0x185f6ecc4c76fc78ULL}}}}};

// q = p^2, all in F_p: xi^((p^2-1)/6), xi^((p^2-1)/3), xi^((p^2-1)/2) = -1
// (xi is not a square in F_p2), xi^((2p^2-2)/3) and
// xi^(5(p^2-1)/6) = -xi^((p^2-1)/3).
constexpr frobenius_table frobenius_p2 = {
    false,
    true,
    {{{}, bn_xi_p2_minus_1_over_6},
     {{}, bn_xi_p2_minus_1_over_3},
     {{}, {{0x30b958d8bc112cceULL, 0xdcb711a2416b6b3cULL, 0x54dfd970c309b843ULL, 0x1f6a03c695470ff3ULL}}},
     {{}, bn_xi_2p2_minus_2_over_3},
     {{}, {{0x0588dd767c5af0eaULL, 0x0b6ee78ae961fae3ULL, 0x9dcbce7783b7e4d1ULL, 0x3aa1cadd470ba7adULL}}}}};

// q = p^3: p^3 - 1 = p (p^2 - 1) + (p - 1) and the p^2 constants lie in F_p,
// so xi^(k(p^3-1)/6) = xi^(k(p^2-1)/6) xi^(k(p-1)/6), the products of the two
// tables above.
constexpr frobenius_table frobenius_p3 = {
    true,
    false,
    {{{{0xd5dfc31b012e9243ULL, 0x6ad6879a484e8ad1ULL, 0x9ae6e0c0fe870949ULL, 0x0faaea44bc77896eULL}},
      {{0x481e94b5612d8865ULL, 0x9779de2e6938500aULL, 0xf3dd6dcdb319aec5ULL, 0x828d8c56b9daf311ULL}}},
     {{{0x29d39b1b302c69dbULL, 0xa6fa44592026ec3bULL, 0x6a4b3582563a0d8eULL, 0x5182b0d60b736bbdULL}},
      {{0x26926dde75d4181dULL, 0xcb7bebbc16ede4c2ULL, 0xb37053f3a25e87aaULL, 0x501504f20a77fb22ULL}}},
     {{{0xfe823b3927b4a847ULL, 0x6fb0958159c85584ULL, 0xe5b5b28ebb77ff04ULL, 0x1a8ceed18dd9a87fULL}},
      {{0xff80be6862918d6dULL, 0xcfe5872b1ded71d6ULL, 0x4c91e62f93d2aa56ULL, 0x08d9a4f0849de2d5ULL}}},
     {{{0x87f989122937c0b1ULL, 0xe4197d300cdb42bfULL, 0x1ccd1d92f5a09d90ULL, 0x74ac72959b2e1fe3ULL}},
      {{0x3dd583b7542a5842ULL, 0x3b127bbe05981a64ULL, 0x0b76526661a9c3a0ULL, 0x2be69a3b76d509dcULL}}},
     {{{0xcca049f0af3d2449ULL, 0x510354aa057e566eULL, 0x63aa63cc1013183dULL, 0x21620edce86e62ffULL}},
      {{0x63dd00345701d253ULL, 0xe4f376ff31a8ed33ULL, 0x9992e4ac7e7581e9ULL, 0x4d681e8e35f6665fULL}}}}};

// The steps of fp12e_cyclotomic_pow_u after its start at op^37: square
// `squarings` times, then multiply by entry `factor` of the table
// {op, op^33, op^37, op^69}, or by the inverse of entry ~factor if negative.
struct pow_u_step {
  int squarings;
  int factor;
};
constexpr int pow_u_table[4] = {1, 33, 37, 69};
constexpr pow_u_step pow_u_chain[9] = {{2, 1}, {9, ~2}, {8, ~3}, {6, ~2}, {9, ~2}, {4, ~2}, {9, 1}, {2, ~0}, {8, 0}};

// The chain computes exactly u.
constexpr bool pow_u_chain_is_u() {
  uint64_t e = pow_u_table[2];
  for (const pow_u_step& step : pow_u_chain) {
    e <<= step.squarings;
    if (step.factor < 0)
      e -= pow_u_table[~step.factor];
    else
      e += pow_u_table[step.factor];
  }
  return e == bn_u;
}
static_assert(pow_u_chain_is_u());

}  // namespace kavori::detail
