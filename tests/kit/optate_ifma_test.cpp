// The Miller side of the AVX-512 IFMA form against the scalar form, switched
// on and off in one process: the general F_p12 squaring and both line
// products (prepared and general) on random and edge elements and in place,
// the pairing against the reference values and bilinearity in the vector
// form, and the multi-pairing with pairs at infinity.
#include <gtest/gtest.h>

#if defined(KAVORI_KIT_IFMA)

#include <string>
#include <vector>

#include "kavori/kit/arithmetic.hpp"
#include "kavori/kit/constants.hpp"
#include "kavori/kit/optate.hpp"
#include "kit/detail/optate_ifma.hpp"
#include "tests/kit/fp_reference.hpp"
#include "tests/vectors.hpp"

using namespace kavori;
const mpz_class& P = fp_reference::p;

namespace {

class OptateIfma : public ::testing::Test {
 protected:
  void SetUp() override {
    was_on_ = std::string(gt_arithmetic()) == "avx512-ifma";
    if (!set_gt_vector(true)) GTEST_SKIP() << "this CPU does not run AVX-512 IFMA";
  }
  void TearDown() override { set_gt_vector(was_on_); }

  // f() with the vector form off.
  template <class F>
  static void scalar(F f) {
    set_gt_vector(false);
    f();
    set_gt_vector(true);
  }

