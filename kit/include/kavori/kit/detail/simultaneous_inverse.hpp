// Montgomery's simultaneous inversion: the inverses of several field elements
// for one inversion and three multiplications per element. F provides elem,
// mul, set, setone and invert with the kit's argument order.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>

namespace kavori {

namespace detail {

// For every i in [0, count) with value(i) not null, calls use(i, inverse)
// with inverse = value(i)^-1; value(i) is read before use(i, ...), so use may
// overwrite it. Elements are taken from the last down. prefix is scratch
// space for count elements. No inversion is done if every value(i) is null.
template <class F, class Value, class Use>
void invert(typename F::elem* prefix, std::size_t count, Value value, Use use) {
  typename F::elem acc, inv, inverse;
  F::setone(&acc);
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) {
    F::set(&prefix[i], &acc);
    if (const typename F::elem* v = value(i)) {
      F::mul(&acc, &acc, v);
      any = true;
    }
  }
  if (!any) return;
  F::invert(&inv, &acc);
  for (std::size_t i = count; i-- > 0;) {
    const typename F::elem* v = value(i);
    if (!v) continue;
    F::mul(&inverse, &inv, &prefix[i]);
    F::mul(&inv, &inv, v);
    use(i, &inverse);
  }
}

}  // namespace detail

}  // namespace kavori
