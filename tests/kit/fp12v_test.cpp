// F_p2 and F_p12 in the AVX-512 IFMA form (kit/detail/fp12v.hpp) against the
// scalar kit: the lane layout and the conversions, the lane-wise F_p2
// arithmetic, and the GT routines with the vector form on against the same
// routines with it off, in one process.
#include <gtest/gtest.h>

#if defined(KAVORI_TEST_IFMA)

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "kavori/kit/arithmetic.hpp"
#include "kavori/kit/constants.hpp"
#include "kavori/kit/optate.hpp"
#include "kit/detail/cpu.hpp"
#include "kit/detail/fp12v.hpp"
#include "tests/kit/fp_reference.hpp"

using namespace kavori;
using namespace kavori::detail;
const mpz_class& P = fp_reference::p;

namespace {

class Fp12v : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!runs_ifma()) GTEST_SKIP() << "this CPU does not run AVX-512 IFMA";
  }
};

fpe_struct random_fpe() { return fp_reference::to_fpe(fp_reference::random_below(P)); }

// The edges of F_p (0, 1, P - 1 and the Montgomery forms whose words are
// those of R mod P and of 2^208 - 1, then random ones, by index.
fpe_struct sample_fpe(int k) {
  const mpz_class edges[] = {0, 1, P - 1, fp_reference::R % P, (mpz_class(1) << 208) - 1};
  return k < 5 ? fp_reference::to_fpe(edges[k]) : random_fpe();
}

fp2e_struct sample_fp2e(int k) { return {sample_fpe(k), sample_fpe((k + 2) % 7)}; }

// The value of lane j of a, times R^-1 (the vector form's Montgomery
// factor): through the conversion out of one lane.
fpe_struct lane(const fpv& a, int j) {
  fpe_struct out[8];
  fpe_struct* ptr[8];
  for (int i = 0; i < 8; i++) ptr[i] = &out[i];
  fpv_store(ptr, a);
  return out[j];
}

void expect_same(const fpe_struct& a, const fpe_struct& b, const char* what, int k) {
  for (int w = 0; w < 4; w++) EXPECT_EQ(a.v[w], b.v[w]) << what << " " << k << " word " << w;
}

// Each lane k holds f_k: the coefficients read back one lane at a time are
// the fp12e's, in the documented places; lanes 6 and 7 are zero; the
// round trip gives the same words, edges included.
TEST_F(Fp12v, LayoutAndConversionsOfF_p12) {
  for (int start = 0; start < 12; start += 6) {
    fp12e_struct x;
    fp2e_struct* coefficients[6] = {&x.m_b.m_c, &x.m_a.m_c, &x.m_b.m_b, &x.m_a.m_b, &x.m_b.m_a, &x.m_a.m_a};
    for (int k = 0; k < 6; k++) *coefficients[k] = sample_fp2e(start + k);
    const fp12v v = fp12v_load(&x);
    for (int k = 0; k < 6; k++) {
      expect_same(lane(v.re, k), coefficients[k]->m_b, "constant coefficient of f", k);
      expect_same(lane(v.im, k), coefficients[k]->m_a, "coefficient of i of f", k);
    }
    fpe_struct zero;
    fpe_setzero(&zero);
    for (int k = 6; k < 8; k++) {
      expect_same(lane(v.re, k), zero, "unused lane", k);
      expect_same(lane(v.im, k), zero, "unused lane", k);
    }
    fp12e_t back;
    fp12v_store(back, v);
    EXPECT_TRUE(fp12e_iseq(back, &x));
  }
}

// The same through fp2v_load and fp2v_store, lane by lane from pointers.
TEST_F(Fp12v, ConversionsOfF_p2Lanes) {
  fp2e_struct in[8], out[8];
  const fp2e_struct* in_ptr[8];
  fp2e_struct* out_ptr[8];
  for (int j = 0; j < 8; j++) {
    in[j] = sample_fp2e(j);
    in_ptr[j] = &in[j];
    out_ptr[j] = &out[j];
  }
  fp2v_store(out_ptr, fp2v_load(in_ptr));
  for (int j = 0; j < 8; j++) EXPECT_TRUE(fp2e_iseq(&out[j], &in[j])) << "lane " << j;
}