 private:
  bool was_on_ = false;
};

fpe_struct stored(const mpz_class& words) {
  fpe_struct e;
  fp_reference::to_words(e.v, 4, words);
  return e;
}

// Elements of F_p by their stored words: 0, 1 and p - 1 as words, R mod p
// (the element 1), the element whose vector form (x 2^260 mod p, the stored
// x 2^256 times 2^4) is p - 1, then random ones.
fpe_struct sample_fpe(int k) {
  mpz_class inverse_16;
  mpz_invert(inverse_16.get_mpz_t(), mpz_class(16).get_mpz_t(), P.get_mpz_t());
  const mpz_class edges[] = {0, 1, P - 1, fp_reference::R % P, (P - 1) * inverse_16 % P};
  return stored(k < 5 ? edges[k] : fp_reference::random_below(P));
}

struct fp12_case {
  const char* name;
  int coefficient[12];  // sample_fpe indices; 5 is random
};
const fp12_case fp12_cases[] = {
    {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"one", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
    {"words p-1", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    {"words 1", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"vector form p-1", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
    {"mixed edges", {0, 1, 2, 3, 4, 2, 1, 0, 4, 3, 2, 4}},
    {"edges and random", {2, 5, 4, 5, 2, 5, 4, 5, 2, 5, 4, 5}},
    {"random", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
    {"random", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
    {"random", {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
};

fp12e_struct make_fp12(const fp12_case& c) {
  fp12e_struct x;
  fpe_struct* e = &x.m_a.m_a.m_a;
  for (int i = 0; i < 12; i++) e[i] = sample_fpe(c.coefficient[i]);
  return x;
}

void expect_same(const fp12e_t a, const fp12e_t b, const std::string& what) {
  const fpe_struct* x = &a->m_a.m_a.m_a;
  const fpe_struct* y = &b->m_a.m_a.m_a;
  for (int i = 0; i < 12; i++)
    for (int w = 0; w < 4; w++) ASSERT_EQ(x[i].v[w], y[i].v[w]) << what << ", coefficient " << i << " word " << w;
}

TEST_F(OptateIfma, SquareMatchesScalar) {
  for (const fp12_case& c : fp12_cases) {
    fp12e_t x, vector, in_place, expected;
    *x = make_fp12(c);
    fp12e_square(vector, x);
    fp12e_set(in_place, x);
    fp12e_square(in_place, in_place);
    scalar([&] { fp12e_square(expected, x); });
    expect_same(vector, expected, c.name);
    expect_same(in_place, expected, std::string(c.name) + " in place");
  }
}

// The line l = line[0] yP + line[1] xP w + line[2] w^3 at the point `at`,
// divided by yP, as an element: line[0] + line[1] xs w + line[2] ys w^3.
void line_element(fp12e_t l, const fp2e_struct line[3], const detail::line_point& at) {
  fp12e_setzero(l);
  fp2e_set(&l->m_b.m_c, &line[0]);
  fp2e_mul_fpe(&l->m_a.m_c, &line[1], &at.xs);
  fp2e_mul_fpe(&l->m_a.m_b, &line[2], &at.ys);
}

// Both line products against the dense product by the line in the scalar
// form, on every element case, with lines and points from edge and random
// coefficients; c0 = 1 takes the prepared form.
TEST_F(OptateIfma, LineProductsMatchDenseProduct) {
  struct line_case {
    const char* name;
    int coefficient[6];  // sample_fpe indices of c0, c1, c2 (each i, constant)
    bool prepared;
    int xs, ys;
  };
  const line_case line_cases[] = {
      {"prepared random", {0, 0, 5, 5, 5, 5}, true, 5, 5},
      {"prepared edges", {0, 0, 2, 4, 4, 2}, true, 2, 4},
      {"prepared zero", {0, 0, 0, 0, 0, 0}, true, 1, 3},
      {"general random", {5, 5, 5, 5, 5, 5}, false, 5, 5},
      {"general edges", {2, 4, 4, 2, 2, 2}, false, 4, 2},
      {"general c0 = 0", {0, 0, 5, 5, 5, 5}, false, 2, 2},
  };
  for (const fp12_case& c : fp12_cases) {
    for (const line_case& lc : line_cases) {
      const std::string what = std::string(c.name) + ", " + lc.name;
      fp2e_struct line[3];
      fpe_struct* e = &line[0].m_a;
      for (int i = 0; i < 6; i++) e[i] = sample_fpe(lc.coefficient[i]);
      if (lc.prepared) fp2e_setone(&line[0]);
      const detail::line_point at = {sample_fpe(lc.xs), sample_fpe(lc.ys)};
      fp12e_t f, vector, in_place, l, expected;
      *f = make_fp12(c);
      detail::mul_line_ifma(vector, f, line, at);
      fp12e_set(in_place, f);
      detail::mul_line_ifma(in_place, in_place, line, at);
      scalar([&] {
        line_element(l, line, at);
        fp12e_mul(expected, f, l);
      });
      expect_same(vector, expected, what);
      expect_same(in_place, expected, what + " in place");
    }
  }
}

void scalar_from_hex(scalar_t k, const std::string& hex) {
  std::array<uint64_t, 4> w = kavori_test::hex_to_words(hex);
  for (int i = 0; i < 4; i++) k[i] = w[i];
}

// The single pairing (general lines) against the reference values.
TEST_F(OptateIfma, PairingReproducesReferenceValues) {
  int checked = 0;
  for (const auto& record : kavori_test::read_reference_vectors()) {
    if (record.kind != "gt") continue;
    SCOPED_TRACE(record.fields[0] + " " + record.fields[1]);
    ASSERT_EQ(record.fields.size(), 14u);
    scalar_t a, b;
    scalar_from_hex(a, record.fields[0]);
    scalar_from_hex(b, record.fields[1]);
    curvepoint_fp_t p;
    twistpoint_fp2_t q;
    curvepoint_fp_scalarmult_vartime(p, bn_curvegen, a);
    twistpoint_fp2_scalarmult_vartime(q, bn_twistgen, b);
    fp12e_t e;
    optate(e, q, p);
    const fpe_struct* c = &e->m_a.m_a.m_a;
    for (int i = 0; i < 12; i++) {
      uint64_t w[4];
      fpe_get_words(w, &c[i]);
      EXPECT_EQ((std::array<uint64_t, 4>{w[0], w[1], w[2], w[3]}), kavori_test::hex_to_words(record.fields[2 + i]))
          << "C" << i;
    }
    checked++;
  }
  EXPECT_GT(checked, 0);
}

// e(aP, bQ), by general and by prepared lines, is e(P, Q)^(ab), with a b
// reduced mod n by GNU MP.
TEST_F(OptateIfma, PairingIsBilinear) {
  fp12e_t base;
  optate(base, bn_twistgen, bn_curvegen);
  mpz_class n;
  mpz_import(n.get_mpz_t(), 4, -1, sizeof bn_n[0], 0, 0, bn_n);
  for (int trial = 0; trial < 3; trial++) {
    scalar_t a, b, ab;
    scalar_setrandom(a, bn_n);
    scalar_setrandom(b, bn_n);
    mpz_class za, zb;
    mpz_import(za.get_mpz_t(), 4, -1, sizeof a[0], 0, 0, a);
    mpz_import(zb.get_mpz_t(), 4, -1, sizeof b[0], 0, 0, b);
    fp_reference::to_words(ab, 4, za * zb % n);
    curvepoint_fp_t p;
    twistpoint_fp2_t q;
    curvepoint_fp_scalarmult_vartime(p, bn_curvegen, a);
    twistpoint_fp2_scalarmult_vartime(q, bn_twistgen, b);
    optate_prepared_struct prepared;
    optate_prepare(&prepared, q);
    fp12e_t general, by_prepared, expected;
    optate(general, q, p);
    optate_prepared(by_prepared, &prepared, p);
    fp12e_pow_vartime(expected, base, ab);
    expect_same(general, expected, "general lines, trial " + std::to_string(trial));
    expect_same(by_prepared, expected, "prepared lines, trial " + std::to_string(trial));
  }
}

// k pairs, every fourth G1 point at infinity, every fifth prepared G2 point
// at infinity, every third G1 point in Jacobian form with z != 1: the vector
// form equals the scalar one.
TEST_F(OptateIfma, MultiPairingMatchesScalar) {
  for (std::size_t k : {0, 1, 2, 9, 64}) {
    std::vector<curvepoint_fp_struct> points(k);
    std::vector<optate_prepared_struct> prepared(k);
    std::vector<const curvepoint_fp_struct*> p;
    std::vector<const optate_prepared_struct*> q;
    for (std::size_t i = 0; i < k; i++) {
      scalar_t a, b;
      scalar_setrandom(a, bn_n);
      scalar_setrandom(b, bn_n);
      twistpoint_fp2_t Q;
      twistpoint_fp2_scalarmult_vartime(Q, bn_twistgen, b);
      if (i % 5 == 4) twistpoint_fp2_setneutral(Q);
      optate_prepare(&prepared[i], Q);
      curvepoint_fp_scalarmult_vartime(&points[i], bn_curvegen, a);
      if (i % 3 != 2) curvepoint_fp_makeaffine(&points[i]);
      if (i % 4 == 3) curvepoint_fp_setneutral(&points[i]);
      p.push_back(&points[i]);
      q.push_back(&prepared[i]);
    }
    fp12e_t vector, expected;
    optate_multi(vector, q.data(), p.data(), k);
    scalar([&] { optate_multi(expected, q.data(), p.data(), k); });
    expect_same(vector, expected, "k = " + std::to_string(k));
  }
}

}  // namespace

#endif
