// The parity of an F_p element, the sign bit of compressed points and of the
// hashed generators' y.
#pragma once

#include <cstdint>

#include "kavori/bgn/kit.hpp"

namespace kavori::detail {

// The canonical integer of a (not its Montgomery form) is odd.
inline bool fp_is_odd(const fpe_struct& a) {
  std::uint64_t w[4];
  fpe_get_words(w, &a);
  return (w[0] & 1) != 0;
}

}  // namespace kavori::detail
