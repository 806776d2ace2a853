/*
 * Computes in the field tower, from four-limb residues modulo p up to F_p12, and on affine points
 * over F_p and F_p2, with the operators of one level built from those of the level below. Values
 * enter as kit records through from and from_kit, or as bytes through Reader, which refuses values
 * out of range, off the curve or outside the subgroup; to_kit and bytes lead back out. Fp6 and
 * Fp12 hold the constant first, kit records and bytes the highest coefficient first, so the
 * conversions reverse the order. The shared constants are function-local statics, built on first
 * use and then only read.
 */
#include "fuzz/reference.hpp"

#include <cctype>

using namespace kavori;

namespace reference {

const mpz_class& p() {
  static const mpz_class value("8fb501e34aa387f9aa6fecb86184dc21ee5b88d120b5b59e185cac6c5e089667", 16);
  return value;
}

const mpz_class& n() {
  static const mpz_class value("8fb501e34aa387f9aa6fecb86184dc212e8d8e12f82b39241a2ef45b57ac7261", 16);
  return value;
}

namespace {

mpz_class from_words(const uint64_t w[4]) {
  mpz_class x;
  mpz_import(x.get_mpz_t(), 4, -1, sizeof w[0], 0, 0, w);
  return x;
}

const Fp2& xi() {
  static const Fp2 value{Fp(1), Fp(3)};
  return value;
}

// p in the form the mpn functions take. p has 256 bits and fills all four limbs, so its top limb
// is not zero, which mpn_tdiv_qr requires of a divisor.
const mp_limb_t* p_limbs() {
  static const auto limbs = [] {
    std::array<mp_limb_t, 4> w{};
    std::size_t count = 0;
    mpz_export(w.data(), &count, -1, sizeof w[0], 0, 0, p().get_mpz_t());
    return w;
  }();
  return limbs.data();
}

}  // namespace

// mpz_mod gives a result in [0, p) for a negative x too: -1 becomes p - 1. mpz_export writes no
// leading zero limbs, and nothing for 0, so the high limbs rely on the zeros w starts with.
Fp::Fp(const mpz_class& x) {
  mpz_class r;
  mpz_mod(r.get_mpz_t(), x.get_mpz_t(), p().get_mpz_t());
  std::size_t count = 0;
  mpz_export(w, &count, -1, sizeof w[0], 0, 0, r.get_mpz_t());
}

Fp Fp::from(const fpe_struct& e) {
  uint64_t words[4];
  fpe_get_words(words, &e);
  return Fp(from_words(words));
}

mpz_class Fp::value() const { return from_words(w); }

// a + b < 2p: one subtraction of p at most.
Fp Fp::operator+(const Fp& b) const {
  Fp r;
  // p is above 2^255, so a + b can pass 2^256 and lose its top bit to the carry. The subtraction
  // is then due even if the four limbs left are below p, and its borrow cancels the carry.
  const mp_limb_t carry = mpn_add_n(r.w, w, b.w, 4);
  if (carry || mpn_cmp(r.w, p_limbs(), 4) >= 0) mpn_sub_n(r.w, r.w, p_limbs(), 4);
  return r;
}

Fp Fp::operator-(const Fp& b) const {
  Fp r;
  // A borrow means the difference wrapped by 2^256; adding p undoes that and lands in [0, p).
  if (mpn_sub_n(r.w, w, b.w, 4)) mpn_add_n(r.w, r.w, p_limbs(), 4);
  return r;
}

// The eight-limb product, then its remainder by p.
Fp Fp::operator*(const Fp& b) const {
  // Dividing eight limbs by four gives 8 - 4 + 1 = 5 quotient limbs, which need room although only
  // the remainder is kept.
  mp_limb_t product[8], quotient[5];
  mpn_mul_n(product, w, b.w, 4);
  Fp r;
  mpn_tdiv_qr(quotient, r.w, 0, product, 8, p_limbs(), 4);
  return r;
}

Fp Fp::operator-() const { return Fp() - *this; }

Fp Fp::inverse() const {
  mpz_class r;
  // p is prime, so only 0 has no inverse. The inverses of the higher fields end here and also give
  // 0 for 0 without an error, so code that divides must test for 0 first.
  if (mpz_invert(r.get_mpz_t(), value().get_mpz_t(), p().get_mpz_t()) == 0) return Fp();
  return Fp(r);
}

Fp2 Fp2::from(const fp2e_struct& e) { return {Fp::from(e.m_a), Fp::from(e.m_b)}; }
Fp2 Fp2::one() { return {Fp(), Fp(1)}; }
Fp2 Fp2::operator+(const Fp2& o) const { return {a + o.a, b + o.b}; }
Fp2 Fp2::operator-(const Fp2& o) const { return {a - o.a, b - o.b}; }
// (a i + b)(c i + d) = (a d + b c) i + (b d - a c).
Fp2 Fp2::operator*(const Fp2& o) const { return {a * o.b + b * o.a, b * o.b - a * o.a}; }
Fp2 Fp2::operator-() const { return {-a, -b}; }
Fp2 Fp2::times_xi() const { return *this * xi(); }

// (a i + b)^-1 = (b - a i) / (a^2 + b^2).
Fp2 Fp2::inverse() const {
  // As p = 3 mod 4, -1 is not a square in F_p, so a^2 + b^2 is 0 only when both a and b are.
  const Fp norm = (a * a + b * b).inverse();
  return {-a * norm, b * norm};
}

Fp2 Fp2::pow(const mpz_class& k) const {
  Fp2 r = one();
  // Square-and-multiply from the top bit: for k = 5, binary 101, r becomes x, x^2, x^4, x^5.
  // mpz_sizeinbase gives 1 for k = 0, so a single round squares 1 and the result is 1. k must not
  // be negative.
  for (long bit = static_cast<long>(mpz_sizeinbase(k.get_mpz_t(), 2)) - 1; bit >= 0; --bit) {
    r = r * r;
    if (mpz_tstbit(k.get_mpz_t(), bit)) r = r * *this;
  }
  return r;
}

// p = 3 mod 4: Adj and Rodriguez-Henriquez, "Square root computation over
// even extension fields", Algorithm 9.
std::optional<Fp2> Fp2::sqrt() const {
  // With x for this value, a1 = x^((p - 3) / 4), x0 = x^((p + 1) / 4) and alpha = x^((p - 1) / 2),
  // hence x0^2 = alpha x. If alpha = -1, i x0 squares to -x0^2 = x.
  const Fp2 a1 = pow((p() - 3) / 4);
  const Fp2 x0 = a1 * *this;
  const Fp2 alpha = a1 * x0;
  const Fp2 root = alpha == -one() ? Fp2{Fp(1), Fp()} * x0 : (alpha + one()).pow((p() - 1) / 2) * x0;
  // A non-square also arrives here with a candidate, so this squaring is what decides. For 0, x0
  // is 0 and so is the root.
  if (!(root * root == *this)) return std::nullopt;
  return root;
}

Fp6 Fp6::from(const fp6e_struct& e) { return {Fp2::from(e.m_c), Fp2::from(e.m_b), Fp2::from(e.m_a)}; }
Fp6 Fp6::operator+(const Fp6& o) const { return {c0 + o.c0, c1 + o.c1, c2 + o.c2}; }
Fp6 Fp6::operator-(const Fp6& o) const { return {c0 - o.c0, c1 - o.c1, c2 - o.c2}; }

Fp6 Fp6::operator*(const Fp6& o) const {
  return {c0 * o.c0 + (c1 * o.c2 + c2 * o.c1).times_xi(), c0 * o.c1 + c1 * o.c0 + (c2 * o.c2).times_xi(),
          c0 * o.c2 + c1 * o.c1 + c2 * o.c0};
}

Fp6 Fp6::times_y() const { return {c2.times_xi(), c0, c1}; }

// The adjugate over the norm to F_p2.
Fp6 Fp6::inverse() const {
  // t0 + t1 Y + t2 Y^2 is such that in its product with this element the terms in Y and Y^2
  // cancel. The constant that remains lies in F_p2 and is inverted there.
  const Fp2 t0 = c0 * c0 - (c1 * c2).times_xi();
  const Fp2 t1 = (c2 * c2).times_xi() - c0 * c1;
  const Fp2 t2 = c1 * c1 - c0 * c2;
  const Fp2 norm = (c0 * t0 + (c2 * t1 + c1 * t2).times_xi()).inverse();
  return {t0 * norm, t1 * norm, t2 * norm};
}

Fp12 Fp12::from(const fp12e_struct& e) { return {Fp6::from(e.m_b), Fp6::from(e.m_a)}; }
Fp12 Fp12::one() { return {{Fp2::one(), {}, {}}, {}}; }

// (b + a Z)(d + c Z) = (b d + a c Y) + (a d + b c) Z.
Fp12 Fp12::operator*(const Fp12& o) const { return {b * o.b + (a * o.a).times_y(), a * o.b + b * o.a}; }

// (b + a Z)^-1 = (b - a Z) / (b^2 - a^2 Y).
Fp12 Fp12::inverse() const {
  const Fp6 zero;
  const Fp6 norm = (b * b - (a * a).times_y()).inverse();
  return {b * norm, (zero - a) * norm};
}

Fp12 Fp12::pow(const mpz_class& k) const {
  Fp12 r = one();
  for (long bit = static_cast<long>(mpz_sizeinbase(k.get_mpz_t(), 2)) - 1; bit >= 0; --bit) {
    r = r * r;
    if (mpz_tstbit(k.get_mpz_t(), bit)) r = r * *this;
  }
  return r;
}

Fp12 Fp12::frobenius() const {
  static const std::array<Fp2, 6> gamma = [] {
    std::array<Fp2, 6> powers{Fp2::one()};
    const Fp2 g = xi().pow((p() - 1) / 6);
    for (std::size_t k = 1; k < 6; ++k) powers[k] = powers[k - 1] * g;
    return powers;
  }();
  // Conjugation is the p-th power in F_p2, since i^p = -i for p = 3 mod 4.
  const auto conj = [](const Fp2& c) { return Fp2{-c.a, c.b}; };
  // Z^k for k = 0 ... 5 has coefficient b.c0, a.c0, b.c1, a.c1, b.c2, a.c2.
  return {{conj(b.c0), conj(b.c1) * gamma[2], conj(b.c2) * gamma[4]},
          {conj(a.c0) * gamma[1], conj(a.c1) * gamma[3], conj(a.c2) * gamma[5]}};
}

bool Fp12::in_gt() const {
  static const mpz_class six_u_squared = [] {
    const mpz_class u = mpz_class(1868033) * 1868033 * 1868033;
    return mpz_class(6 * u * u);
  }();
  // 0 needs its own test, as both powers of 0 are 0 and would agree. 6 u^2 has about half the bits
  // of n, so this takes fewer squarings than raising to n.
  return !is_zero() && frobenius() == pow(six_u_squared);
}

Fp curve_b(const Fp&) { return Fp(3); }
Fp2 curve_b(const Fp2&) { return (Fp2{Fp(), Fp(3)} * xi().inverse()); }

template <class F>
Point<F> Point<F>::twice() const {
  // A point with y = 0 has a vertical tangent and doubles to infinity; without the test the slope
  // would silently be 0.
  if (infinity || y.is_zero()) return {};
  const F three_x2 = x * x + x * x + x * x;
  const F slope = three_x2 * (y + y).inverse();
  const F x3 = slope * slope - x - x;
  return {x3, slope * (x - x3) - y, false};
}

template <class F>
Point<F> Point<F>::operator+(const Point& o) const {
  if (infinity) return o;
  if (o.infinity) return *this;
  // On the curve, equal x leaves y equal or opposite. The same point needs the tangent, as the
  // chord would be 0/0, and opposite points sum to infinity. Both operands must be on the curve.
  if (x == o.x) return y == o.y ? twice() : Point();
  const F slope = (o.y - y) * (o.x - x).inverse();
  const F x3 = slope * slope - x - o.x;
  return {x3, slope * (x - x3) - y, false};
}

template <class F>
Point<F> Point<F>::operator-() const {
  return infinity ? *this : Point{x, -y, false};
}

template <class F>
Point<F> Point<F>::times(const mpz_class& k) const {
  // k is not reduced modulo n: in_group_of_order_n passes k = n and needs the true multiple. k = 0
  // leaves r at infinity.
  Point r;
  for (long bit = static_cast<long>(mpz_sizeinbase(k.get_mpz_t(), 2)) - 1; bit >= 0; --bit) {
    r = r.twice();
    if (mpz_tstbit(k.get_mpz_t(), bit)) r = r + *this;
  }
  return r;
}

template struct Point<Fp>;
template struct Point<Fp2>;

Point<Fp2> twist_point(const mpz_class& m) {
  for (mpz_class x = m;; ++x) {
    const Fp2 fx{Fp(), Fp(x)};
    if (const auto y = (fx * fx * fx + curve_b(fx)).sqrt()) return {fx, *y, false};
  }
}

namespace {

// (x, y, z) with z != 0 as the affine (x/z^2, y/z^3).
template <class F>
Point<F> affine(const F& x, const F& y, const F& z) {
  // This must come before the inversion, which would turn z = 0 into the point (0, 0).
  if (z.is_zero()) return {};
  const F zi = z.inverse();
  return {x * zi * zi, y * zi * zi * zi, false};
}

}  // namespace

fpe_struct to_kit(const Fp& e) {
  uint64_t w[4] = {};
  std::size_t count = 0;
  mpz_export(w, &count, -1, sizeof w[0], 0, 0, e.value().get_mpz_t());
  fpe_struct r;
  fpe_set_words(&r, w);
  return r;
}

fp2e_struct to_kit(const Fp2& e) { return {to_kit(e.a), to_kit(e.b)}; }
fp6e_struct to_kit(const Fp6& e) { return {to_kit(e.c2), to_kit(e.c1), to_kit(e.c0)}; }
fp12e_struct to_kit(const Fp12& e) { return {to_kit(e.a), to_kit(e.b)}; }

curvepoint_fp_struct to_kit(const Point<Fp>& a) {
  curvepoint_fp_struct r{};
  if (a.infinity) {
    curvepoint_fp_setneutral(&r);
    return r;
  }
  r.m_x = to_kit(a.x);
  r.m_y = to_kit(a.y);
  r.m_z = to_kit(Fp(1));
  return r;
}

twistpoint_fp2_struct to_kit(const Point<Fp2>& a) {
  twistpoint_fp2_struct r{};
  if (a.infinity) {
    twistpoint_fp2_setneutral(&r);
    return r;
  }
  r.m_x = to_kit(a.x);
  r.m_y = to_kit(a.y);
  r.m_z = to_kit(Fp2::one());
  return r;
}

Point<Fp> from_kit(const curvepoint_fp_struct& a) { return affine(Fp::from(a.m_x), Fp::from(a.m_y), Fp::from(a.m_z)); }

Point<Fp2> from_kit(const twistpoint_fp2_struct& a) {
  return affine(Fp2::from(a.m_x), Fp2::from(a.m_y), Fp2::from(a.m_z));
}

std::optional<Fp> Reader::fp() {
  // A failure here leaves rest where it was, but fp2 and the larger reads may already have passed
  // some coefficients, so callers stop at the first failure.
  if (rest.size() < 32) return std::nullopt;
  const mpz_class x = word(rest, 0);
  if (x >= p()) return std::nullopt;
  rest.remove_prefix(32);
  return Fp(x);
}

// The coefficient of i first, then the constant.
std::optional<Fp2> Reader::fp2() {
  const auto a = fp();
  if (!a) return std::nullopt;
  const auto b = fp();
  if (!b) return std::nullopt;
  return Fp2{*a, *b};
}

// Stored order: the coefficient of Y^2, of Y, then the constant.
std::optional<Fp6> Reader::fp6() {
  const auto c2 = fp2();
  if (!c2) return std::nullopt;
  const auto c1 = fp2();
  if (!c1) return std::nullopt;
  const auto c0 = fp2();
  if (!c0) return std::nullopt;
  return Fp6{*c0, *c1, *c2};
}

// The coefficient of Z, then the constant.
std::optional<Fp12> Reader::fp12() {
  const auto a = fp6();
  if (!a) return std::nullopt;
  const auto b = fp6();
  if (!b) return std::nullopt;
  return Fp12{*b, *a};
}

std::optional<Point<Fp>> Reader::g1() {
  // The declarators run left to right and a failure carries through to z, so testing z covers all
  // three reads.
  const auto x = fp(), y = x ? fp() : std::nullopt, z = y ? fp() : std::nullopt;
  if (!z) return std::nullopt;
  // With z = 0, x and y must still be below p but are otherwise ignored: the point is infinity,
  // which on_curve accepts.
  const Point<Fp> a = affine(*x, *y, *z);
  if (!a.on_curve()) return std::nullopt;
  return a;
}

std::optional<Point<Fp2>> Reader::g2() {
  const auto x = fp2(), y = x ? fp2() : std::nullopt, z = y ? fp2() : std::nullopt;
  if (!z) return std::nullopt;
  const Point<Fp2> a = affine(*x, *y, *z);
  // E' has points over F_p2 outside the subgroup of order n, so being on the curve is not enough.
  if (!a.on_curve() || !a.in_group_of_order_n()) return std::nullopt;
  return a;
}

std::optional<Fp12> Reader::gt() {
  const auto c = fp12();
  if (!c || !c->in_gt()) return std::nullopt;
  return c;
}

std::optional<mpz_class> Reader::scalar() {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  std::size_t at = 0;
  while (at < rest.size() && space(rest[at])) ++at;
  bool negative = false;
  if (at < rest.size() && (rest[at] == '-' || rest[at] == '+')) negative = rest[at++] == '-';
  const std::size_t digits = at;
  while (at < rest.size() && std::isdigit(static_cast<unsigned char>(rest[at]))) ++at;
  // Canonical: below p, and no more digits than p - 1 has.
  if (at == digits || at - digits > mpz_class(p() - 1).get_str(10).size()) return std::nullopt;
  // Leading zeros pass within the 77 digits that p - 1 has: 007 reads as 7.
  mpz_class x(std::string(rest.substr(digits, at - digits)), 10);
  if (negative) x = -x;
  // -0 is accepted as 0; other negative values are refused, not reduced modulo p. rest moves only
  // after this test.
  if (x < 0 || x >= p()) return std::nullopt;
  rest.remove_prefix(at);
  return x;
}

std::optional<char> Reader::byte() {
  if (rest.empty()) return std::nullopt;
  const char c = rest.front();
  rest.remove_prefix(1);
  return c;
}

mpz_class word(std::string_view bytes, std::size_t index) {
  std::string chunk(32, '\0');
  const std::size_t at = 32 * index;
  // string_view::copy throws if at is past the end, and a short copy leaves the zeros. Of 40
  // bytes, word 1 is 8 bytes and 24 zeros, and word 2 is 0.
  if (at < bytes.size()) bytes.copy(chunk.data(), 32, at);
  mpz_class x;
  mpz_import(x.get_mpz_t(), 32, -1, 1, 0, 0, chunk.data());
  return x;
}

std::string bytes(const Fp& e) {
  // mpz_export writes only the significant bytes, so these zeros are the padding: 258 gives 2, 1,
  // then 30 zeros.
  std::string out(32, '\0');
  std::size_t count = 0;
  mpz_export(out.data(), &count, -1, 1, 0, 0, e.value().get_mpz_t());
  return out;
}

std::string bytes(const Fp2& e) { return bytes(e.a) + bytes(e.b); }
std::string bytes(const Fp6& e) { return bytes(e.c2) + bytes(e.c1) + bytes(e.c0); }
std::string bytes(const Fp12& e) { return bytes(e.a) + bytes(e.b); }

std::string bytes(const Point<Fp>& a) {
  const Fp one(1);
  // Infinity has one fixed form, so equal points give equal bytes whatever z they were read with.
  return a.infinity ? bytes(one) + bytes(one) + bytes(Fp()) : bytes(a.x) + bytes(a.y) + bytes(one);
}

std::string bytes(const Point<Fp2>& a) {
  const Fp2 one = Fp2::one();
  return a.infinity ? bytes(one) + bytes(one) + bytes(Fp2()) : bytes(a.x) + bytes(a.y) + bytes(one);
}

}  // namespace reference
