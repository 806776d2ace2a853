// The eight-lane F_p of the AVX-512 IFMA form (kit/detail/fpv.hpp) against
// GNU MP: every lane of every routine, on the values at the ends of the
// bounds the routines state, on limbs that carry or borrow through all five,
// and on random values.
#include <gtest/gtest.h>

#if defined(KAVORI_TEST_IFMA)

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "kit/detail/cpu.hpp"
#include "kit/detail/fpv.hpp"
#include "tests/kit/fp_reference.hpp"

using namespace kavori;
using namespace kavori::detail;
const mpz_class& P = fp_reference::p;

namespace {

using lanes = std::array<mpz_class, 8>;

const mpz_class limb = mpz_class(1) << 52;
const mpz_class R260 = mpz_class(1) << 260;  // every element is below it
const mpz_class R = mpz_class(1) << 312;     // the Montgomery factor

class Fpv : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!runs_ifma()) GTEST_SKIP() << "this CPU does not run AVX-512 IFMA";
  }
};

// Normalised limbs of each lane's value (below 2^260).
fpv to_fpv(const lanes& x) {
  alignas(64) uint64_t l[5][8];
  for (int j = 0; j < 8; j++) {
    EXPECT_TRUE(x[j] >= 0 && x[j] < R260) << x[j].get_str(16);
    mpz_class v = x[j];
    for (int i = 0; i < 5; i++) {
      l[i][j] = mpz_class(v % limb).get_ui();
      v >>= 52;
    }
  }
  fpv r;
  for (int i = 0; i < 5; i++) r.l[i] = _mm512_load_si512(l[i]);
  return r;
}

mpz_class from_u64(uint64_t w) { return fp_reference::from_words(&w, 1); }

// Each lane's value, checking that its limbs are normalised.
lanes from_fpv(const fpv& a) {
  alignas(64) uint64_t l[5][8];
  for (int i = 0; i < 5; i++) _mm512_store_si512(l[i], a.l[i]);
  lanes r;
  for (int j = 0; j < 8; j++) {
    for (int i = 4; i >= 0; i--) {
      EXPECT_LT(l[i][j], uint64_t(1) << 52) << "lane " << j << " limb " << i;
      r[j] = (r[j] << 52) + from_u64(l[i][j]);
    }
  }
  return r;
}

// Values below `bound` that the routines must take: the
// ends, limbs that are all ones (a carry out of each), single high limbs,
// and random ones.
lanes edge_lanes(const mpz_class& bound, int variant) {
  const std::vector<mpz_class> pool = {0,    1,        P - 1,     P,  bound - 1, limb - 1, (mpz_class(1) << 208) - 1,
                                       limb * limb - 1, mpz_class(1) << 156, bound / 2, bound - P};
  // Lanes 0..5 a window of the pool that moves with the variant (four
  // variants cover it all), lanes 6 and 7 random.
  lanes r;
  for (int j = 0; j < 8; j++) {
    const mpz_class& edge = pool[(size_t)(j + 3 * variant) % pool.size()];
    r[j] = j < 6 && edge < bound ? edge : fp_reference::random_below(bound);
  }
  return r;
}

constexpr int variants = 4;

const mpz_class r_inverse = [] {
  mpz_class r;
  mpz_invert(r.get_mpz_t(), R.get_mpz_t(), P.get_mpz_t());
  return r;
}();

// A lane-wise routine and its model: the exact value it must return.
struct exact_case {
  std::string name;
  mpz_class bound_a, bound_b;
  std::function<fpv(const fpv&, const fpv&)> vector;
  std::function<mpz_class(const mpz_class&, const mpz_class&)> model;
};

