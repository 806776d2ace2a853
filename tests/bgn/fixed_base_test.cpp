// Fixed-base tables, Frobenius-split fixed-base powers in GT and the
// Frobenius split of GT exponents against the kit's plain scalar
// multiplications and exponentiation.
#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/bgn/scalar.hpp"
#include "bgn/detail/fixed_base.hpp"
#include "bgn/detail/fixed_base_groups.hpp"
#include "bgn/detail/fixed_base_gt.hpp"
#include "kavori/bgn/detail/gt_power.hpp"
#include "kavori/bgn/pairing.hpp"

using namespace kavori;

namespace {

// 0, 1, small, n - 1, n, n + 1, p - 1 (the largest value a Scalar holds)
// and a random value: every carry path of the signed digits and multipliers
// beyond the group order.
std::vector<Scalar> multipliers() {
  const mpz_class n = Scalar(bn_n).value();
  Scalar random;
  random.set_random();
  std::vector<Scalar> values;
  for (const mpz_class& v : {mpz_class(0), mpz_class(1), mpz_class(65535), mpz_class(n - 1), n, mpz_class(n + 1)})
    values.push_back(Scalar(v));
  values.push_back(Scalar(mpz_class(Scalar::mpz_bn_p() - 1)));
  values.push_back(random);
  return values;
}

Quadripoint some_gt_element() {
  Scalar s, t;
  s.set_random();
  t.set_random();
  CurveBipoint c = CurveBipoint(bn_curvegen, bn_curvegen) * s;
  TwistBipoint d = TwistBipoint(bn_twistgen, bn_twistgen) * t;
  return pairing(c, d);
}

// acc + k * base with the tables equals acc + base * k with the kit: for a
// random multiple of `generators` as the base, with the accumulator at
// infinity and at the base, and for the base at infinity.
template <class Group, class Bipoint>
void expect_tables_agree(const Bipoint& generators) {
  Scalar s;
  s.set_random();
  const Bipoint base = generators * s;
  for (const auto& [b, acc] : {std::pair{base, Bipoint()}, std::pair{base, base}, std::pair{Bipoint(), base}}) {
    const BipointTables<Group, Bipoint> tables(b);
    for (const Scalar& k : multipliers()) {
      Bipoint sum = acc;
      tables.add_multiple(sum, k);
      EXPECT_TRUE(sum == acc + b * k) << k;
    }
  }
}

TEST(FixedBaseTest, G1TablesMatchScalarMultiplication) {
  expect_tables_agree<G1Group>(CurveBipoint(bn_curvegen, bn_curvegen));
}

TEST(FixedBaseTest, G2TablesMatchScalarMultiplication) {
  expect_tables_agree<G2Group>(TwistBipoint(bn_twistgen, bn_twistgen));
}

// The 66-bit GT table of one element, alone: both signs, the top window and
// the carry entry (2^66 - 1 carries out of every window).
TEST(FixedBaseTest, GTPartTablesMatchExponentiation) {
  const Quadripoint q = some_gt_element();
  const QuadripointPowerTables::Table table(*q[0]);
  Scalar random;
  random.set_random();
  const scalar_t random_part = {random.to_scalar_t().expose()[0], random.to_scalar_t().expose()[1] & 3, 0, 0};
  const scalar_t cases[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {~0ULL, 3, 0, 0}, {12345, 2, 0, 0}, {0, 1, 0, 0}};
  for (const scalar_t& k : cases) {
    for (const scalar_t* part : {&k, &random_part}) {
      fp12e_t power;
      fp12e_pow_vartime(power, q[0], *part);
      for (const bool negative : {false, true}) {
        fp12e_struct acc = *q[1];
        table.add_multiple(acc, *part, negative);
        fp12e_t expected;
        if (negative) fp12e_conjugate(power, power);
        fp12e_mul(expected, q[1], power);
        EXPECT_TRUE(fp12e_iseq(&acc, expected)) << (*part)[1] << ":" << (*part)[0] << " negative " << negative;
      }
    }
  }
}

// q + base1 * k1 + base2 * k2 through the split exponents equals the kit's
// componentwise powers, for multipliers beyond the group order and for
// components at the identity (which keep no table).
TEST(FixedBaseTest, GTPowersOfQuadripointsMatchExponentiation) {
  const Quadripoint base1 = some_gt_element();
  Quadripoint base2 = some_gt_element();
  fp12e_setone(base2[2]);
  const QuadripointPowerTables tables1(base1), tables2(base2);
  const Quadripoint start = some_gt_element();
  Scalar other;
  other.set_random();
  for (const Scalar& k : multipliers()) {
    Quadripoint sum = start;
    const QuadripointPowerTerm terms[] = {{tables1, k}, {tables2, other}};
    add_powers(sum, terms);
    EXPECT_TRUE(sum == start + base1 * k + base2 * other) << k;
    Quadripoint single = start;
    add_powers(single, std::span(terms, 1));
    EXPECT_TRUE(single == start + base1 * k) << k;
  }
}

TEST(FixedBaseTest, FrobeniusSplitPowersMatchExponentiation) {
  const Quadripoint q = some_gt_element();
  const fp12e_struct bases[2] = {*q[0], *q[1]};
  const GtPowers powers[2] = {GtPowers(bases[0]), GtPowers(bases[1])};
  const mpz_class n = Scalar(bn_n).value();
  for (const Scalar& k : multipliers()) {
    for (const mpz_class& e : {k.value(), mpz_class(-k.value())}) {
      mpz_class reduced = e % n;
      if (reduced < 0) reduced += n;
      const GtExponent split = gt_exponent(e);
      fp12e_t power, expected;
      gt_power_product(power, powers, &split, 1);
      fp12e_pow_vartime(expected, bases, Scalar::SecretScalar(reduced).expose());
      EXPECT_TRUE(fp12e_iseq(power, expected)) << e;
    }
  }
  // A product of two powers shares the squarings and stays exact.
  Scalar x, y;
  x.set_random();
  y.set_random();
  const GtExponent splits[2] = {gt_exponent(x.value()), gt_exponent(y.value())};
  fp12e_t product, x_power, y_power;
  gt_power_product(product, powers, splits, 2);
  fp12e_pow_vartime(x_power, &bases[0], x.to_scalar_t().expose());
  fp12e_pow_vartime(y_power, &bases[1], y.to_scalar_t().expose());
  fp12e_mul(x_power, x_power, y_power);
  EXPECT_TRUE(fp12e_iseq(product, x_power));
}

}  // namespace
