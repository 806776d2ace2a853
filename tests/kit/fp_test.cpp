#include "kavori/kit/fp.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/kit/fp_reference.hpp"

using namespace kavori;

using namespace fp_reference;

namespace {

mpz_class mod_p(const mpz_class& x) {
  mpz_class r = x % p;
  return r < 0 ? r + p : r;
}

mpz_class wide_value(const fpdbl_t x) { return from_words(x->v, 8); }

fpdbl_struct to_fpdbl(const mpz_class& x) {
  fpdbl_struct r;
  to_words(r.v, 8, x);
  return r;
}

}  // namespace

TEST(Fp, BinaryOperationsMatchGmp) {
  for (const mpz_class& x : samples(12)) {
    for (const mpz_class& y : samples(12)) {
      SCOPED_TRACE(x.get_str(16) + ", " + y.get_str(16));
      fpe_t a = {to_fpe(x)}, b = {to_fpe(y)}, r;
      fpe_add(r, a, b);
      EXPECT_EQ(value(r), mod_p(x + y));
      fpe_sub(r, a, b);
      EXPECT_EQ(value(r), mod_p(x - y));
      fpe_mul(r, a, b);
      EXPECT_EQ(value(r), mod_p(x * y));
      EXPECT_EQ(fpe_iseq(a, b), x == y);

      fpdbl_t wide;
      fpdbl_mul(wide, a, b);
      EXPECT_EQ(wide_value(wide), from_words(a->v, 4) * from_words(b->v, 4));

      fpe_t in_place = {*a};
      fpe_mul(in_place, in_place, b);
      EXPECT_EQ(value(in_place), mod_p(x * y));
      fpe_sub(b, a, b);
      EXPECT_EQ(value(b), mod_p(x - y));
    }
  }
}

TEST(Fp, UnaryOperationsMatchGmp) {
  for (const mpz_class& x : samples(100)) {
    SCOPED_TRACE(x.get_str(16));
    fpe_t a = {to_fpe(x)}, r;
    fpe_neg(r, a);
    EXPECT_EQ(value(r), mod_p(-x));
    fpe_double(r, a);
    EXPECT_EQ(value(r), mod_p(2 * x));
    fpe_triple(r, a);
    EXPECT_EQ(value(r), mod_p(3 * x));
    fpe_square(r, a);
    EXPECT_EQ(value(r), mod_p(x * x));

    mpz_class fermat;
    mpz_powm(fermat.get_mpz_t(), x.get_mpz_t(), mpz_class(p - 2).get_mpz_t(), p.get_mpz_t());
    fpe_invert(r, a);
    EXPECT_EQ(value(r), fermat);

    fpe_invert(a, a);
    EXPECT_EQ(value(a), fermat);
    fpe_neg(a, a);
    EXPECT_EQ(value(a), mod_p(-fermat));
  }
}

namespace {

// Stored words that reach the edges of the carry chains and of the
// reduction: 0 and 1, words of all ones, p - 1 and p - 2, single high bits,
// and values whose low words are zero, so that the reduction's multipliers m
// are 0 for some rounds and not for others. All below p.
std::vector<std::array<uint64_t, 4>> edge_words() {
  const uint64_t ones = ~(uint64_t)0, top = detail::p[3];
  std::vector<std::array<uint64_t, 4>> words = {
      {0, 0, 0, 0},           {1, 0, 0, 0},           {ones, 0, 0, 0},       {0, 1, 0, 0},
      {0, 0, 1, 0},           {0, 0, 0, 1},           {0, 0, ones, 0},       {ones, ones, 0, 0},
      {ones, ones, ones, 0},  {ones, ones, ones, top - 1}, {0, 0, 0, top},  {ones, 0, ones, 0x7fffffffffffffff},
      {0, 0, 0, (uint64_t)1 << 63}, {(uint64_t)1 << 63, (uint64_t)1 << 63, (uint64_t)1 << 63, (uint64_t)1 << 63}};
  for (const mpz_class& x : std::vector<mpz_class>{p - 1, p - 2, p - R % p, (p + 1) / 2, R % p}) {
    std::array<uint64_t, 4> w;
    to_words(w.data(), 4, x);
    words.push_back(w);
  }
  for (int i = 0; i < 20; i++) {
    std::array<uint64_t, 4> w;
    to_words(w.data(), 4, random_below(p));
    w[i % 4] = i & 4 ? ones : 0;
    if (from_words(w.data(), 4) < p) words.push_back(w);
  }
  return words;
}

}  // namespace