TEST_F(Fpv, AdditiveRoutinesAreExact) {
  const std::vector<exact_case> cases = {
      {"add", 14 * P, 14 * P, [](const fpv& a, const fpv& b) { return fpv_add(a, b); },
       [](const mpz_class& a, const mpz_class& b) -> mpz_class { return a + b; }},
      {"sub<2>", 26 * P, 2 * P, [](const fpv& a, const fpv& b) { return fpv_sub<2>(a, b); },
       [](const mpz_class& a, const mpz_class& b) -> mpz_class { return a - b + 2 * P; }},
      {"sub<8>", 20 * P, 8 * P, [](const fpv& a, const fpv& b) { return fpv_sub<8>(a, b); },
       [](const mpz_class& a, const mpz_class& b) -> mpz_class { return a - b + 8 * P; }},
      {"neg<4>", 4 * P, P, [](const fpv& a, const fpv&) { return fpv_neg<4>(a); },
       [](const mpz_class& a, const mpz_class&) -> mpz_class { return 4 * P - a; }},
      {"double", 14 * P, P, [](const fpv& a, const fpv&) { return fpv_double(a); },
       [](const mpz_class& a, const mpz_class&) -> mpz_class { return 2 * a; }},
      {"triple", 9 * P, P, [](const fpv& a, const fpv&) { return fpv_triple(a); },
       [](const mpz_class& a, const mpz_class&) -> mpz_class { return 3 * a; }},
  };
  for (const exact_case& c : cases)
    for (int v = 0; v < variants; v++) {
      lanes a = edge_lanes(c.bound_a, v), b = edge_lanes(c.bound_b, v + 1);
      lanes r = from_fpv(c.vector(to_fpv(a), to_fpv(b)));
      for (int j = 0; j < 8; j++) EXPECT_EQ(r[j], c.model(a[j], b[j])) << c.name << " lane " << j;
    }
}

// The Montgomery product, below a b / R + p, on inputs up to the largest
// that fit the limbs (2^260 - 1) and on the edges of each.
TEST_F(Fpv, MontgomeryProductIsReducedBelowItsBound) {
  const std::vector<std::array<mpz_class, 2>> bounds = {{P, P}, {2 * P, 2 * P}, {4 * P, 7 * P}, {28 * P, P},
                                                        {R260, R260}};
  for (const auto& bound : bounds)
    for (int v = 0; v < variants; v++) {
      lanes a = edge_lanes(bound[0], v), b = edge_lanes(bound[1], v + 2);
      lanes r = from_fpv(fpv_mul(to_fpv(a), to_fpv(b)));
      for (int j = 0; j < 8; j++) {
        EXPECT_EQ(r[j] % P, a[j] * b[j] * r_inverse % P) << "lane " << j;
        EXPECT_LT(r[j], a[j] * b[j] / R + P + 1) << "lane " << j;
        EXPECT_LT(r[j], 2 * P) << "lane " << j;
      }
    }
}

// Sums and differences of unreduced products, reduced once: the columns go
// negative in a difference and carry far in a sum.
TEST_F(Fpv, WideSumsAndDifferencesReduceOnce) {
  for (int v = 0; v < variants; v++) {
    lanes a = edge_lanes(2 * P, v), b = edge_lanes(2 * P, v + 1), c = edge_lanes(2 * P, v + 2),
          d = edge_lanes(2 * P, v + 3);
    fpv_wide ab = fpv_mul_wide(to_fpv(a), to_fpv(b)), cd = fpv_mul_wide(to_fpv(c), to_fpv(d));
    lanes sum = from_fpv(fpv_reduce(fpv_wide_add(ab, cd)));
    lanes diff = from_fpv(fpv_reduce(fpv_wide_sub<4>(ab, cd)));
    // 0 - c^2, c up to 2p - 1: the multiple of p^2 must cover all of it.
    lanes zero_minus =
        from_fpv(fpv_reduce(fpv_wide_sub<4>(fpv_mul_wide(fpv_zero(), fpv_zero()), fpv_mul_wide(to_fpv(c), to_fpv(c)))));
    for (int j = 0; j < 8; j++) {
      mpz_class x = a[j] * b[j], y = c[j] * d[j];
      EXPECT_EQ(sum[j] % P, (x + y) * r_inverse % P) << "lane " << j;
      EXPECT_LT(sum[j], (x + y) / R + P + 1);
      mpz_class wide_diff = x - y + 4 * P * P;
      EXPECT_EQ(diff[j] % P, wide_diff * r_inverse % P) << "lane " << j;
      EXPECT_LT(diff[j], wide_diff / R + P + 1);
      EXPECT_EQ(zero_minus[j] % P, (4 * P * P - c[j] * c[j]) * r_inverse % P) << "lane " << j;
    }
  }
}

