// Scalars for the kit: four 64-bit words, least significant first.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>

namespace kavori {

typedef uint64_t scalar_t[4];

// rop uniform in [0, bound), bound > 0, by rejection sampling over 32 bytes
// from /dev/urandom (little-endian words, word 0 first). The device is opened
// once and kept open. If it cannot be opened, or a read comes back short, the
// process ends with status 1 after a message on standard error.
void scalar_setrandom(scalar_t rop, const scalar_t bound);

}  // namespace kavori
