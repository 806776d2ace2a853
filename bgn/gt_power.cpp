/*
 * Computes products of GT powers in two prepared halves that meet in one loop. gt_exponent turns
 * an integer into four short signed digit strings, and GtPowers tabulates the odd powers that
 * those digits select. gt_power_product then walks all strings from the top digit down, so every
 * base and part shares the same squarings. Bases must lie in GT, since the squaring and the
 * inversion by conjugation hold only there.
 */
#include "kavori/bgn/detail/gt_power.hpp"

#include "detail/operation_counter.hpp"

#include "kavori/bgn/scalar.hpp"

namespace kavori {

namespace {

constexpr int naf_width = 5;
static_assert(GtPowers::odd_powers == 1 << (naf_width - 2));

// The width-naf_width NAF of k >= 0 into digits, scaled by sign (+1 or -1).
void naf_digits(std::array<std::int8_t, GtExponent::digits_per_part>& digits, mpz_class k, int sign) {
  for (std::size_t i = 0; k != 0; ++i, k >>= 1) {
    if (mpz_odd_p(k.get_mpz_t()) == 0) continue;
    long d = mpz_fdiv_ui(k.get_mpz_t(), 1UL << naf_width);
    if (d >= (1L << (naf_width - 1))) d -= 1L << naf_width;
    k -= d;
    digits[i] = static_cast<std::int8_t>(sign * d);
  }
}

}  // namespace

GtExponent gt_exponent(const mpz_class& e) {
  static const mpz_class n = Scalar(bn_n).value();
  static const mpz_class u = mpz_class(static_cast<unsigned long>(bn_u));
  // Rows b_j: vectors (k0, k1, k2, k3) with k0 + k1 p + k2 p^2 + k3 p^3 = 0
  // mod n; the lattice they span has determinant 3n.
  static const std::array<std::array<mpz_class, 4>, 4> basis = {{
      {u + 1, u, u, -2 * u},
      {2 * u + 1, -u, -(u + 1), -u},
      {2 * u, 2 * u + 1, 2 * u + 1, 2 * u + 1},
      {u - 1, 4 * u + 2, -2 * u + 1, u - 1},
  }};
  // (1, 0, 0, 0) = sum of (rounding[j] / n) b_j: the first row of the
  // inverse basis, scaled by n.
  static const std::array<mpz_class, 4> rounding = {
      2 * u * u + 3 * u + 1,
      12 * u * u * u + 8 * u * u + u,
      6 * u * u * u + 4 * u * u + u,
      -(2 * u * u + u),
  };
  mpz_class r = e % n;
  // The remainder takes the sign of e, so a negative e is shifted into 0 ... n - 1.
  if (r < 0) r += n;
  std::array<mpz_class, 4> k = {r, 0, 0, 0};
  for (std::size_t j = 0; j < 4; ++j) {
    mpz_class alpha;  // round(r rounding[j] / n)
    mpz_class numerator = 2 * r * rounding[j] + n;
    mpz_class denominator = 2 * n;
    mpz_fdiv_q(alpha.get_mpz_t(), numerator.get_mpz_t(), denominator.get_mpz_t());
    // Subtracting lattice vectors shortens k without changing the exponent it stands for mod n.
    for (std::size_t i = 0; i < 4; ++i) k[i] -= alpha * basis[j][i];
  }
  GtExponent exponent;
  for (std::size_t i = 0; i < 4; ++i) naf_digits(exponent.digits[i], abs(k[i]), k[i] < 0 ? -1 : 1);
  return exponent;
}

GtPowers::GtPowers(const fp12e_struct& base) {
  std::array<fp12e_struct, odd_powers>& own = powers[0];
  fp12e_t square;
  fp12e_cyclotomic_square(square, &base);
  own[0] = base;
  for (std::size_t t = 1; t < odd_powers; ++t) fp12e_mul(&own[t], &own[t - 1], square);
  for (std::size_t t = 0; t < odd_powers; ++t) {
    // Frobenius is multiplicative, so mapping x^(2t+1) gives the same odd power of the image.
    fp12e_frobenius_p(&powers[1][t], &own[t]);
    fp12e_frobenius_p2(&powers[2][t], &own[t]);
    fp12e_frobenius_p3(&powers[3][t], &own[t]);
  }
}

void gt_power_product(fp12e_t rop, const GtPowers* bases, const GtExponent* exponents, std::size_t count) {
  kavori::detail::count_operation(kavori::Operation::gt_exponentiation, count);
  fp12e_setone(rop);
  bool started = false;
  fp12e_t inverse;
  for (std::size_t position = GtExponent::digits_per_part; position-- > 0;) {
    // Squaring is skipped while rop is still one.
    if (started) fp12e_cyclotomic_square(rop, rop);
    for (std::size_t j = 0; j < count; ++j) {
      for (std::size_t part = 0; part < 4; ++part) {
        const int d = exponents[j].digits[part][position];
        if (d == 0) continue;
        // |d| = 2t + 1 is stored at t, so d = -5 picks entry 2, x^5, and conjugates it.
        const fp12e_struct* power = &bases[j].get(part, static_cast<std::size_t>((d < 0 ? -d : d) / 2));
        if (d < 0) {
          fp12e_conjugate(inverse, power);
          power = inverse;
        }
        fp12e_mul(rop, rop, power);
        started = true;
      }
    }
  }
}

}  // namespace kavori
