// G1, G2 and GT as the fixed-base tables (fixed_base.hpp) and the projections
// of the private key see them: the kit's element record, the window width of
// the tables, and the group operations under one set of names. Table entries
// of G1 and G2 are brought to affine form, so that adding one is the kit's
// mixed addition; GT elements are always stored canonically.
//
// Widths and table sizes (ceil(256/w) windows of 2^(w-1) entries and the
// carry entry per base): G1 w = 9, 29 x 256 entries of 128 bytes (950 KB);
// G2 w = 9, 29 x 256 entries of 256 bytes (1.9 MB); so a re-randomisation
// costs 58 mixed additions in either group. GT tables cover the 66-bit parts
// of Frobenius-split exponents (fixed_base_gt.hpp): w = 11, 6 x 1,024
// entries of 384 bytes (2.4 MB).
#pragma once

#include <span>

#include "kavori/bgn/kit.hpp"
#include "point_ops.hpp"

namespace kavori {

template <class Point>
struct PointGroup {
  using Element = Point;
  using Kit = detail::Kit<Point>;
  static constexpr int width = 9;

  static void set_neutral(Point& rop) { Kit::set_neutral(&rop); }
  static bool is_neutral(const Point& op) { return detail::at_infinity(op); }
  // Every pair of operands, equal and opposite ones included; rop may alias.
  static void add(Point& rop, const Point& a, const Point& b) { Kit::add(&rop, &a, &b); }
  static void twice(Point& rop, const Point& op) { Kit::twice(&rop, &op); }
  static void negate(Point& rop, const Point& op) { Kit::negate(&rop, &op); }
  // All finite points to z = 1 with one inversion (the kit's simultaneous
  // inversion).
  static void normalize(std::span<Point> points);
};

using G1Group = PointGroup<curvepoint_fp_struct>;
using G2Group = PointGroup<twistpoint_fp2_struct>;

// GT inside F_p12: the law is multiplication; GT lies in the cyclotomic
// subgroup, so conjugation is the inverse and squaring is Granger-Scott's.
// Only elements of GT reach the tables (stream input of a Quadripoint checks
// the order).
struct GTGroup {
  using Element = fp12e_struct;
  static constexpr int width = 11;

  static void set_neutral(fp12e_struct& rop) { fp12e_setone(&rop); }
  static bool is_neutral(const fp12e_struct& op) { return fp12e_isone(&op); }
  // A product with the identity on the left is a copy, as the point
  // additions are for a neutral operand: accumulators start at the identity.
  static void add(fp12e_struct& rop, const fp12e_struct& a, const fp12e_struct& b) {
    if (fp12e_isone(&a))
      rop = b;
    else
      fp12e_mul(&rop, &a, &b);
  }
  static void twice(fp12e_struct& rop, const fp12e_struct& op) { fp12e_cyclotomic_square(&rop, &op); }
  static void negate(fp12e_struct& rop, const fp12e_struct& op) { fp12e_conjugate(&rop, &op); }
  static void normalize(std::span<fp12e_struct>) {}
};

}  // namespace kavori