// Lane-wise F_p2 arithmetic against the scalar routines, on the edges and
// random values, and on the largest inputs the vector routines' bounds allow
// (outputs of fp2v_mul_xi into fp2v_sub, which then go into fp2v_mul).
TEST_F(Fp12v, LaneWiseF_p2ArithmeticMatchesTheScalarKit) {
  for (int round = 0; round < 4; round++) {
    fp2e_struct a[8], b[8];
    const fp2e_struct *a_ptr[8], *b_ptr[8];
    for (int j = 0; j < 8; j++) {
      a[j] = sample_fp2e(round * 8 + j);
      b[j] = sample_fp2e((round * 8 + j + 3) % 11);
      a_ptr[j] = &a[j];
      b_ptr[j] = &b[j];
    }
    const fp2v va = fp2v_load(a_ptr), vb = fp2v_load(b_ptr);
    struct result {
      const char* name;
      fp2v vector;
      void (*scalar)(fp2e_t, const fp2e_t, const fp2e_t);
    };
    const result results[] = {
        {"add", fp2v_add(va, vb), [](fp2e_t r, const fp2e_t x, const fp2e_t y) { fp2e_add(r, x, y); }},
        {"sub", fp2v_sub<2>(va, vb), [](fp2e_t r, const fp2e_t x, const fp2e_t y) { fp2e_sub(r, x, y); }},
        {"mul", fp2v_mul(va, vb), [](fp2e_t r, const fp2e_t x, const fp2e_t y) { fp2e_mul(r, x, y); }},
        {"conjugate", fp2v_conjugate<2>(va), [](fp2e_t r, const fp2e_t x, const fp2e_t) { fp2e_conjugate(r, x); }},
        {"mul_xi", fp2v_mul_xi<2>(va), [](fp2e_t r, const fp2e_t x, const fp2e_t) { fp2e_mulxi(r, x); }},
        // Coefficients below 5.2 P and 3.1 P: the product of the imaginary
        // parts is below 13 P^2.
        {"mul of mul_xi and sub", fp2v_mul<13>(fp2v_mul_xi<2>(va), fp2v_sub<2>(va, vb)),
         [](fp2e_t r, const fp2e_t x, const fp2e_t y) {
           fp2e_t s;
           fp2e_sub(s, x, y);
           fp2e_mulxi(r, x);
           fp2e_mul(r, r, s);
         }},
    };
    for (const result& res : results) {
      fp2e_struct out[8];
      fp2e_struct* out_ptr[8];
      for (int j = 0; j < 8; j++) out_ptr[j] = &out[j];
      fp2v_store(out_ptr, res.vector);
      for (int j = 0; j < 8; j++) {
        fp2e_t expected;
        res.scalar(expected, &a[j], &b[j]);
        EXPECT_TRUE(fp2e_iseq(&out[j], expected)) << res.name << " lane " << j;
      }
    }
  }
}

// F_p12 elements the vector routines must take: every coefficient p - 1
// (the largest reduced inputs, whose sums are the largest lazy values), or
// p - 1 against 0 in each F_p2 coefficient (the largest differences), 0, 1,
// coefficients mixing the F_p edges, random ones, and an element of GT.
std::vector<fp12e_struct> fp12_samples() {
  std::vector<fp12e_struct> r;
  auto uniform = [&](const fpe_struct& i_part, const fpe_struct& constant) {
    fp12e_struct x;
    for (fp2e_struct* e = &x.m_a.m_a; e < &x.m_a.m_a + 6; e++) *e = {i_part, constant};
    r.push_back(x);
  };
  uniform(sample_fpe(2), sample_fpe(2));
  uniform(sample_fpe(2), sample_fpe(0));
  uniform(sample_fpe(0), sample_fpe(2));
  uniform(sample_fpe(0), sample_fpe(0));
  fp12e_struct one;
  fp12e_setone(&one);
  r.push_back(one);
  for (int start = 0; start < 4; start++) {
    fp12e_struct x;
    int k = start;
    for (fpe_struct* e = &x.m_a.m_a.m_a; e < &x.m_a.m_a.m_a + 12; e++) *e = sample_fpe(k++ % 7);
    r.push_back(x);
  }
  fp12e_struct gt;
  optate(&gt, bn_twistgen, bn_curvegen);
  r.push_back(gt);
  return r;
}

