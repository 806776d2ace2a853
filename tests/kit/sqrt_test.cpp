// Square roots in F_p against GNU MP's Legendre symbol, and in F_p2 by
// squaring back and by refusing non-squares.
#include <gtest/gtest.h>

#include "kavori/kit/fp2.hpp"
#include "tests/kit/fp_reference.hpp"

namespace {

using fp_reference::p;
using fp_reference::random_below;
using fp_reference::to_fpe;

TEST(Sqrt, AgreesWithLegendreInFpAndSquaresBackInFp2) {
  for (const mpz_class& a : fp_reference::samples(40)) {
    const fpe_struct x = to_fpe(a);
    fpe_t root, check;
    const bool square = mpz_legendre(a.get_mpz_t(), p.get_mpz_t()) >= 0;
    ASSERT_EQ(fpe_sqrt(root, &x), square) << a;
    if (square) {
      fpe_square(check, root);
      EXPECT_TRUE(fpe_iseq(check, &x)) << a;
    }
  }
  int refused = 0;
  for (int i = 0; i < 40; ++i) {
    fp2e_t a, s, root, check;
    const fpe_struct a1 = to_fpe(random_below(p)), a0 = to_fpe(i % 4 == 0 ? mpz_class(0) : random_below(p));
    _2fpe_to_fp2e(a, &a1, &a0);
    fp2e_square(s, a);
    ASSERT_TRUE(fp2e_sqrt(root, s));
    fp2e_square(check, root);
    EXPECT_TRUE(fp2e_iseq(check, s));
    // a times a non-square (i + 3 = xi has norm 10, a non-residue mod p)
    // is no square.
    fp2e_t xi_a;
    fp2e_mulxi(xi_a, s);
    refused += !fp2e_sqrt(root, xi_a);
  }
  EXPECT_EQ(mpz_legendre(mpz_class(10).get_mpz_t(), p.get_mpz_t()), -1);
  EXPECT_EQ(refused, 40);
}

}  // namespace
