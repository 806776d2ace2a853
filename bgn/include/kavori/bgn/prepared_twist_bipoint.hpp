// PreparedTwistBipoint: a TwistBipoint in the form in which it is paired many
// times, the Miller-loop lines of both components (the kit's optate_prepare),
// so that pairing it with many CurveBipoints costs only their G1 side. Used
// by the sums of products of BGN (one prepared row of G2 ciphertexts against
// many rows of G1 ciphertexts).
//
// A plain value (about 37 KB), copied deeply. It is built once and never
// changed afterwards: one prepared value, or a row of them, may be read by
// several threads at once.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <array>
#include <cstddef>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/kit.hpp"

namespace kavori {

class PreparedTwistBipoint {
 public:
  // The prepared form of TwistBipoint(): both components at infinity.
  PreparedTwistBipoint();
  // The lines of t's two components; t may be in any Jacobian form.
  explicit PreparedTwistBipoint(const TwistBipoint& t);

  // The lines of component i (0 or 1).
  const optate_prepared_struct& operator[](std::size_t i) const { return lines[i]; }

 private:
  std::array<optate_prepared_struct, 2> lines;
};

}  // namespace kavori
