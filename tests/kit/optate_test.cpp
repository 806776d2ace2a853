// The optimal ate pairing: the reference values bit for bit, bilinearity,
// non-degeneracy, order n, infinity on either side, prepared lines, inputs in
// Jacobian form with z != 1, and the multi-pairing against the reference
// values and against products of single pairings.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kavori/kit/constants.hpp"
#include "kavori/kit/optate.hpp"
#include "tests/vectors.hpp"

using namespace kavori;

namespace {

using kavori_test::hex_to_words;

// The 12 coefficients of x in storage order, which is the order of the
// reference file: Z then constant, each Y^2, Y, constant, each i, constant.
std::array<std::array<uint64_t, 4>, 12> coefficients(const fp12e_t x) {
  std::array<std::array<uint64_t, 4>, 12> words;
  int k = 0;
  for (const fp6e_struct* half : {&x->m_a, &x->m_b})
    for (const fp2e_struct* c : {&half->m_a, &half->m_b, &half->m_c})
      for (const fpe_struct* e : {&c->m_a, &c->m_b}) fpe_get_words(words[k++].data(), e);
  return words;
}

void scalar_from_hex(scalar_t k, const std::string& hex) {
  std::array<uint64_t, 4> w = hex_to_words(hex);
  for (int i = 0; i < 4; i++) k[i] = w[i];
}

mpz_class to_mpz(const scalar_t k) {
  mpz_class r;
  mpz_import(r.get_mpz_t(), 4, -1, sizeof k[0], 0, 0, k);
  return r;
}

void from_mpz(scalar_t k, const mpz_class& v) {
  k[0] = k[1] = k[2] = k[3] = 0;
  mpz_export(k, nullptr, -1, sizeof k[0], 0, 0, v.get_mpz_t());
}

// e(g1, g2), computed once.
const fp12e_struct& base_pairing() {
  static const fp12e_struct value = [] {
    fp12e_t e;
    optate(e, bn_twistgen, bn_curvegen);
    return *e;
  }();
  return value;
}

// The same point with z = lambda z: (lambda^2 x, lambda^3 y, lambda z).
template <class Point, class Elem, class Mul>
void rescale(Point* op, const Elem* lambda, Mul mul) {
  Elem l2, l3;
  mul(&l2, lambda, lambda);
  mul(&l3, &l2, lambda);
  mul(&op->m_x, &op->m_x, &l2);
  mul(&op->m_y, &op->m_y, &l3);
  mul(&op->m_z, &op->m_z, lambda);
}

TEST(Optate, ReproducesReferenceValues) {
  int gt = 0, gtexp = 0;
  for (const auto& record : kavori_test::read_reference_vectors()) {
    fp12e_t e;
    std::string expected_from;
    int first;
    if (record.kind == "gt") {
      scalar_t a, b;
      scalar_from_hex(a, record.fields[0]);
      scalar_from_hex(b, record.fields[1]);
      curvepoint_fp_t P;
      twistpoint_fp2_t Q;
      curvepoint_fp_scalarmult_vartime(P, bn_curvegen, a);
      twistpoint_fp2_scalarmult_vartime(Q, bn_twistgen, b);
      optate(e, Q, P);
      first = 2;
      gt++;
    } else if (record.kind == "gtexp") {
      scalar_t k;
      scalar_from_hex(k, record.fields[0]);
      fp12e_pow_vartime(e, &base_pairing(), k);
      first = 1;
      gtexp++;
    } else {
      continue;
    }
    SCOPED_TRACE(record.kind + " " + record.fields[0]);
    ASSERT_EQ(record.fields.size(), (size_t)first + 12);
    auto words = coefficients(e);
    for (int c = 0; c < 12; c++) EXPECT_EQ(words[c], hex_to_words(record.fields[first + c])) << "C" << c;
  }
  EXPECT_GT(gt, 0);
  EXPECT_GT(gtexp, 0);
}

TEST(Optate, IsBilinear) {
  const mpz_class n = to_mpz(bn_n);
  for (int trial = 0; trial < 3; trial++) {
    scalar_t a, b, ab;
    scalar_setrandom(a, bn_n);
    scalar_setrandom(b, bn_n);
    from_mpz(ab, to_mpz(a) * to_mpz(b) % n);
    curvepoint_fp_t P;
    twistpoint_fp2_t Q;
    curvepoint_fp_scalarmult_vartime(P, bn_curvegen, a);
    twistpoint_fp2_scalarmult_vartime(Q, bn_twistgen, b);
    fp12e_t lhs, rhs;
    optate(lhs, Q, P);
    fp12e_pow_vartime(rhs, &base_pairing(), ab);
    EXPECT_TRUE(fp12e_iseq(lhs, rhs)) << "trial " << trial;
  }
}

TEST(Optate, IsNonDegenerateOfOrderN) {
  fp12e_t e;
  fp12e_set(e, &base_pairing());
  EXPECT_FALSE(fp12e_isone(e));
  fp12e_pow_vartime(e, e, bn_n);
  EXPECT_TRUE(fp12e_isone(e));
}

// The Frobenius-split exponentiation in GT against the plain one, on a value
// of GT other than the generator, at the edges of the splitting (0, n - 1, n,
// n + 1, 2^256 - 1) and on random exponents.
TEST(Optate, GtPowMatchesPow) {
  const mpz_class n = to_mpz(bn_n);
  std::vector<mpz_class> exponents = {0, 1, 2, n - 1, n, n + 1, (mpz_class(1) << 256) - 1, mpz_class(1) << 255};
  gmp_randclass rng(gmp_randinit_mt);
  rng.seed(7);
  for (int trial = 0; trial < 4; trial++) exponents.push_back(rng.get_z_bits(256));
  scalar_t seven = {7, 0, 0, 0};
  fp12e_t g;
  fp12e_pow_vartime(g, &base_pairing(), seven);
  for (const mpz_class& e : exponents) {
    scalar_t k;
    from_mpz(k, e);
    fp12e_t fast, plain;
    fp12e_gt_pow_vartime(fast, g, k);
    fp12e_pow_vartime(plain, g, k);
    EXPECT_TRUE(fp12e_iseq(fast, plain)) << e.get_str(16);
  }
}

// Infinity has z = 0 whatever x and y hold.
TEST(Optate, IsOneAtInfinity) {
  curvepoint_fp_t P_inf;
  twistpoint_fp2_t Q_inf;
  curvepoint_fp_set(P_inf, bn_curvegen);
  fpe_setzero(&P_inf->m_z);
  twistpoint_fp2_set(Q_inf, bn_twistgen);
  fp2e_setzero(&Q_inf->m_z);
  curvepoint_fp_t P_neutral;
  twistpoint_fp2_t Q_neutral;
  curvepoint_fp_setneutral(P_neutral);
  twistpoint_fp2_setneutral(Q_neutral);
  struct Case {
    const char* name;
    const twistpoint_fp2_struct* Q;
    const curvepoint_fp_struct* P;
  } cases[] = {
      {"P at infinity", bn_twistgen, P_inf},    {"P neutral", bn_twistgen, P_neutral},
      {"Q at infinity", Q_inf, bn_curvegen},    {"Q neutral", Q_neutral, bn_curvegen},
      {"both at infinity", Q_neutral, P_neutral},
  };
  for (const Case& c : cases) {
    fp12e_t e;
    optate(e, c.Q, c.P);
    EXPECT_TRUE(fp12e_isone(e)) << c.name;
    optate_prepared_struct prepared;
    optate_prepare(&prepared, c.Q);
    optate_prepared(e, &prepared, c.P);
    EXPECT_TRUE(fp12e_isone(e)) << c.name << ", prepared";
  }
}

// One prepared Q against several P, equal to the unprepared pairing.
TEST(Optate, PreparedEqualsUnprepared) {
  twistpoint_fp2_t Q;
  scalar_t b;
  scalar_setrandom(b, bn_n);
  twistpoint_fp2_scalarmult_vartime(Q, bn_twistgen, b);
  optate_prepared_struct prepared;
  optate_prepare(&prepared, Q);
  for (int trial = 0; trial < 2; trial++) {
    scalar_t a;
    scalar_setrandom(a, bn_n);
    curvepoint_fp_t P;
    curvepoint_fp_scalarmult_vartime(P, bn_curvegen, a);
    fp12e_t direct, via_prepared;
    optate(direct, Q, P);
    optate_prepared(via_prepared, &prepared, P);
    EXPECT_TRUE(fp12e_iseq(direct, via_prepared)) << "trial " << trial;
  }
}

// Lines scaled by factors in F_p2 (so that line[0] != 1: the general
// evaluation) pair like the prepared lines, which the final exponentiation
// makes independent of such factors.
TEST(Optate, LinesInAnyScalePairAlike) {
  optate_prepared_struct prepared, scaled;
  optate_prepare(&prepared, bn_twistgen);
  scaled = prepared;
  fp2e_t factor;
  _2fpe_to_fp2e(factor, &bn_curvegen->m_y, &bn_curvegen->m_x);
  for (int i = 0; i < scaled.count; ++i) {
    ASSERT_TRUE(fp2e_isone(&prepared.line[i][0])) << i;
    for (fp2e_struct& c : scaled.line[i]) fp2e_mul(&c, &c, factor);
    fp2e_mul(factor, factor, factor);
  }
  fp12e_t e;
  optate_prepared(e, &scaled, bn_curvegen);
  EXPECT_TRUE(fp12e_iseq(e, &base_pairing()));
  // Beside prepared lines in a multi-pairing, scaled and prepared either way round.
  const optate_prepared_struct* q[3] = {&scaled, &prepared, &scaled};
  const curvepoint_fp_struct* p[3] = {bn_curvegen, bn_curvegen, bn_curvegen};
  fp12e_t expected;
  fp12e_mul(expected, &base_pairing(), &base_pairing());
  fp12e_mul(expected, expected, &base_pairing());
  optate_multi(e, q, p, 3);
  EXPECT_TRUE(fp12e_iseq(e, expected));
}

// The generators with z = lambda (and the matching x, y) pair like the affine
// generators, and the inputs are left as they were.
TEST(Optate, AcceptsJacobianInputs) {
  fpe_t lambda;
  fpe_set_words(lambda, std::array<uint64_t, 4>{0x1234567, 89, 0, 1}.data());
  fp2e_t mu;
  _2fpe_to_fp2e(mu, lambda, &bn_curvegen->m_y);  // any nonzero element
  curvepoint_fp_t P;
  twistpoint_fp2_t Q;
  curvepoint_fp_set(P, bn_curvegen);
  twistpoint_fp2_set(Q, bn_twistgen);
  rescale(P, lambda, [](fpe_struct* r, const fpe_struct* x, const fpe_struct* y) { fpe_mul(r, x, y); });
  rescale(Q, mu, [](fp2e_struct* r, const fp2e_struct* x, const fp2e_struct* y) { fp2e_mul(r, x, y); });
  const curvepoint_fp_struct P_copy = *P;
  const twistpoint_fp2_struct Q_copy = *Q;

  fp12e_t e;
  optate(e, Q, P);
  EXPECT_TRUE(fp12e_iseq(e, &base_pairing()));
  optate(e, Q, bn_curvegen);
  EXPECT_TRUE(fp12e_iseq(e, &base_pairing()));
  optate(e, bn_twistgen, P);
  EXPECT_TRUE(fp12e_iseq(e, &base_pairing()));
  EXPECT_TRUE(fpe_iseq(&P->m_z, &P_copy.m_z) && fpe_iseq(&P->m_x, &P_copy.m_x));
  EXPECT_TRUE(fp2e_iseq(&Q->m_z, &Q_copy.m_z) && fp2e_iseq(&Q->m_x, &Q_copy.m_x));
}

// k random pairs (a_i g1, b_i g2), P_i rescaled to z != 1 for odd i, with
// the prepared Q_i.
struct Pairs {
  std::vector<curvepoint_fp_struct> P;
  std::vector<twistpoint_fp2_struct> Q;
  std::vector<optate_prepared_struct> prepared;

