// The one BGN key pair of a test program, for the helpers that build test
// data outside a fixture: key generation is slow, and what they build under
// one key combines.
#pragma once

#include "kavori/bgn/bgn.hpp"

namespace kavori_test {

// Made at its first use.
inline kavori::BGN& key_pair() {
  static kavori::BGN keys;
  return keys;
}

}  // namespace kavori_test
