// The pairing kit: fields F_p ... F_p12, the groups G1 and G2, the optimal ate
// pairing, random scalars and the curve constants.
#pragma once

#include "kit/constants.h"
#include "kit/curve.h"
#include "kit/fp.h"
#include "kit/fp12.h"
#include "kit/fp2.h"
#include "kit/fp6.h"
#include "kit/optate.h"
#include "kit/scalar.h"
#include "kit/twist.h"
