// The operations that the G1 and G2 value types (Curvepoint, CurveBipoint,
// TwistBipoint) share, written once over the kit's two point records: the
// kit's functions for each record, affine copies, equality, hashes and the
// byte forms of one point.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>

#include "coefficient_hash.hpp"
#include "kavori/bgn/kit.hpp"
#include "print_helpers.hpp"

namespace kavori {

namespace detail {

template <class Point>
struct Kit;

template <>
struct Kit<curvepoint_fp_struct> {
  using Coordinate = fpe_struct;
  static constexpr auto set = curvepoint_fp_set;
  static constexpr auto set_neutral = curvepoint_fp_setneutral;
  static constexpr auto add = curvepoint_fp_add_vartime;
  static constexpr auto twice = curvepoint_fp_double;
  static constexpr auto negate = curvepoint_fp_neg;
  static constexpr auto is_zero = fpe_iszero;
  static constexpr auto is_one = fpe_isone;
  static constexpr auto make_affine = curvepoint_fp_makeaffine;
  static constexpr auto make_affine_all = curvepoint_fp_makeaffine_all;
  static constexpr auto on_curve = curvepoint_fp_oncurve;
  static constexpr auto same_point = curvepoint_fp_iseq;
  static constexpr auto msm = curvepoint_fp_msm_vartime;
  // E(F_p) has prime order n: every point of the curve lies in G1.
  static int in_group(const curvepoint_fp_struct*) { return 1; }
};

template <>
struct Kit<twistpoint_fp2_struct> {
  using Coordinate = fp2e_struct;
  static constexpr auto set = twistpoint_fp2_set;
  static constexpr auto set_neutral = twistpoint_fp2_setneutral;
  static constexpr auto add = twistpoint_fp2_add_vartime;
  static constexpr auto twice = twistpoint_fp2_double;
  static constexpr auto negate = twistpoint_fp2_neg;
  static constexpr auto is_zero = fp2e_iszero;
  static constexpr auto is_one = fp2e_isone;
  static constexpr auto make_affine = twistpoint_fp2_makeaffine;
  static constexpr auto make_affine_all = twistpoint_fp2_makeaffine_all;
  static constexpr auto on_curve = twistpoint_fp2_oncurve;
  static constexpr auto same_point = twistpoint_fp2_iseq;
  static constexpr auto msm = twistpoint_fp2_msm_vartime;
  static constexpr auto in_group = twistpoint_fp2_ingroup;
};

template <class Point>
bool at_infinity(const Point& a) {
  return Kit<Point>::is_zero(&a.m_z);
}

// Brings a to z = 1 unless z is already 1 or a is at infinity, so an affine
// point costs no inversion.
template <class Point>
void make_affine(Point& a) {
  if (!at_infinity(a) && !Kit<Point>::is_one(&a.m_z)) Kit<Point>::make_affine(&a);
}

template <class Point>
Point affine_copy(const Point& a) {
  Point copy = a;
  make_affine(copy);
  return copy;
}

// Points at infinity are equal to each other only, whatever their stored x
// and y; finite points are equal when their affine coordinates are (the
// kit's comparison, without inversions).
template <class Point>
bool equal(const Point& a, const Point& b) {
  return Kit<Point>::same_point(&a, &b);
}

// 0 at infinity, else the hash of the affine x and y.
template <class Point>
std::size_t hash(const Point& a) {
  if (at_infinity(a)) return 0;
  const Point affine = affine_copy(a);
  return coefficient_hash(affine.m_x) ^ coefficient_hash(affine.m_y);
}

// The one stored form of the point at infinity: the kit's neutral point
// (x = y = 1, z = 0).
template <class Point>
Point canonical_infinity() {
  Point neutral{};
  Kit<Point>::set_neutral(&neutral);
  return neutral;
}

// The byte forms of the affine x, y and z. Every point at infinity is written
// in the one form of canonical_infinity, whatever x and y it stores, so equal
// values have equal bytes.
template <class Point>
void write(std::ostream& out, const Point& a) {
  using Coordinate = FieldElement<typename Kit<Point>::Coordinate>;
  const Point affine = at_infinity(a) ? canonical_infinity<Point>() : affine_copy(a);
  out << Coordinate(&affine.m_x) << Coordinate(&affine.m_y) << Coordinate(&affine.m_z);
}

// Reads x, y, z into a fresh point (t zero) and stores it in a only if all
// three are below p and the point (any Jacobian z) lies on its curve and in
// its group of order n; otherwise sets failbit. Any z = 0 is the point at
// infinity and is stored as canonical_infinity, so no bytes of the input
// ride along inside the value.
template <class Point>
bool read(std::istream& in, Point& a) {
  using Coordinate = FieldElement<typename Kit<Point>::Coordinate>;
  Coordinate x, y, z;
  if (!(in >> x >> y >> z)) return false;
  Point point{};
  point.m_x = x.get();
  point.m_y = y.get();
  point.m_z = z.get();
  if (at_infinity(point)) {
    a = canonical_infinity<Point>();
    return true;
  }
  if (!Kit<Point>::on_curve(&point) || !Kit<Point>::in_group(&point)) {
    in.setstate(std::ios::failbit);
    return false;
  }
  a = point;
  return true;
}

}  // namespace detail

}  // namespace kavori