// The partial reduction on every multiple of p that fits the limbs and its
// neighbours (where an estimate of the quotient one too large would go
// negative), on 2^260 - 1, and on random values: the same residue, in
// [0, 2p).
TEST_F(Fpv, PartialReductionIsBelow2p) {
  std::vector<mpz_class> values = {R260 - 1, 0, 1};
  for (int k = 1; k <= 28; k++)
    for (int d = -1; d <= 1; d++) values.push_back(k * P + d);
  for (int i = 0; i < 40; i++) values.push_back(fp_reference::random_below(R260));
  for (size_t start = 0; start < values.size(); start += 8) {
    lanes a;
    for (int j = 0; j < 8; j++) a[j] = values[(start + (size_t)j) % values.size()];
    lanes r = from_fpv(fpv_reduce_partial(to_fpv(a)));
    for (int j = 0; j < 8; j++) {
      EXPECT_EQ(r[j] % P, a[j] % P) << a[j].get_str(16);
      EXPECT_LT(r[j], 2 * P) << a[j].get_str(16);
    }
  }
}

TEST_F(Fpv, CanonicalIsFullyReduced) {
  for (int v = 0; v < variants; v++) {
    lanes a = edge_lanes(2 * P, v);
    lanes r = from_fpv(fpv_canonical(to_fpv(a)));
    for (int j = 0; j < 8; j++) EXPECT_EQ(r[j], a[j] % P) << "lane " << j;
  }
}

// Every lane of each permutation comes from where it says.
TEST_F(Fpv, PermutationsMoveWholeLanes) {
  lanes a = edge_lanes(4 * P, 0), b = edge_lanes(4 * P, 1);
  const fpv va = to_fpv(a), vb = to_fpv(b);
  const int order[8] = {3, 7, 0, 0, 6, 1, 5, 2}, order2[8] = {15, 0, 8, 7, 9, 3, 12, 6};
  lanes r = from_fpv(fpv_permute(va, _mm512_loadu_si512(std::array<long long, 8>{3, 7, 0, 0, 6, 1, 5, 2}.data())));
  lanes r2 =
      from_fpv(fpv_permute2(va, _mm512_loadu_si512(std::array<long long, 8>{15, 0, 8, 7, 9, 3, 12, 6}.data()), vb));
  lanes blended = from_fpv(fpv_blend(0xa5, va, vb));
  for (int j = 0; j < 8; j++) {
    EXPECT_EQ(r[j], a[order[j]]);
    EXPECT_EQ(r2[j], order2[j] < 8 ? a[order2[j]] : b[order2[j] - 8]);
    EXPECT_EQ(blended[j], (0xa5 >> j & 1) ? b[j] : a[j]);
  }
  for (int lane = 0; lane < 8; lane++) {
    lanes bc = from_fpv(fpv_broadcast(va, lane));
    for (int j = 0; j < 8; j++) EXPECT_EQ(bc[j], a[lane]);
  }
}

