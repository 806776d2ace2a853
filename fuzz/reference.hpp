// An independent model of the curve's arithmetic in GNU MP integers, for the
// fuzz targets to check the kit against: the field tower F_p, F_p2 =
// F_p[i]/(i^2 + 1), F_p6 = F_p2[Y]/(Y^3 - xi), F_p12 = F_p6[Z]/(Z^2 - Y) with
// xi = i + 3, by the schoolbook formulas; affine points of y^2 = x^3 + b over
// F_p (b = 3) and over F_p2 (b = 3/xi) with the chord-and-tangent law and
// double-and-add; and the byte forms of the stream inputs, read from bytes
// without the library.
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavori/bgn/kit.hpp"

using namespace kavori;

namespace reference {

const mpz_class& p();
const mpz_class& n();

// An element of F_p, kept in [0, p) as four GNU MP limbs, least
// significant first: the low-level mpn functions on fixed limb arrays need
// no allocation, which keeps the reference fast enough to check every input.
struct Fp {
  mp_limb_t w[4] = {};

  Fp() = default;
  explicit Fp(const mpz_class& x);
  static Fp from(const fpe_struct& e);
  mpz_class value() const;
  Fp operator+(const Fp& b) const;
  Fp operator-(const Fp& b) const;
  Fp operator*(const Fp& b) const;
  Fp operator-() const;
  // 0 for 0.
  Fp inverse() const;
  bool operator==(const Fp& b) const { return mpn_cmp(w, b.w, 4) == 0; }
  bool is_zero() const { return mpn_zero_p(w, 4) != 0; }
};

// a i + b.
struct Fp2 {
  Fp a, b;

  static Fp2 from(const fp2e_struct& e);
  static Fp2 one();
  Fp2 operator+(const Fp2& o) const;
  Fp2 operator-(const Fp2& o) const;
  Fp2 operator*(const Fp2& o) const;
  Fp2 operator-() const;
  Fp2 times_xi() const;
  Fp2 inverse() const;
  Fp2 pow(const mpz_class& k) const;
  // A square root, if there is one.
  std::optional<Fp2> sqrt() const;
  bool operator==(const Fp2& o) const { return a == o.a && b == o.b; }
  bool is_zero() const { return a.is_zero() && b.is_zero(); }
};

// c0 + c1 Y + c2 Y^2.
struct Fp6 {
  Fp2 c0, c1, c2;

  static Fp6 from(const fp6e_struct& e);
  Fp6 operator+(const Fp6& o) const;
  Fp6 operator-(const Fp6& o) const;
  Fp6 operator*(const Fp6& o) const;
  Fp6 times_y() const;
  Fp6 inverse() const;
  bool operator==(const Fp6& o) const { return c0 == o.c0 && c1 == o.c1 && c2 == o.c2; }
  bool is_zero() const { return c0.is_zero() && c1.is_zero() && c2.is_zero(); }
};

// b + a Z.
struct Fp12 {
  Fp6 b, a;

  static Fp12 from(const fp12e_struct& e);
  static Fp12 one();
  Fp12 operator*(const Fp12& o) const;
  // this^p: each coefficient of Z^k conjugated and multiplied by
  // xi^(k (p - 1) / 6), as Z^p = xi^((p - 1) / 6) Z.
  Fp12 frobenius() const;
  Fp12 inverse() const;
  Fp12 pow(const mpz_class& k) const;
  bool operator==(const Fp12& o) const { return a == o.a && b == o.b; }
  bool is_zero() const { return a.is_zero() && b.is_zero(); }
  // In GT, the subgroup of order n: not 0 and c^n = 1, tested as
  // c^p = c^(6 u^2) since n = p - 6 u^2 for the curve's parameter u.
  bool in_gt() const;
};

// The curve constants: 3 for E, 3/xi for the twist E'.
Fp curve_b(const Fp&);
Fp2 curve_b(const Fp2&);

// An affine point of E (F = Fp) or E' (F = Fp2), or the point at infinity.
template <class F>
struct Point {
  F x, y;
  bool infinity = true;

  bool operator==(const Point& o) const {
    return infinity == o.infinity && (infinity || (x == o.x && y == o.y));
  }
  bool on_curve() const { return infinity || y * y == x * x * x + curve_b(x); }
  Point twice() const;
  Point operator+(const Point& o) const;
  Point operator-() const;
  // k * this by double-and-add from the most significant bit, k >= 0.
  Point times(const mpz_class& k) const;
  // n * this is infinity.
  bool in_group_of_order_n() const { return times(n()).infinity; }
};

// The point of E' with the smallest x = m, m + 1, ... for which x^3 + b' is
// a square in F_p2 (and the y that sqrt gives): almost surely outside G2.
Point<Fp2> twist_point(const mpz_class& m);

// Conversions to and from the kit's records (through its canonical words).
fpe_struct to_kit(const Fp& e);
fp2e_struct to_kit(const Fp2& e);
fp6e_struct to_kit(const Fp6& e);
fp12e_struct to_kit(const Fp12& e);
curvepoint_fp_struct to_kit(const Point<Fp>& a);
twistpoint_fp2_struct to_kit(const Point<Fp2>& a);
Point<Fp> from_kit(const curvepoint_fp_struct& a);
Point<Fp2> from_kit(const twistpoint_fp2_struct& a);

// Byte forms, read from the front of a byte string. Each returns the value
// and leaves `bytes` after it, or nothing when the bytes are not a valid form
// (too short, a coefficient not below p).
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest(bytes) {}
  std::optional<Fp> fp();
  std::optional<Fp2> fp2();
  std::optional<Fp6> fp6();
  std::optional<Fp12> fp12();
  // x, y, z of a Jacobian point (z = 0 is infinity), on its curve; for G2
  // also in the subgroup of order n. E(F_p) has prime order n, so every
  // point on E is in G1.
  std::optional<Point<Fp>> g1();
  std::optional<Point<Fp2>> g2();
  // An F_p12 element in GT.
  std::optional<Fp12> gt();
  // GNU MP's decimal integer input as the library reads a Scalar: optional
  // white space, an optional sign, decimal digits; a value in [0, 2^256).
  std::optional<mpz_class> scalar();
  // One byte.
  std::optional<char> byte();
  std::size_t consumed(std::string_view whole) const { return whole.size() - rest.size(); }

 private:
  std::string_view rest;
};

// Word `index` of a fuzzer's input: its 32 bytes from 32 * index on, as a
// little-endian integer, zero where the input ends.
mpz_class word(std::string_view bytes, std::size_t index);

// The canonical byte forms: 32 bytes per F_p value, little-endian; points as
// affine x, y and z = 1, infinity as x = y = 1, z = 0.
std::string bytes(const Fp& e);
std::string bytes(const Fp2& e);
std::string bytes(const Fp6& e);
std::string bytes(const Fp12& e);
std::string bytes(const Point<Fp>& a);
std::string bytes(const Point<Fp2>& a);

extern template struct Point<Fp>;
extern template struct Point<Fp2>;

}  // namespace reference
