// The statements of the fuzz targets of the protocol's own proofs (keys,
// fresh-generator chains, registration defaults, default tallies, scores,
// the paths of delivered rows; protocol_statement.cpp) and their seeds: one
// small fixed statement of each kind under the fixed key pair of
// statement_proofs.hpp, so that the seeds' proofs verify in every fuzzing
// process.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

struct ProtocolStatement {
  // The target's name, fuzz_<name>.
  const char* name;
  // A valid proof of the fixed statement (fresh nonces on every call).
  std::string (*prove)();
  // Verifies bytes as a proof of the fixed statement; never throws.
  bool (*check)(std::string_view bytes);
};

// key_proof, generator_chain, defaults_proof, default_tally_proof,
// score_proof, state_inclusion.
const std::vector<ProtocolStatement>& protocol_statements();

// Verifies bytes with the check of the statement called name, after making
// sure once that its own valid proof verifies (aborting, after a message,
// if not). Returns whether bytes verified.
bool check_protocol_statement(std::string_view name, std::string_view bytes);

}  // namespace fuzz
