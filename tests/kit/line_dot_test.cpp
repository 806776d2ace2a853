// The line product's kernels against GNU MP on the stored words: the sum of
// four Montgomery products plus a reduced element, and of six, at the
// largest operands, at operands built for the carries and the subtractions
// that random ones do not reach, at zero, and on random operands.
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

// The x operands u.a, u.b, s.a, s.b (and t.a, t.b: line_dot3), the y
// operands, and the added e (0 for line_dot3), as stored words below p.
struct Case {
  std::string name;
  std::vector<mpz_class> x, y;
  mpz_class e;
};

mpz_class sum_of(const Case& c) {
  mpz_class t = c.e * R;
  for (size_t j = 0; j < c.x.size(); j++) t += c.x[j] * c.y[j];
  return t;
}

// The REDC value (T + m p) / 2^256, m = -T p^-1 mod 2^256, of the sum T.
mpz_class redc_value(const Case& c) {
  mpz_class t = sum_of(c), p_inv, m;
  mpz_invert(p_inv.get_mpz_t(), p.get_mpz_t(), R.get_mpz_t());
  m = mpz_class(-t * p_inv) % R;
  if (m < 0) m += R;
  return (t + m * p) / R;
}

// Operands whose REDC value lies in [4p, 5p), the top of its range, where
// the reduction takes all three of its subtractions: every operand p - 1 but
// the last x (odd) and y, chosen so that T = p mod 2^256 and so
// m = 2^256 - 1.
Case three_subtractions(size_t products, const mpz_class& e) {
  const mpz_class top = p - 1;
  Case c{"three subtractions", std::vector<mpz_class>(products, top), std::vector<mpz_class>(products, top), e};
  for (c.x.back() = p - 2; c.x.back() > p - 200; c.x.back() -= 2) {
    c.y.back() = 0;
    mpz_class inverse;
    mpz_invert(inverse.get_mpz_t(), c.x.back().get_mpz_t(), R.get_mpz_t());
    c.y.back() = mpz_class((p - sum_of(c)) * inverse) % R;
    if (c.y.back() < 0) c.y.back() += R;
    if (c.y.back() < p && redc_value(c) >= 4 * p) return c;
  }
  ADD_FAILURE() << "no such operands";
  return c;
}

// Named cases and random ones, with 4 products and an added e or 6 products.
std::vector<Case> cases(size_t products) {
  const mpz_class top = p - 1, word = (mpz_class(1) << 64) - 1;
  const mpz_class e = products == 4 ? top : 0;
  std::vector<mpz_class> tops(products, top), zeros(products, 0), first(products, 0), last(products, 0);
  first[0] = last.back() = top;
  std::vector<Case> result = {
      {"all p - 1", tops, tops, e},
      {"products p - 1, e = 0", tops, tops, 0},
      {"zero", zeros, zeros, 0},
      {"one product", first, first, 0},
      {"last product", last, last, products == 4 ? 1 : 0},
      three_subtractions(products, e),
  };
  if (products == 4) {
    result.push_back({"e alone", zeros, tops, top});
    // (2^64 - 1) y0 with y0 = 1 + 2^64 + (2^64 - 1) 2^128 + 2^192 leaves word
    // 4 of the sum (e's low word, 2^64 - 1) all ones with a carry pending from
    // word 3: the carry runs through it into word 5.
    std::vector<mpz_class> x = zeros, y = zeros;
    x[0] = word;
    y[0] = 1 + (mpz_class(1) << 64) + (word << 128) + (mpz_class(1) << 192);
    result.push_back({"carry through a word", x, y, word});
  }
  for (int i = 0; i < 200; i++) {
    Case c{"random " + std::to_string(i), zeros, zeros, 0};
    for (mpz_class& v : c.x) v = fp_reference::random_below(p);
    for (mpz_class& v : c.y) v = fp_reference::random_below(p);
    if (products == 4) c.e = fp_reference::random_below(p);
    result.push_back(c);
  }
  return result;
}

TEST(LineDot, MatchesGmp) {
  mpz_class R_inv;
  mpz_invert(R_inv.get_mpz_t(), R.get_mpz_t(), p.get_mpz_t());
  for (size_t products : {4, 6}) {
    for (const Case& c : cases(products)) {
      std::vector<fpe_struct> x, y;
      for (const mpz_class& v : c.x) x.push_back(stored(v));
      for (const mpz_class& v : c.y) y.push_back(stored(v));
      const fp2e_struct u = {x[0], x[1]}, s = {x[2], x[3]};
      fpe_struct r;
      if (products == 4) {
        const fpe_struct e = stored(c.e);
        detail::line_dot(&r, &u, &s, y.data(), &e);
      } else {
        const fp2e_struct t = {x[4], x[5]};
        detail::line_dot3(&r, &u, &s, &t, y.data());
      }
      EXPECT_EQ(from_words(r.v, 4), ((sum_of(c) - c.e * R) * R_inv + c.e) % p)
          << products << " products, " << c.name;
    }
  }
}

}  // namespace
