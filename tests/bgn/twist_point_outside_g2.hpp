// A point of the twist E'(F_p2) outside G2, for the tests of every reader
// that must refuse one: the twist's group has order n times a large
// cofactor, so most of its points lie outside the subgroup of order n.
#pragma once

#include "kavori/bgn/kit.hpp"
#include "tests/kit/fp_reference.hpp"

namespace kavori_test {

// With z = 1, from the first x = i + k (k = 1, 2, ...) that gives a point.
inline twistpoint_fp2_struct twist_point_outside_g2() {
  for (int k = 1;; ++k) {
    twistpoint_fp2_struct q{};
    const fpe_struct one = fp_reference::to_fpe(1), x0 = fp_reference::to_fpe(k);
    _2fpe_to_fp2e(&q.m_x, &one, &x0);
    fp2e_t rhs;
    fp2e_square(rhs, &q.m_x);
    fp2e_mul(rhs, rhs, &q.m_x);
    fp2e_add(rhs, rhs, &bn_twist_b);
    if (!fp2e_sqrt(&q.m_y, rhs)) continue;
    fp2e_setone(&q.m_z);
    if (twistpoint_fp2_oncurve(&q) && !twistpoint_fp2_ingroup(&q)) return q;
  }
}

}  // namespace kavori_test
