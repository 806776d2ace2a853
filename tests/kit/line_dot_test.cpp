// The line product's kernel against GNU MP on the stored words: the sum of
// four Montgomery products plus a reduced element, at the largest operands,
// at operands built for the carries and the subtractions that random ones do
// not reach, at zero, and on random operands.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kit/detail/line_dot.hpp"
#include "tests/kit/fp_reference.hpp"

namespace {

using fp_reference::from_words;
using fp_reference::p;
using fp_reference::R;

fpe_struct stored(const mpz_class& x) {
  fpe_struct r;
  fp_reference::to_words(r.v, 4, x);
  return r;
}

// Operands u.a, u.b, s.a, s.b, y0..y3, e as stored words, each below p.
struct Case {
  std::string name;
  std::array<mpz_class, 9> w;
};

// The REDC value (T + m p) / 2^256, m = -T p^-1 mod 2^256, of the sum T.
mpz_class redc_value(const std::array<mpz_class, 9>& w) {
  mpz_class t = w[0] * w[4] + w[1] * w[5] + w[2] * w[6] + w[3] * w[7] + w[8] * R, p_inv, m;
  mpz_invert(p_inv.get_mpz_t(), p.get_mpz_t(), R.get_mpz_t());
  m = mpz_class(-t * p_inv) % R;
  if (m < 0) m += R;
  return (t + m * p) / R;
}

// Operands whose REDC value lies in [4p, 4.25p), the top of its range, where
// the reduction takes all three of its subtractions: every operand p - 1 but
// x3 (odd) and y3, chosen so that T = p mod 2^256 and so m = 2^256 - 1.
std::array<mpz_class, 9> three_subtractions() {
  const mpz_class top = p - 1;
  for (mpz_class x3 = p - 2; x3 > p - 200; x3 -= 2) {
    mpz_class rest = 3 * top * top, inverse, y3;
    mpz_invert(inverse.get_mpz_t(), x3.get_mpz_t(), R.get_mpz_t());
    y3 = mpz_class((p - rest) * inverse) % R;
    if (y3 < 0) y3 += R;
    std::array<mpz_class, 9> w = {top, top, top, x3, top, top, top, y3, top};
    if (y3 < p && redc_value(w) >= 4 * p) return w;
  }
  ADD_FAILURE() << "no such operands";
  return {};
}

TEST(LineDot, MatchesGmp) {
  const mpz_class top = p - 1, R_inv = [] {
    mpz_class r;
    mpz_invert(r.get_mpz_t(), R.get_mpz_t(), p.get_mpz_t());
    return r;
  }();
  const mpz_class word = (mpz_class(1) << 64) - 1;
  std::vector<Case> cases = {
      {"all p - 1", {top, top, top, top, top, top, top, top, top}},
      {"products p - 1, e = 0", {top, top, top, top, top, top, top, top, 0}},
      {"e alone", {0, 0, 0, 0, top, top, top, top, top}},
      {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"one product", {top, 0, 0, 0, top, 0, 0, 0, 0}},
      {"last product", {0, 0, 0, top, 0, 0, 0, top, 1}},
      {"mixed", {top - 1, R % p, top, p >> 1, top, (p >> 1) + 1, top, R % p, p >> 2}},
      {"three subtractions", three_subtractions()},
      // (2^64 - 1) y0 with y0 = 1 + 2^64 + (2^64 - 1) 2^128 + 2^192 leaves word 4
      // of the sum (e's low word, 2^64 - 1) all ones with a carry pending from
      // word 3: the carry runs through it into word 5.
      {"carry through a word", {word, 0, 0, 0, 1 + (mpz_class(1) << 64) + (word << 128) + (mpz_class(1) << 192), 0, 0, 0, word}},
  };
  for (int i = 0; i < 200; i++) {
    Case c{"random " + std::to_string(i), {}};
    for (mpz_class& x : c.w) x = fp_reference::random_below(p);
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    fp2e_struct u = {stored(c.w[0]), stored(c.w[1])}, s = {stored(c.w[2]), stored(c.w[3])};
    fpe_struct y[4] = {stored(c.w[4]), stored(c.w[5]), stored(c.w[6]), stored(c.w[7])};
    fpe_struct e = stored(c.w[8]), r;
    detail::line_dot(&r, &u, &s, y, &e);
    mpz_class sum = c.w[0] * c.w[4] + c.w[1] * c.w[5] + c.w[2] * c.w[6] + c.w[3] * c.w[7];
    mpz_class expected = (sum * R_inv + c.w[8]) % p;
    EXPECT_EQ(from_words(r.v, 4), expected) << c.name;
  }
}

}  // namespace
