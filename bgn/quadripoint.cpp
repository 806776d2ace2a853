#include "kavori/bgn/quadripoint.hpp"

#include "detail/operation_counter.hpp"

#include "detail/coefficient_hash.hpp"
#include "detail/print_helpers.hpp"

namespace kavori {

namespace {

// c lies in the cyclotomic subgroup of order p^4 - p^2 + 1 (which holds GT)
// exactly when c is not 0 and c^(p^4) * c = c^(p^2): two Frobenius maps and
// one multiplication, a few percent of an exponentiation.
bool in_cyclotomic_subgroup(const fp12e_t c) {
  if (fp12e_iszero(c)) return false;
  fp12e_t p2;
  fp12e_t p4;
  fp12e_frobenius_p2(p2, c);
  fp12e_frobenius_p2(p4, p2);
  fp12e_mul(p4, p4, c);
  return fp12e_iseq(p4, p2);
}

}  // namespace

// c lies in the cyclotomic subgroup, which holds GT, and c^n = 1 there, the
// power taken by the cyclotomic exponentiation (Granger-Scott squarings),
// which is exact in that subgroup.
bool in_gt(const fp12e_t c) {
  if (!in_cyclotomic_subgroup(c)) return false;
  fp12e_t power;
  kavori::detail::count_operation(kavori::Operation::gt_exponentiation);
  fp12e_cyclotomic_pow_vartime(power, c, bn_n);
  return fp12e_isone(power);
}

Quadripoint::Quadripoint() {
  for (fp12e_t& c : element) fp12e_setone(c);
}

Quadripoint::Quadripoint(const fp12e_t a, const fp12e_t b, const fp12e_t c, const fp12e_t d) {
  fp12e_set(element[0], a);
  fp12e_set(element[1], b);
  fp12e_set(element[2], c);
  fp12e_set(element[3], d);
}

Quadripoint Quadripoint::operator+(const Quadripoint& b) const {
  Quadripoint sum;
  for (std::size_t k = 0; k < 4; ++k) fp12e_mul(sum[k], element[k], b[k]);
  return sum;
}

// The components are F_p12 records that anyone may set, so membership in GT
// is not given by the type. Each component is tested: the cyclotomic
// exponentiation (Granger-Scott squarings, conjugation as inverse) where it is
// valid, the general fp12e_pow_vartime otherwise. Both give the exact power,
// and a power of 0 gives 1.
Quadripoint Quadripoint::operator*(const Scalar& s) const {
  Quadripoint power;
  const Scalar::SecretScalar exponent = s.to_scalar_t();
  for (std::size_t k = 0; k < 4; ++k) {
    if (in_cyclotomic_subgroup(element[k])) {
      kavori::detail::count_operation(kavori::Operation::gt_exponentiation);
      fp12e_cyclotomic_pow_vartime(power[k], element[k], exponent.expose());
    } else {
      kavori::detail::counted_mult(s, power[k], element[k]);
    }
  }
  return power;
}

bool Quadripoint::operator==(const Quadripoint& b) const {
  for (std::size_t k = 0; k < 4; ++k)
    if (!fp12e_iseq(element[k], b[k])) return false;
  return true;
}

bool Quadripoint::operator!=(const Quadripoint& b) const { return !(*this == b); }

std::size_t QuadripointHash::operator()(const Quadripoint& a) const {
  std::size_t h = 0;
  for (std::size_t k = 0; k < 4; ++k) h ^= coefficient_hash(*a[k]);
  return h;
}

std::ostream& operator<<(std::ostream& out, const Quadripoint& a) {
  for (std::size_t k = 0; k < 4; ++k) out << Fp12e(a[k]);
  return out;
}

std::istream& operator>>(std::istream& in, Quadripoint& a) {
  Fp12e c[4];
  if (!(in >> c[0] >> c[1] >> c[2] >> c[3])) return in;
  for (const Fp12e& component : c) {
    if (!in_gt(&component.get())) {
      in.setstate(std::ios::failbit);
      return in;
    }
  }
  a = Quadripoint(&c[0].get(), &c[1].get(), &c[2].get(), &c[3].get());
  return in;
}

}  // namespace kavori
