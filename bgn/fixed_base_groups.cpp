#include "bgn/detail/fixed_base_groups.hpp"

#include <vector>

namespace {

void mul(fpe_struct& rop, const fpe_struct& a, const fpe_struct& b) { fpe_mul(&rop, &a, &b); }
void mul(fp2e_struct& rop, const fp2e_struct& a, const fp2e_struct& b) { fp2e_mul(&rop, &a, &b); }
void square(fpe_struct& rop, const fpe_struct& op) { fpe_square(&rop, &op); }
void square(fp2e_struct& rop, const fp2e_struct& op) { fp2e_square(&rop, &op); }
void invert(fpe_struct& rop, const fpe_struct& op) { fpe_invert(&rop, &op); }
void invert(fp2e_struct& rop, const fp2e_struct& op) { fp2e_invert(&rop, &op); }
void set_one(fpe_struct& rop) { fpe_setone(&rop); }
void set_one(fp2e_struct& rop) { fp2e_setone(&rop); }

}  // namespace

template <class Point>
void PointGroup<Point>::normalize(std::span<Point> points) {
  using Coordinate = typename Kit::Coordinate;
  // prefix[i]: the product of the z of the finite points before point i.
  std::vector<Coordinate> prefix(points.size());
  Coordinate product;
  set_one(product);
  for (std::size_t i = 0; i < points.size(); ++i) {
    prefix[i] = product;
    if (!is_neutral(points[i])) mul(product, product, points[i].m_z);
  }
  Coordinate inverse;  // of the product of the z of the finite points up to i
  invert(inverse, product);
  for (std::size_t i = points.size(); i-- > 0;) {
    Point& point = points[i];
    if (is_neutral(point)) continue;
    Coordinate z_inverse, z_inverse_2, z_inverse_3;
    mul(z_inverse, inverse, prefix[i]);
    mul(inverse, inverse, point.m_z);
    square(z_inverse_2, z_inverse);
    mul(z_inverse_3, z_inverse_2, z_inverse);
    mul(point.m_x, point.m_x, z_inverse_2);
    mul(point.m_y, point.m_y, z_inverse_3);
    set_one(point.m_z);
  }
}

template struct PointGroup<curvepoint_fp_struct>;
template struct PointGroup<twistpoint_fp2_struct>;
