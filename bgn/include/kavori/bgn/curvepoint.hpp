// Curvepoint: a point of G1 (the curve E: y^2 = x^3 + 3 over F_p) as a value,
// with the group law, multiplication by a Scalar, equality of points, a total
// order and a hash. The stored point is Jacobian and may be in any projective
// form; comparisons, the hash and output work on affine copies and never
// change their operands.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <istream>
#include <ostream>

#include "kavori/bgn/scalar.hpp"
#include "kavori/bgn/kit.hpp"

namespace kavori {

class Curvepoint {
 public:
  // The point at infinity.
  Curvepoint();
  // A copy of the kit point (x, y, z copied, t zeroed).
  explicit Curvepoint(const curvepoint_fp_struct* p);

  Curvepoint operator+(const Curvepoint& b) const;
  Curvepoint operator*(const Scalar& s) const;

  bool operator==(const Curvepoint& b) const;
  bool operator!=(const Curvepoint& b) const;
  // The point at infinity is the least point; finite points are ordered by x,
  // then y, each by its canonical words from the most significant down.
  bool operator<(const Curvepoint& b) const;
  bool operator>(const Curvepoint& b) const;
  bool operator<=(const Curvepoint& b) const;
  bool operator>=(const Curvepoint& b) const;

  // Brings the point itself to z = 1 (infinity stays as it is).
  void make_affine();

  // The kit record of the point.
  const curvepoint_fp_t& point() const { return p; }

 private:
  curvepoint_fp_t p;
};

// 0 for the point at infinity; equal points hash equal.
struct CurvepointHash {
  std::size_t operator()(const Curvepoint& a) const;
};

// Byte form: the affine x, y, z (z is 1), 32 bytes each (four words, least
// significant first, little-endian): 96 bytes. The point at infinity has one
// form, x = y = 1 and z = 0, whatever x and y it stores.
std::ostream& operator<<(std::ostream& out, const Curvepoint& a);
// Reads the byte form, accepting any Jacobian z. A coordinate >= p, a point
// off the curve or a short read set failbit and leave a unchanged. A z of 0
// reads as the point at infinity whatever x and y hold, stored in its one
// form, so every value read writes the canonical bytes.
std::istream& operator>>(std::istream& in, Curvepoint& a);

}  // namespace kavori