  void add(const scalar_t a, const scalar_t b) {
    curvepoint_fp_t p;
    twistpoint_fp2_t q;
    curvepoint_fp_scalarmult_vartime(p, bn_curvegen, a);
    twistpoint_fp2_scalarmult_vartime(q, bn_twistgen, b);
    if (P.size() % 2 == 0) {
      curvepoint_fp_makeaffine(p);
    } else {
      fpe_t lambda;
      fpe_set_words(lambda, std::array<uint64_t, 4>{P.size() + 2, 5, 0, 0}.data());
      rescale(p, lambda, [](fpe_struct* r, const fpe_struct* x, const fpe_struct* y) { fpe_mul(r, x, y); });
    }
    P.push_back(*p);
    Q.push_back(*q);
  }

  void add_random() {
    scalar_t a, b;
    scalar_setrandom(a, bn_n);
    scalar_setrandom(b, bn_n);
    add(a, b);
  }

  // By kind: 'f' a random finite pair, 'p' the point at infinity on the G1
  // side (x, y left arbitrary), 'q' the point at infinity on the G2 side, each
  // paired with a finite point.
  void add_kind(char kind) {
    add_random();
    if (kind == 'p') fpe_setzero(&P.back().m_z);
    if (kind == 'q') twistpoint_fp2_setneutral(&Q.back());
  }

