/*
 * Gives pairs of G1 points and pairs of G2 points their arithmetic, comparison, hashing and stream
 * forms. One set of templates in the unnamed namespace does the shared work component by
 * component, and the members of both classes mostly pick the kit function for their group and
 * forward to it. Arithmetic returns a new pair and leaves its operands as they were, while
 * make_affine rewrites the pair in place.
 */
#include "bgn/Bipoint.hpp"

#include "bgn/point_ops.hpp"

namespace {

// The componentwise law and scalar multiplication of both bipoint kinds. The
// kit's additions handle every pair of operands, equal ones included.
template <class Bipoint, class AddFunction>
Bipoint sum(const Bipoint& a, const Bipoint& b, AddFunction add) {
  Bipoint result;
  for (std::size_t k = 0; k < 2; ++k) add(result[k], a[k], b[k]);
  return result;
}

// Both components are multiplied by the same s, so (P, Q) * 3 is (3P, 3Q).
template <class Bipoint>
Bipoint product(const Bipoint& a, const Scalar& s) {
  Bipoint result;
  for (std::size_t k = 0; k < 2; ++k) s.mult(result[k], a[k]);
  return result;
}

template <class Bipoint>
bool equal_components(const Bipoint& a, const Bipoint& b) {
  return point_ops::equal(*a[0], *b[0]) && point_ops::equal(*a[1], *b[1]);
}

template <class Bipoint>
std::size_t hash(const Bipoint& a) {
  // Exclusive or ignores order, so (P, Q) and (Q, P) collide, and (P, P) hashes to 0 just like the
  // pair at infinity. A hash match must still be settled with ==.
  return point_ops::hash(*a[0]) ^ point_ops::hash(*a[1]);
}

template <class Bipoint>
void write(std::ostream& out, const Bipoint& a) {
  // Nothing separates the two components, so read has to take them back in this same order.
  point_ops::write(out, *a[0]);
  point_ops::write(out, *a[1]);
}

// Point appears in no parameter and cannot be deduced, so the callers name it explicitly.
template <class Bipoint, class Point>
void read(std::istream& in, Bipoint& a) {
  // Both points go into locals, and a is assigned only once the second read has succeeded. A
  // failure there leaves a whole, though the bytes of the first component are already consumed.
  Point first;
  Point second;
  if (point_ops::read(in, first) && point_ops::read(in, second)) a = Bipoint(&first, &second);
}

}  // namespace

CurveBipoint::CurveBipoint() {
  curvepoint_fp_setneutral(point[0]);
  curvepoint_fp_setneutral(point[1]);
}

CurveBipoint::CurveBipoint(const curvepoint_fp_t a, const curvepoint_fp_t b) {
  curvepoint_fp_set(point[0], a);
  curvepoint_fp_set(point[1], b);
}

CurveBipoint CurveBipoint::operator+(const CurveBipoint& b) const { return sum(*this, b, curvepoint_fp_add_vartime); }

CurveBipoint CurveBipoint::operator*(const Scalar& s) const { return product(*this, s); }

bool CurveBipoint::operator==(const CurveBipoint& b) const { return equal_components(*this, b); }

bool CurveBipoint::operator!=(const CurveBipoint& b) const { return !(*this == b); }

bool CurveBipoint::equal(const curvepoint_fp_t p, const curvepoint_fp_t q) { return point_ops::equal(*p, *q); }

void CurveBipoint::make_affine() {
  point_ops::make_affine(*point[0]);
  point_ops::make_affine(*point[1]);
}

TwistBipoint::TwistBipoint() {
  twistpoint_fp2_setneutral(point[0]);
  twistpoint_fp2_setneutral(point[1]);
}

TwistBipoint::TwistBipoint(const twistpoint_fp2_t a, const twistpoint_fp2_t b) {
  twistpoint_fp2_set(point[0], a);
  twistpoint_fp2_set(point[1], b);
}

TwistBipoint TwistBipoint::operator+(const TwistBipoint& b) const { return sum(*this, b, twistpoint_fp2_add_vartime); }

TwistBipoint TwistBipoint::operator*(const Scalar& s) const { return product(*this, s); }

bool TwistBipoint::operator==(const TwistBipoint& b) const { return equal_components(*this, b); }

bool TwistBipoint::operator!=(const TwistBipoint& b) const { return !(*this == b); }

bool TwistBipoint::equal(const twistpoint_fp2_t p, const twistpoint_fp2_t q) { return point_ops::equal(*p, *q); }

void TwistBipoint::make_affine() {
  point_ops::make_affine(*point[0]);
  point_ops::make_affine(*point[1]);
}

std::size_t CurveBipointHash::operator()(const CurveBipoint& a) const { return hash(a); }

std::size_t TwistBipointHash::operator()(const TwistBipoint& a) const { return hash(a); }

std::ostream& operator<<(std::ostream& out, const CurveBipoint& a) {
  write(out, a);
  return out;
}

std::ostream& operator<<(std::ostream& out, const TwistBipoint& a) {
  write(out, a);
  return out;
}

std::istream& operator>>(std::istream& in, CurveBipoint& a) {
  read<CurveBipoint, curvepoint_fp_struct>(in, a);
  return in;
}

std::istream& operator>>(std::istream& in, TwistBipoint& a) {
  read<TwistBipoint, twistpoint_fp2_struct>(in, a);
  return in;
}
