/*
 * Implements the pair of curve points once, as a template over the kit's point type, and
 * instantiates it for G1 and G2 at the end. Group-specific kit calls go through detail::Kit, and
 * scalar multiplications go through counted_mult. Comparison, hashing and byte forms are built
 * from the single-point helpers in detail.
 */
#include "kavori/bgn/bipoint.hpp"

#include "detail/operation_counter.hpp"

#include "detail/point_ops.hpp"

namespace kavori {

template <class Point>
Bipoint<Point>::Bipoint() {
  for (Record& component : point) detail::Kit<Point>::set_neutral(component);
}

template <class Point>
Bipoint<Point>::Bipoint(const Point* a, const Point* b) {
  detail::Kit<Point>::set(point[0], a);
  detail::Kit<Point>::set(point[1], b);
}

// The kit's additions handle every pair of operands, equal ones included.
template <class Point>
Bipoint<Point> Bipoint<Point>::operator+(const Bipoint& b) const {
  Bipoint sum;
  for (std::size_t k = 0; k < 2; ++k) detail::Kit<Point>::add(sum[k], point[k], b[k]);
  return sum;
}

template <class Point>
Bipoint<Point> Bipoint<Point>::operator*(const Scalar& s) const {
  Bipoint product;
  // One pair multiplication makes two counted_mult calls, one for each component.
  for (std::size_t k = 0; k < 2; ++k) kavori::detail::counted_mult(s, product[k], point[k]);
  return product;
}

template <class Point>
bool Bipoint<Point>::operator==(const Bipoint& b) const {
  return equal(point[0], b[0]) && equal(point[1], b[1]);
}

template <class Point>
bool Bipoint<Point>::operator!=(const Bipoint& b) const {
  return !(*this == b);
}

template <class Point>
bool Bipoint<Point>::equal(const Point* p, const Point* q) {
  // Both pointers are dereferenced unchecked, so neither may be null.
  return detail::equal(*p, *q);
}

template <class Point>
void Bipoint<Point>::make_affine() {
  for (Record& component : point) detail::make_affine(*component);
}

template <class Point>
std::size_t BipointHash<Point>::operator()(const Bipoint<Point>& a) const {
  // Symmetric in the components: swapping them keeps the hash, and two equal ones cancel to 0.
  return detail::hash(*a[0]) ^ detail::hash(*a[1]);
}

template <class Point>
std::ostream& operator<<(std::ostream& out, const Bipoint<Point>& a) {
  detail::write(out, *a[0]);
  detail::write(out, *a[1]);
  return out;
}

template <class Point>
std::istream& operator>>(std::istream& in, Bipoint<Point>& a) {
  Point first;
  Point second;
  if (detail::read(in, first) && detail::read(in, second)) a = Bipoint<Point>(&first, &second);
  return in;
}

// The member definitions are visible only in this source file, so other units link against these
// instantiations. A further point type would need its own lines here.
template class Bipoint<curvepoint_fp_struct>;
template class Bipoint<twistpoint_fp2_struct>;
template struct BipointHash<curvepoint_fp_struct>;
template struct BipointHash<twistpoint_fp2_struct>;
// Instantiating the class does not instantiate free function templates, so the stream operators
// are listed separately.
template std::ostream& operator<<(std::ostream&, const CurveBipoint&);
template std::ostream& operator<<(std::ostream&, const TwistBipoint&);
template std::istream& operator>>(std::istream&, CurveBipoint&);
template std::istream& operator>>(std::istream&, TwistBipoint&);

}  // namespace kavori
