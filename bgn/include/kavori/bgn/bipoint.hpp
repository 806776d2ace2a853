// CurveBipoint and TwistBipoint: pairs of G1 points and pairs of G2 points,
// two of the three BGN ciphertext groups, with the componentwise group law,
// multiplication by a Scalar, equality, hashes and byte forms. Both are one
// template over the kit's point record (curvepoint_fp_struct for G1,
// twistpoint_fp2_struct for G2). Components may be in any Jacobian form;
// equality, hashes and output work on affine copies.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <istream>
#include <ostream>

#include "kavori/bgn/scalar.hpp"
#include "kavori/bgn/kit.hpp"

namespace kavori {

template <class Point>
class Bipoint {
 public:
  // The kit's record type: curvepoint_fp_t or twistpoint_fp2_t.
  using Record = Point[1];

  // Both components at infinity.
  Bipoint();
  // Copies of a and b as components 0 and 1 (x, y, z copied, t zeroed).
  Bipoint(const Point* a, const Point* b);

  // The kit record of component i (0 or 1).
  Record& operator[](std::size_t i) { return point[i]; }
  const Record& operator[](std::size_t i) const { return point[i]; }

  Bipoint operator+(const Bipoint& b) const;
  Bipoint operator*(const Scalar& s) const;
  // Component 1 is compared only when components 0 are equal.
  bool operator==(const Bipoint& b) const;
  bool operator!=(const Bipoint& b) const;

  // Equality of two points of the group in any Jacobian form.
  static bool equal(const Point* p, const Point* q);
  // Brings both components to z = 1 (components at infinity stay).
  void make_affine();

 private:
  Record point[2];
};

// 0 when both components are at infinity; equal bipoints hash equal.
template <class Point>
struct BipointHash {
  std::size_t operator()(const Bipoint<Point>& a) const;
};

// Byte form: the affine x, y, z of component 0, then of component 1, each
// coordinate in the form of print_helpers.hpp (z is 1; a component at
// infinity is written as x = y = 1, z = 0, whatever x and y it stores): 192
// bytes for a CurveBipoint, 384 for a TwistBipoint.
template <class Point>
std::ostream& operator<<(std::ostream& out, const Bipoint<Point>& a);
// Reads the byte form, accepting any Jacobian z. A coordinate >= p, a component
// off its curve, a G2 component outside the subgroup of order n, or a short
// read set failbit and leave a unchanged. A component with z = 0 is read as
// infinity in its one form, whatever x and y hold.
template <class Point>
std::istream& operator>>(std::istream& in, Bipoint<Point>& a);

extern template class Bipoint<curvepoint_fp_struct>;
extern template class Bipoint<twistpoint_fp2_struct>;
extern template struct BipointHash<curvepoint_fp_struct>;
extern template struct BipointHash<twistpoint_fp2_struct>;

using CurveBipoint = Bipoint<curvepoint_fp_struct>;
using TwistBipoint = Bipoint<twistpoint_fp2_struct>;
using CurveBipointHash = BipointHash<curvepoint_fp_struct>;
using TwistBipointHash = BipointHash<twistpoint_fp2_struct>;

}  // namespace kavori