  void multi(fp12e_t rop) {
    prepared.resize(Q.size());
    std::vector<const optate_prepared_struct*> q;
    std::vector<const curvepoint_fp_struct*> p;
    for (size_t i = 0; i < Q.size(); ++i) {
      optate_prepare(&prepared[i], &Q[i]);
      q.push_back(&prepared[i]);
      p.push_back(&P[i]);
    }
    optate_multi(rop, q.data(), p.data(), Q.size());
  }
};

// e(g1, g2)^K from pairs with sum a_i b_i = K mod n: two random pairs, the
// pair (1, K - a_0 b_0 - a_1 b_1) and pairs at infinity on either side.
TEST(OptateMulti, ReproducesReferenceValuesThroughSumsOfProducts) {
  const mpz_class n = to_mpz(bn_n);
  int checked = 0;
  for (const auto& record : kavori_test::read_reference_vectors()) {
    if (record.kind != "gtexp") continue;
    SCOPED_TRACE(record.fields[0]);
    scalar_t K;
    scalar_from_hex(K, record.fields[0]);
    Pairs pairs;
    mpz_class rest = to_mpz(K);
    for (int i = 0; i < 2; ++i) {
      scalar_t a, b;
      scalar_setrandom(a, bn_n);
      scalar_setrandom(b, bn_n);
      pairs.add(a, b);
      rest -= to_mpz(a) * to_mpz(b);
    }
    pairs.add_kind('p');
    scalar_t one = {1, 0, 0, 0}, last;
    from_mpz(last, (rest % n + n) % n);
    pairs.add(one, last);
    pairs.add_kind('q');
    fp12e_t e;
    pairs.multi(e);
    auto words = coefficients(e);
    ASSERT_EQ(record.fields.size(), 13u);
    for (int c = 0; c < 12; c++) EXPECT_EQ(words[c], hex_to_words(record.fields[1 + c])) << "C" << c;
    checked++;
  }
  EXPECT_GT(checked, 0);
}

// Bit for bit the product of the single pairings, for k from 0 to 64, with
// points at infinity on both sides among the pairs (and pairs that are all
// at infinity), G1 points in affine and in Jacobian form; the inputs are left
// as they were.
TEST(OptateMulti, EqualsProductOfSinglePairings) {
  std::string wide(64, 'f');
  wide[0] = wide[63] = 'p';
  wide[30] = 'q';
  for (const std::string& kinds : {std::string(), std::string("f"), std::string("pq"), std::string("fpf"),
                                   std::string("fqfpfq"), std::string(16, 'f'), wide}) {
    SCOPED_TRACE("pairs \"" + kinds + "\"");
    Pairs pairs;
    for (char kind : kinds) pairs.add_kind(kind);
    const std::vector<curvepoint_fp_struct> inputs = pairs.P;
    fp12e_t product, single, multi;
    fp12e_setone(product);
    for (size_t i = 0; i < pairs.P.size(); ++i) {
      optate(single, &pairs.Q[i], &pairs.P[i]);
      fp12e_mul(product, product, single);
    }
    pairs.multi(multi);
    EXPECT_EQ(coefficients(multi), coefficients(product));
    for (size_t i = 0; i < inputs.size(); ++i)
      EXPECT_TRUE(fpe_iseq(&inputs[i].m_z, &pairs.P[i].m_z) && fpe_iseq(&inputs[i].m_x, &pairs.P[i].m_x)) << i;
  }
}

// The batch inversion: every finite point equals its single makeaffine
// result, infinity and affine points stay as they are.
TEST(OptateMulti, MakeaffineAllMatchesMakeaffine) {
  Pairs pairs;
  for (char kind : std::string("ffpfqf")) pairs.add_kind(kind);
  std::vector<curvepoint_fp_struct> batch = pairs.P;
  std::vector<twistpoint_fp2_struct> twist_batch = pairs.Q;
  curvepoint_fp_makeaffine_all(batch.data(), batch.size());
  twistpoint_fp2_makeaffine_all(twist_batch.data(), twist_batch.size());
  for (size_t i = 0; i < batch.size(); ++i) {
    curvepoint_fp_struct single = pairs.P[i];
    curvepoint_fp_makeaffine(&single);
    EXPECT_TRUE(fpe_iseq(&batch[i].m_x, &single.m_x) && fpe_iseq(&batch[i].m_y, &single.m_y) &&
                fpe_iseq(&batch[i].m_z, &single.m_z))
        << i;
    twistpoint_fp2_struct twist_single = pairs.Q[i];
    twistpoint_fp2_makeaffine(&twist_single);
    EXPECT_TRUE(fp2e_iseq(&twist_batch[i].m_x, &twist_single.m_x) &&
                fp2e_iseq(&twist_batch[i].m_y, &twist_single.m_y) && fp2e_iseq(&twist_batch[i].m_z, &twist_single.m_z))
        << i;
  }
  EXPECT_TRUE(fpe_iszero(&batch[2].m_z));
  EXPECT_TRUE(fp2e_iszero(&twist_batch[4].m_z));
}

}  // namespace
