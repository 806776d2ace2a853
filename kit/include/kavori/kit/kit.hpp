// The pairing kit: fields F_p ... F_p12, the groups G1 and G2, the optimal ate
// pairing, multi-scalar multiplication, random scalars and the curve
// constants.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include "kavori/kit/arithmetic.hpp"
#include "kavori/kit/constants.hpp"
#include "kavori/kit/curve.hpp"
#include "kavori/kit/fp.hpp"
#include "kavori/kit/fp12.hpp"
#include "kavori/kit/fp2.hpp"
#include "kavori/kit/fp6.hpp"
#include "kavori/kit/msm.hpp"
#include "kavori/kit/optate.hpp"
#include "kavori/kit/scalar.hpp"
#include "kavori/kit/twist.hpp"
