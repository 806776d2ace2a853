// G2: the shared group tests over E'(F_p2) for both scalar multiplications,
// and points of E' outside G2.
#include "kavori/kit/twist.hpp"

#include <gmpxx.h>

#include "tests/kit/group_tests.hpp"

using namespace kavori;

namespace kavori_test {
namespace {

struct G2 {
  using point = twistpoint_fp2_struct;
  static constexpr const char* kind = "g2";
  static constexpr const point* generator = bn_twistgen;
  static constexpr auto set = twistpoint_fp2_set, dbl = twistpoint_fp2_double, neg = twistpoint_fp2_neg;
  static constexpr auto setneutral = twistpoint_fp2_setneutral, makeaffine = twistpoint_fp2_makeaffine;
  static constexpr auto add = twistpoint_fp2_add_vartime;
  static constexpr auto mul = twistpoint_fp2_scalarmult_vartime;
  static constexpr auto oncurve = twistpoint_fp2_oncurve;
  static constexpr auto iseq = twistpoint_fp2_iseq;
  static constexpr auto coord_eq = fp2e_iseq;
  static void words(std::vector<words_t>& out, const point& p) {
    for (const fp2e_struct* c : {&p.m_x, &p.m_y})
      for (const fpe_struct* f : {&c->m_a, &c->m_b}) fpe_get_words(out.emplace_back().data(), f);
  }
};

// The same group with the multiplication split along psi.
struct G2Split : G2 {
  static constexpr auto mul = twistpoint_fp2_scalarmult_g2_vartime;
};

using G2Variants = ::testing::Types<G2, G2Split>;
INSTANTIATE_TYPED_TEST_SUITE_P(G2, GroupTest, G2Variants);

words_t mpz_words(const mpz_class& v) {
  words_t w{};
  mpz_export(w.data(), nullptr, -1, sizeof(uint64_t), 0, 0, v.get_mpz_t());
  return w;
}

mpz_class mpz_of(const scalar_t k) {
  mpz_class v;
  mpz_import(v.get_mpz_t(), 4, -1, sizeof(uint64_t), 0, 0, k);
  return v;
}

void fp2_pow(fp2e_t rop, const fp2e_t a, const mpz_class& e) {
  fp2e_t r;
  fp2e_setone(r);
  for (long bit = (long)mpz_sizeinbase(e.get_mpz_t(), 2) - 1; bit >= 0; --bit) {
    fp2e_square(r, r);
    if (mpz_tstbit(e.get_mpz_t(), bit)) fp2e_mul(r, r, a);
  }
  fp2e_set(rop, r);
}

// A square root in F_p2 for p = 3 mod 4 (Adj and Rodriguez-Henriquez,
// "Square root computation over even extension fields", Algorithm 9); returns
// false for a non-square.
bool fp2_sqrt(fp2e_t rop, const fp2e_t a) {
  const mpz_class p = mpz_of(bn_p);
  fp2e_t a1, alpha, check, minus_one, one;
  fp2e_setone(one);
  fp2e_neg(minus_one, one);
  fp2_pow(a1, a, (p - 3) / 4);
  fp2e_square(alpha, a1);
  fp2e_mul(alpha, alpha, a);
  fp2e_conjugate(check, alpha);
  fp2e_mul(check, check, alpha);
  if (fp2e_iseq(check, minus_one)) return false;
  fp2e_mul(rop, a1, a);
  if (fp2e_iseq(alpha, minus_one)) {
    fp2e_t i;
    _2fpe_to_fp2e(i, &one->m_b, &one->m_a);
    fp2e_mul(rop, rop, i);
  } else {
    fp2e_add(alpha, alpha, one);
    fp2_pow(alpha, alpha, (p - 1) / 2);
    fp2e_mul(rop, rop, alpha);
  }
  return true;
}

// The first point (c, y) of E', c = 1, 2, ..., that is outside G2.
twistpoint_fp2_struct point_outside_g2() {
  for (uint64_t c = 1;; ++c) {
    twistpoint_fp2_struct q;
    twistpoint_fp2_setneutral(&q);
    const uint64_t w[4] = {c, 0, 0, 0};
    fpe_setzero(&q.m_x.m_a);
    fpe_set_words(&q.m_x.m_b, w);
    fp2e_t rhs;
    fp2e_square(rhs, &q.m_x);
    fp2e_mul(rhs, rhs, &q.m_x);
    fp2e_add(rhs, rhs, &bn_twist_b);
    if (!fp2_sqrt(&q.m_y, rhs)) continue;
    fp2e_setone(&q.m_z);
    if (!twistpoint_fp2_ingroup(&q)) return q;
  }
}

// The cofactor 2p - n of G2 in E'(F_p2).
words_t cofactor() { return mpz_words(2 * mpz_of(bn_p) - mpz_of(bn_n)); }

TEST(G2Membership, AcceptsG2AndRejectsTheRestOfTheTwist) {
  const twistpoint_fp2_struct g = generator<G2>();
  twistpoint_fp2_struct o, p;
  twistpoint_fp2_setneutral(&o);
  twistpoint_fp2_double(&p, &g);
  EXPECT_TRUE(twistpoint_fp2_ingroup(&g));
  EXPECT_TRUE(twistpoint_fp2_ingroup(&p));
  EXPECT_TRUE(twistpoint_fp2_ingroup(&o));

  const twistpoint_fp2_struct q = point_outside_g2();
  EXPECT_TRUE(twistpoint_fp2_oncurve(&q));
  EXPECT_FALSE(twistpoint_fp2_ingroup(&q));
  const twistpoint_fp2_struct cleared = times<G2>(q, cofactor());
  EXPECT_FALSE(is_infinity<G2>(cleared));
  EXPECT_TRUE(twistpoint_fp2_ingroup(&cleared));
}

// The generic multiplication is right for points of E' outside G2 too.
TEST(G2Membership, GenericScalarMultHoldsOutsideG2) {
  twistpoint_fp2_struct q = point_outside_g2(), q2;
  twistpoint_fp2_double(&q2, &q);
  for (const twistpoint_fp2_struct& base : {q, q2}) {
    for (const words_t& k : edge_scalars()) {
      const twistpoint_fp2_struct got = times<G2>(base, k);
      EXPECT_TRUE(same_point<G2>(got, reference_mul<G2>(base, k))) << k[3] << " " << k[2] << " " << k[1] << " " << k[0];
      EXPECT_TRUE(twistpoint_fp2_oncurve(&got));
    }
    EXPECT_TRUE(is_infinity<G2>(times<G2>(times<G2>(base, cofactor()), words_of(bn_n))));
  }
}

// A point of order 13 (13 divides the cofactor): its odd multiples meet
// (13 op = infinity) within the generic multiplication's table, which must
// then fall back to a narrower one. Every scalar, 13 and its multiples
// included, against double-and-add.
TEST(G2Membership, GenericScalarMultHoldsForAPointOfOrder13) {
  const mpz_class cofactor_over_13 = (2 * mpz_of(bn_p) - mpz_of(bn_n)) / 13;
  const twistpoint_fp2_struct r =
      reference_mul<G2>(reference_mul<G2>(point_outside_g2(), mpz_words(cofactor_over_13)), words_of(bn_n));
  ASSERT_FALSE(is_infinity<G2>(r));
  ASSERT_TRUE(is_infinity<G2>(reference_mul<G2>(r, {13, 0, 0, 0})));
  std::vector<words_t> ks = edge_scalars();
  for (uint64_t k = 4; k <= 27; ++k) ks.push_back({k, 0, 0, 0});
  for (const words_t& k : ks)
    EXPECT_TRUE(same_point<G2>(times<G2>(r, k), reference_mul<G2>(r, k))) << k[3] << " " << k[2] << " " << k[1] << " "
                                                                          << k[0];
}

}  // namespace
}  // namespace kavori_test