// In from the stored words: x 2^256 mod P becomes a value congruent to
// x R, below p^2 / R + p; out from anything below 2^260 to the fully
// reduced words.
TEST_F(Fpv, ConversionsKeepTheValue) {
  std::vector<mpz_class> plain = fp_reference::samples(10);
  plain.push_back(((mpz_class(1) << 208) - 1) * fp_reference::R % P);  // stored limbs all ones but the top one
  plain.push_back(P - 2);
  for (size_t start = 0; start < plain.size(); start += 8) {
    fpe_struct in[8], out[8];
    const fpe_struct* in_ptr[8];
    fpe_struct* out_ptr[8];
    lanes x;
    for (int j = 0; j < 8; j++) {
      x[j] = plain[(start + (size_t)j) % plain.size()];
      in[j] = fp_reference::to_fpe(x[j]);
      in_ptr[j] = &in[j];
      out_ptr[j] = &out[j];
    }
    fpv v = fpv_load(in_ptr);
    lanes r = from_fpv(v);
    for (int j = 0; j < 8; j++) {
      EXPECT_EQ(r[j] % P, x[j] * R % P);
      EXPECT_LT(r[j], P * P / R + P + 1);
    }
    fpv_store(out_ptr, v);
    for (int j = 0; j < 8; j++) EXPECT_EQ(fp_reference::value(&out[j]), x[j]);
  }
  // Out from the largest values allowed, up to 2^260 - 1.
  for (int v = 0; v < variants; v++) {
    lanes a = edge_lanes(R260, v);
    fpe_struct out[8];
    fpe_struct* out_ptr[8];
    for (int j = 0; j < 8; j++) out_ptr[j] = &out[j];
    fpv_store(out_ptr, to_fpv(a));
    for (int j = 0; j < 8; j++) EXPECT_EQ(fp_reference::value(&out[j]), a[j] * r_inverse % P) << "lane " << j;
  }
}

// Between the forms x R, x 2^256 (the words') and x 2^200 (a product of two
// in the words' form), on values up to 2^260 - 1: the shift by 2^-56 below
// a / 2^56 + p, and the words out of either form fully reduced.
TEST_F(Fpv, ChangesOfFormKeepTheResidue) {
  const mpz_class two56 = mpz_class(1) << 56;
  mpz_class inverse56;
  mpz_invert(inverse56.get_mpz_t(), two56.get_mpz_t(), P.get_mpz_t());
  auto words_value = [](const __m512i w[4], int j) {
    alignas(64) uint64_t lane[4][8];
    for (int i = 0; i < 4; i++) _mm512_store_si512(lane[i], w[i]);
    const uint64_t words[4] = {lane[0][j], lane[1][j], lane[2][j], lane[3][j]};
    return fp_reference::from_words(words, 4);
  };
  for (int v = 0; v < variants; v++) {
    lanes a = edge_lanes(R260, v);
    lanes shifted = from_fpv(fpv_shift_down(to_fpv(a)));
    __m512i from_r[4], from_product[4];
    fpv_to_words(from_r, to_fpv(a));
    fpv_product_to_words(from_product, to_fpv(a));
    for (int j = 0; j < 8; j++) {
      EXPECT_EQ(shifted[j] % P, a[j] * inverse56 % P) << a[j].get_str(16);
      EXPECT_LT(shifted[j], a[j] / two56 + P + 1) << a[j].get_str(16);
      EXPECT_EQ(words_value(from_r, j), a[j] * inverse56 % P) << a[j].get_str(16);
      EXPECT_EQ(words_value(from_product, j), a[j] * two56 % P) << a[j].get_str(16);
    }
  }
}

// A null pointer is a lane of zero in and a lane left alone out.
TEST_F(Fpv, NullLanesAreZeroAndUntouched) {
  fpe_struct one, out[8];
  fpe_setone(&one);
  const fpe_struct* in_ptr[8] = {&one, nullptr, &one, nullptr, nullptr, nullptr, nullptr, &one};
  fpe_struct* out_ptr[8] = {nullptr, &out[1], &out[2], nullptr, nullptr, nullptr, nullptr, &out[7]};
  for (fpe_struct& o : out) o = fp_reference::to_fpe(5);
  fpv_store(out_ptr, fpv_load(in_ptr));
  for (int j = 0; j < 8; j++)
    EXPECT_EQ(fp_reference::value(&out[j]), j == 2 || j == 7 ? 1 : j == 1 ? 0 : 5) << "lane " << j;
}

}  // namespace

#endif
