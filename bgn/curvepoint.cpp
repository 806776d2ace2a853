/*
 * Wraps one G1 point of the kit as a value type with arithmetic, stream forms and a total order.
 * The order compares affine coordinates, so it does not depend on which Jacobian form a point is
 * in, and the other three relations are derived from operator<.
 */
#include "kavori/bgn/curvepoint.hpp"

#include "detail/operation_counter.hpp"

#include <cstdint>

#include "detail/point_ops.hpp"

namespace kavori {

namespace {

// -1, 0 or 1 as the canonical value of a is below, equal to or above that of
// b, comparing the words from the most significant down.
int compare_canonical(const fpe_struct& a, const fpe_struct& b) {
  uint64_t a_words[4];
  uint64_t b_words[4];
  fpe_get_words(a_words, &a);
  fpe_get_words(b_words, &b);
  // The highest differing word decides: with words {9, 0, 0, 0} and {1, 0, 0, 1}, index 3 gives 0
  // < 1 and the result is -1, although 9 > 1 at index 0.
  for (int i = 3; i >= 0; --i)
    if (a_words[i] != b_words[i]) return a_words[i] < b_words[i] ? -1 : 1;
  return 0;
}

}  // namespace

Curvepoint::Curvepoint() { curvepoint_fp_setneutral(p); }

Curvepoint::Curvepoint(const curvepoint_fp_struct* q) { curvepoint_fp_set(p, q); }

// The kit's addition handles every pair of operands, equal ones included.
Curvepoint Curvepoint::operator+(const Curvepoint& b) const {
  Curvepoint sum;
  curvepoint_fp_add_vartime(sum.p, p, b.p);
  return sum;
}

Curvepoint Curvepoint::operator*(const Scalar& s) const {
  Curvepoint product;
  kavori::detail::counted_mult(s, product.p, p);
  return product;
}

bool Curvepoint::operator==(const Curvepoint& b) const { return detail::equal(*p, *b.p); }

bool Curvepoint::operator!=(const Curvepoint& b) const { return !(*this == b); }

bool Curvepoint::operator<(const Curvepoint& b) const {
  // Infinity has no affine x and y, so it is ranked first, below every finite point. Two points at
  // infinity give false, as a strict order requires.
  if (detail::at_infinity(*p)) return !detail::at_infinity(*b.p);
  if (detail::at_infinity(*b.p)) return false;
  const curvepoint_fp_struct a_affine = detail::affine_copy(*p);
  const curvepoint_fp_struct b_affine = detail::affine_copy(*b.p);
  const int by_x = compare_canonical(a_affine.m_x, b_affine.m_x);
  if (by_x != 0) return by_x < 0;
  // Equal x leaves only P and -P, which y tells apart; for the same point this is false.
  return compare_canonical(a_affine.m_y, b_affine.m_y) < 0;
}

bool Curvepoint::operator>(const Curvepoint& b) const { return b < *this; }

bool Curvepoint::operator<=(const Curvepoint& b) const { return !(b < *this); }

bool Curvepoint::operator>=(const Curvepoint& b) const { return !(*this < b); }

void Curvepoint::make_affine() { detail::make_affine(*p); }

std::size_t CurvepointHash::operator()(const Curvepoint& a) const { return detail::hash(*a.point()); }

std::ostream& operator<<(std::ostream& out, const Curvepoint& a) {
  detail::write(out, *a.point());
  return out;
}

std::istream& operator>>(std::istream& in, Curvepoint& a) {
  curvepoint_fp_struct point;
  // A failed read leaves a as it was, since only the local record has been touched.
  if (detail::read(in, point)) a = Curvepoint(&point);
  return in;
}

}  // namespace kavori