TEST(Fp, ProductAndSquareOfEdgeWordsMatchGmp) {
  const std::vector<std::array<uint64_t, 4>> words = edge_words();
  mpz_class r_inverse;
  mpz_invert(r_inverse.get_mpz_t(), R.get_mpz_t(), p.get_mpz_t());
  for (const auto& u : words) {
    const mpz_class x = from_words(u.data(), 4);
    ASSERT_LT(x, p);
    const fpe_t a = {{{u[0], u[1], u[2], u[3]}}};
    fpe_t r;
    fpe_square(r, a);
    EXPECT_EQ(from_words(r->v, 4), x * x * r_inverse % p) << x.get_str(16);
    fpdbl_t wide;
    fpdbl_square(wide, a);
    EXPECT_EQ(wide_value(wide), x * x) << x.get_str(16);
    for (const auto& v : words) {
      const mpz_class y = from_words(v.data(), 4);
      const fpe_t b = {{{v[0], v[1], v[2], v[3]}}};
      fpe_mul(r, a, b);
      EXPECT_EQ(from_words(r->v, 4), x * y * r_inverse % p) << x.get_str(16) << " * " << y.get_str(16);
    }
  }
}

// The sum of two products a_lo b + a_hi d (the cross terms of a and
// y = (d, b)), exact, at its largest (a below p, b and d up to p itself, the
// sum up to 2p (p - 1)) and on the edge words, whose rows carry into the new
// word of each pair of rows or do not.
TEST(FpDbl, SumOfTwoProductsIsExact) {
  std::vector<std::array<uint64_t, 4>> words = edge_words(), multipliers = words;
  std::array<uint64_t, 4> whole_p;
  to_words(whole_p.data(), 4, p);
  multipliers.push_back(whole_p);
  for (size_t i = 0; i < words.size(); i++) {
    const auto& lo = words[i];
    const auto& hi = words[words.size() - 1 - i];
    const uint64_t a[8] = {lo[0], lo[1], lo[2], lo[3], hi[0], hi[1], hi[2], hi[3]};
    const mpz_class x = from_words(a, 4), y = from_words(a + 4, 4);
    for (const auto& b : multipliers) {
      for (const auto& d : {multipliers.front(), multipliers[i % multipliers.size()], multipliers.back()}) {
        uint64_t t[8];
        const uint64_t cross[8] = {d[0], d[1], d[2], d[3], b[0], b[1], b[2], b[3]};
        detail::mul_sum_wide(t, a, cross);
        EXPECT_EQ(from_words(t, 8), x * from_words(b.data(), 4) + y * from_words(d.data(), 4))
            << x.get_str(16) << ", " << y.get_str(16);
      }
    }
  }
  const uint64_t largest[8] = {whole_p[0] - 1, whole_p[1], whole_p[2], whole_p[3],
                               whole_p[0] - 1, whole_p[1], whole_p[2], whole_p[3]};
  uint64_t t[8];
  const uint64_t both_p[8] = {whole_p[0], whole_p[1], whole_p[2], whole_p[3],
                              whole_p[0], whole_p[1], whole_p[2], whole_p[3]};
  detail::mul_sum_wide(t, largest, both_p);
  EXPECT_EQ(from_words(t, 8), 2 * (p - 1) * p);
}

