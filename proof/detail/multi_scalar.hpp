// Sums of multiples of many elements of one group, the work of every
// verification equation.
#pragma once

#include <span>

#include "kavori/bgn/multi_scalar.hpp"
#include "kavori/proof/group_element.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

namespace kavori::detail {

// sum_i scalars[i] * bases[i], every base in `group` (the identity for no
// terms): the kit's multi-scalar multiplication in G1 and G2 (bgn's
// multi_scalar_mul), one shared product of powers (bgn's gt_power_product)
// in GT. `threads` says where the G1 and G2 work runs; the sum is the same.
GroupElement sum_of_multiples(Group group, std::span<const GroupElement> bases, std::span<const ScalarModN> scalars,
                              MsmThreads threads = MsmThreads::caller);

}  // namespace kavori::detail
