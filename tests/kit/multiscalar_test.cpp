// The scalar recodings behind every multiplication, checked against GNU MP:
// the width-w NAF and the signed fixed windows reproduce the scalar with
// digits of the promised form, and the endomorphism splittings give short
// parts that recombine to k modulo n.
#include "kavori/kit/multiscalar.hpp"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "kavori/kit/constants.hpp"
#include "kit/detail/g1.hpp"

using namespace kavori;

namespace kavori_test {
namespace {

mpz_class mpz_of(const scalar_t k) {
  mpz_class v;
  mpz_import(v.get_mpz_t(), 4, -1, sizeof(uint64_t), 0, 0, k);
  return v;
}

mpz_class mpz_of(const signed_scalar& s) { return s.negative ? mpz_class(-mpz_of(s.magnitude)) : mpz_of(s.magnitude); }

struct words {
  scalar_t k;
};

// Zero, one, single high bits, runs of ones (long carries of negative
// digits), the largest scalar, and random ones.
std::vector<words> scalars() {
  std::vector<words> ks = {{{0, 0, 0, 0}},
                           {{1, 0, 0, 0}},
                           {{~0ULL, 0, 0, 0}},
                           {{0, 1, 0, 0}},
                           {{0, 0, 0, 1ULL << 63}},
                           {{~0ULL, ~0ULL, 0, 0}},
                           {{0x7fULL << 60, 0x7f, 0, 0}},
                           {{~0ULL, ~0ULL, ~0ULL, ~0ULL}},
                           {{bn_n[0], bn_n[1], bn_n[2], bn_n[3]}}};
  std::mt19937_64 rng(11);
  for (int i = 0; i < 40; ++i) ks.push_back({{rng(), rng(), rng(), rng()}});
  return ks;
}

TEST(ScalarRecoding, WnafReproducesTheScalarWithSparseOddDigits) {
  for (int w = 2; w <= 7; ++w) {
    for (const words& s : scalars()) {
      signed char digits[257];
      const int length = scalar_wnaf(digits, s.k, w);
      mpz_class sum = 0;
      int last_nonzero = -w;
      for (int i = length - 1; i >= 0; --i) sum = 2 * sum + digits[i];
      for (int i = 0; i < length; ++i) {
        if (digits[i] == 0) continue;
        EXPECT_EQ(std::abs(digits[i]) % 2, 1) << "w " << w << " digit " << i;
        EXPECT_LT(std::abs(digits[i]), 1 << (w - 1)) << "w " << w << " digit " << i;
        EXPECT_GE(i - last_nonzero, w) << "w " << w << " digit " << i;
        last_nonzero = i;
      }
      EXPECT_EQ(sum, mpz_of(s.k)) << "w " << w;
      if (length > 0) {
        EXPECT_NE(digits[length - 1], 0) << "w " << w;
      }
    }
  }
}

TEST(ScalarRecoding, SignedWindowsReproduceTheScalar) {
  constexpr int width = 7, windows = 37;  // 259 bits: room for every carry
  for (const words& s : scalars()) {
    const auto digits = signed_window_digits<width, windows>(s.k);
    mpz_class sum = 0;
    for (int i = windows; i >= 0; --i) {
      const int d = digits[static_cast<std::size_t>(i)];
      if (i < windows) {
        EXPECT_GT(d, -(1 << (width - 1)));
        EXPECT_LE(d, 1 << (width - 1));
      }
      sum = (sum << width) + d;
    }
    EXPECT_EQ(sum, mpz_of(s.k));
  }
}

// Each splitting: sum_j parts[j] lambda^j = k (mod n), every part below the
// bound the fixed-base tables rely on (2^128 for G1, 2^66 for G2 and GT).
TEST(ScalarRecoding, SplittingsGiveShortPartsOfK) {
  struct lattice_case {
    const scalar_lattice& lattice;
    mpz_class lambda;
    int bits;
  };
  const mpz_class n = mpz_of(bn_n);
  const mpz_class lambda_p = mpz_of(bn_p) % n;
  const std::vector<lattice_case> cases = {{glv, mpz_of(bn_glv_lambda), 128}, {detail::frobenius_lattice, lambda_p, 66}};
  for (const lattice_case& c : cases) {
    for (const words& s : scalars()) {
      signed_scalar parts[4];
      scalar_split(parts, s.k, c.lattice);
      mpz_class sum = 0, power = 1;
      for (int j = 0; j < c.lattice.dim; ++j) {
        EXPECT_LE(mpz_sizeinbase(mpz_of(parts[j].magnitude).get_mpz_t(), 2), static_cast<std::size_t>(c.bits));
        sum += mpz_of(parts[j]) * power;
        power = power * c.lambda % n;
      }
      mpz_class difference = (sum - mpz_of(s.k)) % n;
      EXPECT_EQ(difference, 0);
    }
  }
}

}  // namespace
}  // namespace kavori_test
