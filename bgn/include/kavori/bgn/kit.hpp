// The one door from bgn/ to the pairing kit: every unit of bgn/ and of the
// layers above reaches the kit's fields, groups, pairing and constants through
// this header.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include "kavori/kit/kit.hpp"
#include "kavori/kit/multiscalar.hpp"
