// The pairing of a CurveBipoint with a TwistBipoint, the homomorphic
// multiplication of BGN.
#pragma once

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/quadripoint.hpp"

// Component 2i + j is the optimal ate pairing e(c[i], t[j]); a component at
// infinity on either side gives the identity of GT in the slots it takes part
// in.
Quadripoint pairing(const CurveBipoint& c, const TwistBipoint& t);
