#include "kavori/bgn/scalar.hpp"

#include <cctype>
#include <string>

namespace kavori {

static_assert(GMP_NUMB_BITS == 64 && GMP_NAIL_BITS == 0, "the four-word form assumes 64-bit GMP limbs");

const mpz_class& Scalar::mpz_bn_p() {
  // gmpxx throws std::invalid_argument("mpz_set_str") if the text does not parse.
  static const mpz_class p("8FB501E34AA387F9AA6FECB86184DC21EE5B88D120B5B59E185CAC6C5E089667", 16);
  return p;
}

Scalar::SecretScalar::SecretScalar(const Scalar& s) { set(s.value()); }

Scalar::SecretScalar::SecretScalar(const mpz_class& x) { set(x); }

void Scalar::SecretScalar::set(const mpz_class& x) {
  for (int i = 0; i < 4; ++i) words[i] = mpz_getlimbn(x.get_mpz_t(), i);
}

Scalar::Scalar(const mpz_class& x) { set(x); }

Scalar::Scalar(const scalar_t& w) { set(w); }

void Scalar::set(const mpz_class& x) { mpz_mod(element.get_mpz_t(), x.get_mpz_t(), mpz_bn_p().get_mpz_t()); }

void Scalar::set(const scalar_t& w) {
  mpz_class x;
  mpz_import(x.get_mpz_t(), 4, -1, sizeof w[0], 0, 0, w);
  set(x);
}

void Scalar::set_random() {
  scalar_t w;
  scalar_setrandom(w, bn_n);
  set(w);
}

Scalar Scalar::operator+(const Scalar& b) const { return Scalar(mpz_class(element + b.element)); }

Scalar Scalar::operator-(const Scalar& b) const { return Scalar(mpz_class(element - b.element)); }

Scalar Scalar::operator*(const Scalar& b) const { return Scalar(mpz_class(element * b.element)); }

Scalar Scalar::operator/(const Scalar& b) const {
  // GNU MP leaves the output of mpz_invert undefined when no inverse exists
  // (b = 0 mod p): its return value says so, and the quotient is then 0.
  mpz_class inverse;
  if (mpz_invert(inverse.get_mpz_t(), b.element.get_mpz_t(), mpz_bn_p().get_mpz_t()) == 0) return Scalar();
  return Scalar(mpz_class(element * inverse));
}

Scalar& Scalar::operator++() {
  ++element;
  set(element);
  return *this;
}

Scalar& Scalar::operator--() {
  --element;
  set(element);
  return *this;
}

Scalar Scalar::operator++(int) {
  Scalar before = *this;
  ++*this;
  return before;
}

Scalar Scalar::operator--(int) {
  Scalar before = *this;
  --*this;
  return before;
}

Scalar::SecretScalar Scalar::to_scalar_t() const { return SecretScalar(*this); }

void Scalar::mult(curvepoint_fp_t rop, const curvepoint_fp_t op) const {
  curvepoint_fp_scalarmult_vartime(rop, op, to_scalar_t().expose());
}

void Scalar::mult(twistpoint_fp2_t rop, const twistpoint_fp2_t op) const {
  twistpoint_fp2_scalarmult_vartime(rop, op, to_scalar_t().expose());
}

void Scalar::mult(fp12e_t rop, const fp12e_t op) const { fp12e_pow_vartime(rop, op, to_scalar_t().expose()); }

std::ostream& operator<<(std::ostream& out, const Scalar& s) { return out << s.value(); }

std::istream& operator>>(std::istream& in, Scalar& s) {
  // Decimal, canonical: below p. The read stops after the digits of the
  // longest canonical text (p - 1), so an endless run of digits costs no
  // more than that.
  static const std::size_t longest = mpz_class(Scalar::mpz_bn_p() - 1).get_str(10).size();
  const std::istream::sentry started(in);
  if (!started) return in;
  // From the buffer, so that reaching the end sets only eofbit.
  std::streambuf& buffer = *in.rdbuf();
  const auto digit = [&buffer] { return std::isdigit(buffer.sgetc()) != 0; };
  bool negative = false;
  if (buffer.sgetc() == '-' || buffer.sgetc() == '+') negative = buffer.sbumpc() == '-';
  std::string digits;
  while (digits.size() < longest && digit()) digits += static_cast<char>(buffer.sbumpc());
  if (buffer.sgetc() == std::char_traits<char>::eof()) in.setstate(std::ios::eofbit);
  if (digits.empty() || digit()) {
    in.setstate(std::ios::failbit);
    return in;
  }
  const mpz_class x(digits, 10);
  if ((negative && x != 0) || x >= Scalar::mpz_bn_p()) {
    in.setstate(std::ios::failbit);
    return in;
  }
  s.element = x;
  return in;
}

}  // namespace kavori