// The inversion on stored words that steer its divsteps to their extremes:
// single bits (long runs of halvings, then the widest batched additions),
// words of all ones, p - 1 and neighbours of p / 2 and of 1, and four words
// (about 1 in 5,000 random ones) that leave the inverse below 0 or from p
// up for the final reduction, once with f = 1 and once with f = -1; against
// GNU MP, in place as well.
TEST(Fp, InverseOfEdgeWordsMatchesGmp) {
  const uint64_t ones = ~(uint64_t)0;
  std::vector<mpz_class> stored = {1, 2, 3, p - 1, p - 2, (p - 1) / 2, (p + 1) / 2, R % p, R * R % p,
                                   mpz_class("1970466b8fa93678230331ea8c47c97230a7b8a9527b0ea45a29cbab833081e2", 16),
                                   mpz_class("64c058a9c42abc88eee0424586be5c85c8c13a15cdb18c275ebba5a20bbf011f", 16),
                                   mpz_class("7e96cada8791f993cc0dc94e66737c93c6e4d709069099f0065a9e81341edf7c", 16),
                                   mpz_class("4a64e133f931fde96d6c491981151fb7280dd8dda5607bfae944d5bec71cea98", 16),
                                   from_words(std::array<uint64_t, 4>{ones, ones, ones, 0}.data(), 4),
                                   from_words(std::array<uint64_t, 4>{ones, 0, ones, 0x7fffffffffffffff}.data(), 4)};
  for (int bit = 0; bit < 256; bit++) stored.push_back((mpz_class(1) << bit) % p);
  for (int i = 0; i < 200; i++) stored.push_back(random_below(p));
  mpz_class r_inverse;
  mpz_invert(r_inverse.get_mpz_t(), R.get_mpz_t(), p.get_mpz_t());
  for (const mpz_class& x : stored) {
    std::array<uint64_t, 4> w;
    to_words(w.data(), 4, x);
    fpe_t a = {{{w[0], w[1], w[2], w[3]}}}, r;
    const mpz_class plain = x * r_inverse % p;
    mpz_class expected;
    mpz_invert(expected.get_mpz_t(), plain.get_mpz_t(), p.get_mpz_t());
    fpe_invert(r, a);
    EXPECT_EQ(value(r), expected) << x.get_str(16);
    fpe_invert(a, a);
    EXPECT_EQ(value(a), expected) << x.get_str(16);
  }
}

TEST(Fp, ConstantsAndPredicates) {
  fpe_t zero, one, minus_one = {to_fpe(p - 1)};
  fpe_setzero(zero);
  fpe_setone(one);
  EXPECT_EQ(value(zero), 0);
  EXPECT_EQ(value(one), 1);
  EXPECT_TRUE(fpe_iszero(zero));
  EXPECT_FALSE(fpe_iszero(one));
  EXPECT_TRUE(fpe_isone(one));
  EXPECT_FALSE(fpe_isone(zero));
  EXPECT_FALSE(fpe_isone(minus_one));
  EXPECT_FALSE(fpe_iszero(minus_one));
  fpe_t r;
  fpe_add(r, minus_one, one);
  EXPECT_TRUE(fpe_iszero(r));
  EXPECT_TRUE(fpe_iseq(r, zero));
}

TEST(Fp, SetWordsRejectsValuesFromPUp) {
  std::vector<mpz_class> rejected = {p, p + 1, (p + R) / 2, R - 1};
  for (int i = 0; i < 20; i++) rejected.push_back(p + random_below(R - p));
  for (const mpz_class& x : rejected) {
    uint64_t w[4];
    to_words(w, 4, x);
    fpe_t r = {to_fpe(12345)};
    EXPECT_EQ(fpe_set_words(r, w), 0) << x.get_str(16);
    EXPECT_EQ(value(r), 12345);
  }
  uint64_t w[4];
  to_words(w, 4, p - 1);
  fpe_t r;
  EXPECT_EQ(fpe_set_words(r, w), 1);
  EXPECT_EQ(value(r), p - 1);
}

TEST(FpDbl, ReduceAcceptsEveryValueBelow2To512) {
  mpz_class top = mpz_class(1) << 512, r_inverse;
  mpz_invert(r_inverse.get_mpz_t(), R.get_mpz_t(), p.get_mpz_t());
  std::vector<mpz_class> values = {0, 1, p, (p - 1) * (p - 1), p * R - 1, p * R, p * R + p * p, top - 1, top - R};
  for (int i = 0; i < 30; i++) values.push_back(random_below(top));
  for (int i = 0; i < 10; i++) values.push_back(top - 1 - random_below(R));
  for (const mpz_class& x : values) {
    fpdbl_t wide = {to_fpdbl(x)};
    fpe_t r;
    fpdbl_reduce(r, wide);
    EXPECT_EQ(from_words(r->v, 4), x * r_inverse % p) << x.get_str(16);
  }
}

TEST(FpDbl, AddAndSubKeepTheResidue) {
  mpz_class half = mpz_class(1) << 511;
  for (int i = 0; i < 50; i++) {
    mpz_class x = random_below(half), y = random_below(half);
    fpdbl_t a = {to_fpdbl(x)}, b = {to_fpdbl(y)}, r;
    fpdbl_add(r, a, b);
    EXPECT_EQ(wide_value(r), x + y);
    fpdbl_sub(r, a, b);
    mpz_class expected = x - y;
    if (x < y) expected += p * R;
    EXPECT_EQ(wide_value(r), expected);
  }
  mpz_class below = p * R - 1;
  fpdbl_t zero = {}, b = {to_fpdbl(below)}, r;
  fpdbl_sub(r, zero, b);
  EXPECT_EQ(wide_value(r), 1);
}

