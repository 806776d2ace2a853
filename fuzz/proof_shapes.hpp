// The statements of the proof-reader fuzz target (proof_reader.cpp) and its
// seeds: fixed relations over G1, G2 and GT, single and OR-composed, whose
// proofs the fuzzer's bytes claim to be.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kavori/proof/linear_relation.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

namespace fuzz {

inline constexpr std::string_view proof_kind = "fuzz";

struct ProofShape {
  std::vector<kavori::LinearRelation> relations;  // one, or the branches of an OR proof
  bool is_or;
  std::size_t known;  // the branch the witness is for
  std::vector<kavori::ScalarModN> witness;
};

// The same statements on every run (fixed witnesses, hashed generators).
const std::vector<ProofShape>& proof_shapes();
// A valid proof of the shape, as bytes (fresh nonces on every call).
std::string prove_shape(const ProofShape& shape);
// Reads bytes as a proof of the shape and, when they read, verifies it.
// Aborts, after a message, if bytes that read do not write back to exactly
// themselves (every accepted proof is in its one canonical form). Returns
// whether the proof verified.
bool check_proof(const ProofShape& shape, std::string_view bytes);

}  // namespace fuzz