// Each GT routine with the vector form on against the same routine with it
// off, on every pair of samples; with the result written over an operand,
// too.
TEST_F(Fp12v, GtRoutinesMatchTheScalarForm) {
  using op = std::function<void(fp12e_t, const fp12e_t, const fp12e_t)>;
  struct gt_case {
    const char* name;
    op run;
  };
  const gt_case cases[] = {
      {"mul", [](fp12e_t r, const fp12e_t a, const fp12e_t b) { fp12e_mul(r, a, b); }},
      {"mul into its first operand",
       [](fp12e_t r, const fp12e_t a, const fp12e_t b) {
         fp12e_set(r, a);
         fp12e_mul(r, r, b);
       }},
      {"square by mul into its operand",
       [](fp12e_t r, const fp12e_t a, const fp12e_t) {
         fp12e_set(r, a);
         fp12e_mul(r, r, r);
       }},
      {"cyclotomic square into its operand",
       [](fp12e_t r, const fp12e_t a, const fp12e_t) {
         fp12e_set(r, a);
         fp12e_cyclotomic_square(r, r);
       }},
      {"cyclotomic power u", [](fp12e_t r, const fp12e_t a, const fp12e_t) { fp12e_cyclotomic_pow_u(r, a); }},
      {"final exponentiation", [](fp12e_t r, const fp12e_t a, const fp12e_t) { optate_final_exponentiation(r, a); }},
  };
  const std::vector<fp12e_struct> samples = fp12_samples();
  const bool was = set_gt_vector(true);
  for (const gt_case& c : cases)
    for (size_t i = 0; i < samples.size(); i++) {
      const fp12e_struct& a = samples[i];
      const fp12e_struct& b = samples[(i + 3) % samples.size()];
      fp12e_t expected, got;
      set_gt_vector(false);
      c.run(expected, &a, &b);
      set_gt_vector(true);
      c.run(got, &a, &b);
      EXPECT_TRUE(fp12e_iseq(got, expected)) << c.name << ", sample " << i;
    }
  set_gt_vector(was);
}

// Powers in GT (the generator, another element, 1) by the edges of the
// splitting along the Frobenius and of the recoding (0, 1, n - 1, n, n + 1,
// 2^256 - 1) and random exponents, vector form against scalar.
TEST_F(Fp12v, GtPowersMatchTheScalarForm) {
  fp12e_struct g, h, one;
  optate(&g, bn_twistgen, bn_curvegen);
  fp12e_cyclotomic_square(&h, &g);
  fp12e_mul(&h, &h, &g);
  fp12e_setone(&one);
  std::vector<std::array<uint64_t, 4>> exponents = {{0, 0, 0, 0},
                                                     {1, 0, 0, 0},
                                                     {bn_n[0] - 1, bn_n[1], bn_n[2], bn_n[3]},
                                                     {bn_n[0], bn_n[1], bn_n[2], bn_n[3]},
                                                     {bn_n[0] + 1, bn_n[1], bn_n[2], bn_n[3]},
                                                     {~0ULL, ~0ULL, ~0ULL, ~0ULL}};
  for (int i = 0; i < 3; i++) {
    std::array<uint64_t, 4> k;
    fp_reference::to_words(k.data(), 4, fp_reference::random_below(mpz_class(1) << 256));
    exponents.push_back(k);
  }
  struct pow_case {
    const char* name;
    void (*pow)(fp12e_t, const fp12e_t, const scalar_t);
  };
  const pow_case cases[] = {{"gt_pow_vartime", fp12e_gt_pow_vartime},
                            {"cyclotomic_pow_vartime", fp12e_cyclotomic_pow_vartime}};
  const bool was = set_gt_vector(true);
  for (const pow_case& c : cases)
    for (const fp12e_struct* x : {&g, &h, &one})
      for (const auto& k : exponents) {
        fp12e_t expected, got;
        set_gt_vector(false);
        c.pow(expected, x, k.data());
        set_gt_vector(true);
        c.pow(got, x, k.data());
        EXPECT_TRUE(fp12e_iseq(got, expected)) << c.name << " " << std::hex << k[3] << " " << k[0];
      }
  set_gt_vector(was);
}

