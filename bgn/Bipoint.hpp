// CurveBipoint and TwistBipoint: pairs of G1 points and pairs of G2 points,
// two of the three BGN ciphertext groups, with the componentwise group law,
// multiplication by a Scalar, equality, hashes and byte forms. Components may
// be in any Jacobian form; equality, hashes and output work on affine copies.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>

#include "bgn/Scalar.hpp"
#include "bgn/kit.hpp"

class CurveBipoint {
 public:
  // Both components at infinity.
  CurveBipoint();
  // Copies of a and b as components 0 and 1 (x, y, z copied, t zeroed).
  CurveBipoint(const curvepoint_fp_t a, const curvepoint_fp_t b);

  // The kit record of component i (0 or 1).
  curvepoint_fp_t& operator[](std::size_t i) { return point[i]; }
  const curvepoint_fp_t& operator[](std::size_t i) const { return point[i]; }

  CurveBipoint operator+(const CurveBipoint& b) const;
  CurveBipoint operator*(const Scalar& s) const;
  bool operator==(const CurveBipoint& b) const;
  bool operator!=(const CurveBipoint& b) const;

  // Equality of two G1 points in any Jacobian form.
  static bool equal(const curvepoint_fp_t p, const curvepoint_fp_t q);
  // Brings both components to z = 1 (components at infinity stay).
  void make_affine();

 private:
  curvepoint_fp_t point[2];
};

class TwistBipoint {
 public:
  // Both components at infinity.
  TwistBipoint();
  // Copies of a and b as components 0 and 1 (x, y, z copied, t zeroed).
  TwistBipoint(const twistpoint_fp2_t a, const twistpoint_fp2_t b);

  // The kit record of component i (0 or 1).
  twistpoint_fp2_t& operator[](std::size_t i) { return point[i]; }
  const twistpoint_fp2_t& operator[](std::size_t i) const { return point[i]; }

  TwistBipoint operator+(const TwistBipoint& b) const;
  TwistBipoint operator*(const Scalar& s) const;
  bool operator==(const TwistBipoint& b) const;
  bool operator!=(const TwistBipoint& b) const;

  // Equality of two G2 points in any Jacobian form.
  static bool equal(const twistpoint_fp2_t p, const twistpoint_fp2_t q);
  // Brings both components to z = 1 (components at infinity stay).
  void make_affine();

 private:
  twistpoint_fp2_t point[2];
};

// 0 when both components are at infinity; equal bipoints hash equal.
struct CurveBipointHash {
  std::size_t operator()(const CurveBipoint& a) const;
};
struct TwistBipointHash {
  std::size_t operator()(const TwistBipoint& a) const;
};

// Byte forms: the affine x, y, z of component 0, then of component 1, each
// coordinate in the form of print_helpers.hpp (z is 1, or 0 for infinity):
// 192 bytes for a CurveBipoint, 384 for a TwistBipoint.
std::ostream& operator<<(std::ostream& out, const CurveBipoint& a);
std::ostream& operator<<(std::ostream& out, const TwistBipoint& a);
// Read the byte forms. A coordinate >= p, a z other than 0 or 1, a component
// off its curve, a G2 component outside the subgroup of order n, or a short
// read set failbit and leave a unchanged.
std::istream& operator>>(std::istream& in, CurveBipoint& a);
std::istream& operator>>(std::istream& in, TwistBipoint& a);