// The range [0, p * 2^256): sums stay in it with the residue kept, and its
// top values reduce with the single subtraction.
TEST(FpDbl, AddModAndReduceOnceStayBelowPTimesR) {
  const mpz_class bound = p * R, r_inverse = [] {
    mpz_class r;
    mpz_invert(r.get_mpz_t(), R.get_mpz_t(), p.get_mpz_t());
    return r;
  }();
  std::vector<mpz_class> values = {0, 1, p - 1, (p - 1) * (p - 1), bound - R, bound - p, bound - 1};
  for (int i = 0; i < 20; i++) values.push_back(random_below(bound));
  for (const mpz_class& x : values) {
    fpdbl_t a = {to_fpdbl(x)};
    fpe_t r;
    fpdbl_reduce_once(r, a);
    EXPECT_EQ(from_words(r->v, 4), x * r_inverse % p) << x.get_str(16);
    for (const mpz_class& y : values) {
      fpdbl_t b = {to_fpdbl(y)}, sum;
      fpdbl_add_mod(sum, a, b);
      EXPECT_EQ(wide_value(sum), (x + y) % bound) << x.get_str(16) << " + " << y.get_str(16);
    }
  }
}

TEST(FpWide, ReduceAcceptsEverySignedValueBelow2To572) {
  mpz_class bound = mpz_class(1) << 572, r_inverse;
  mpz_invert(r_inverse.get_mpz_t(), R.get_mpz_t(), p.get_mpz_t());
  mpz_class half = mpz_class(1) << 511;
  std::vector<mpz_class> values = {0, 1, p, (p - 1) * (p - 1), 130 * (p - 1) * (p - 1), p * R - 1, half - 1, half,
                                   2 * half - 1, 2 * half, bound - 1};
  for (int i = 0; i < 30; i++) values.push_back(random_below(bound));
  for (int i = 0; i < 10; i++) values.push_back(half * random_below(mpz_class(1) << 61) - 1);
  // The fold adds m (2^511 mod p) to the low 511 bits L, m = k + 2^62 for
  // v = k 2^511 + L, then the constant -2^62 (2^511 mod p): values whose
  // folded sum is 2^448 - 1 - j carry through words 4..6 into word 7 when the
  // constant is added, a carry that random values do not reach.
  const mpz_class folded = from_words(detail::fold, 4), quarter = mpz_class(1) << 62, eighth = mpz_class(1) << 61;
  for (const mpz_class& m : std::vector<mpz_class>{quarter - eighth + 1, quarter - 1, quarter, quarter + 1, quarter + eighth - 1}) {
    for (int j : {0, 1, 1000}) {
      const mpz_class low = (mpz_class(1) << 448) - 1 - j - m * folded;
      values.push_back((m - quarter) * half + low);
    }
  }
  for (size_t i = 0, count = values.size(); i < count; i++) values.push_back(-values[i]);
  for (const mpz_class& x : values) {
    fpwide_t wide = {to_fpwide(x)};
    fpe_t r;
    fpwide_reduce(r, wide);
    EXPECT_EQ(from_words(r->v, 4), mod_p(x * r_inverse)) << x.get_str(16);
  }
}

TEST(FpWide, ProductsSumsAndDifferencesAreExact) {
  for (const mpz_class& x : samples(6)) {
    for (const mpz_class& y : samples(6)) {
      fpe_t a = {to_fpe(x)}, b = {to_fpe(y)};
      fpwide_t w;
      fpwide_mul(w, a, b);
      EXPECT_EQ(signed_value(w), from_words(a->v, 4) * from_words(b->v, 4));
    }
  }
  mpz_class bound = mpz_class(1) << 571;
  for (int i = 0; i < 50; i++) {
    mpz_class x = random_below(bound) - bound / 2 * (i & 1), y = random_below(bound) - bound / 2 * (i & 2);
    fpwide_t a = {to_fpwide(x)}, b = {to_fpwide(y)}, r;
    fpwide_add(r, a, b);
    EXPECT_EQ(signed_value(r), x + y);
    fpwide_sub(r, a, b);
    EXPECT_EQ(signed_value(r), x - y);
    fpe_t e = {to_fpe(random_below(p))};
    fpwide_add_fpe(r, a, e);
    EXPECT_EQ(signed_value(r), x + from_words(e->v, 4) * R);
  }
}