// The maps with no scalar entry point of their own, in the vector form
// directly, against their scalar forms.
TEST_F(Fp12v, ConjugateAndFrobeniusMatchTheScalarForm) {
  using scalar = void (*)(fp12e_t, const fp12e_t);
  struct map_case {
    const char* name;
    fp12v (*vector)(const fp12v&);
    scalar reference;
  };
  const map_case cases[] = {
      {"conjugate", fp12v_conjugate, fp12e_conjugate},
      {"frobenius p", fp12v_frobenius_p, fp12e_frobenius_p},
      {"frobenius p^2", fp12v_frobenius_p2, fp12e_frobenius_p2},
      {"frobenius p^3", fp12v_frobenius_p3, fp12e_frobenius_p3},
  };
  const std::vector<fp12e_struct> samples = fp12_samples();
  for (const map_case& c : cases)
    for (size_t i = 0; i < samples.size(); i++) {
      fp12e_t expected, got;
      c.reference(expected, &samples[i]);
      fp12v_store(got, c.vector(fp12v_load(&samples[i])));
      EXPECT_TRUE(fp12e_iseq(got, expected)) << c.name << ", sample " << i;
    }
}

// The vector routines on the largest coefficients they take (below 2p):
// each converted coefficient fully reduced and p added, so in [p, 2p), in
// the constant coefficients, in those of i, or in both (a small part
// against a large one is where a subtraction short of a multiple of p goes
// negative). The results must be those of the scalar form.
fp12v lazy(const fp12v& x, int parts) {
  const fpv p_lanes = fpv_constant(fpv_p);
  const fpv re = fpv_canonical(x.re), im = fpv_canonical(x.im);
  return {parts & 1 ? fpv_add(re, p_lanes) : re, parts & 2 ? fpv_add(im, p_lanes) : im};
}

TEST_F(Fp12v, VectorRoutinesTakeCoefficientsUpTo2p) {
  using scalar = void (*)(fp12e_t, const fp12e_t);
  struct lazy_case {
    const char* name;
    fp12v (*vector)(const fp12v&);
    scalar reference;
  };
  const lazy_case cases[] = {
      {"square by mul", [](const fp12v& x) { return fp12v_mul(x, x); },
       [](fp12e_t r, const fp12e_t x) { fp12e_mul(r, x, x); }},
      {"cyclotomic square", fp12v_cyclotomic_square, fp12e_cyclotomic_square},
      {"conjugate", fp12v_conjugate, fp12e_conjugate},
      {"frobenius p", fp12v_frobenius_p, fp12e_frobenius_p},
      {"frobenius p^2", fp12v_frobenius_p2, fp12e_frobenius_p2},
      {"frobenius p^3", fp12v_frobenius_p3, fp12e_frobenius_p3},
  };
  const bool was = set_gt_vector(false);
  const std::vector<fp12e_struct> samples = fp12_samples();
  for (const lazy_case& c : cases)
    for (size_t i = 0; i < samples.size(); i++)
      for (int parts = 1; parts <= 3; parts++) {
        fp12e_t expected, got;
        c.reference(expected, &samples[i]);
        fp12v_store(got, c.vector(lazy(fp12v_load(&samples[i]), parts)));
        EXPECT_TRUE(fp12e_iseq(got, expected)) << c.name << ", sample " << i << ", lazy parts " << parts;
      }
  set_gt_vector(was);
}

// The switch: off gives the F_p form's name, on (where the CPU runs it)
// the vector form's.
TEST_F(Fp12v, SwitchNamesTheFormInUse) {
  const bool was = set_gt_vector(false);
  EXPECT_EQ(std::string(gt_arithmetic()), fpe_arithmetic());
  EXPECT_TRUE(set_gt_vector(true));
  EXPECT_EQ(std::string(gt_arithmetic()), "avx512-ifma");
  set_gt_vector(was);
}

}  // namespace

#endif
