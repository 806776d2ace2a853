// The placeholder proof that accompanies every protocol message. It carries
// no information about its statement: every generator gives the same text,
// and a verifier accepts exactly that text (whole string, case-sensitive).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <string>
#include <string_view>

namespace kavori {

inline constexpr std::string_view placeholderProof = "PROOF";

inline std::string make_placeholder_proof() { return std::string(placeholderProof); }

inline bool is_placeholder_proof(const std::string& proof) { return proof == placeholderProof; }

}  // namespace kavori
