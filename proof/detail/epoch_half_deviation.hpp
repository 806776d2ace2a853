// A prover of epoch halves that departs from the statement where it is told
// to, so that the tests can show the verifier refusing each departure that
// an honest prover's code cannot make: a committed matrix that is not a
// permutation matrix (a map that is not one-to-one, rows scaled), column
// weights that do not come from the commitment, ElGamal re-randomisers
// moved between participants. The witness's permutation may then be any map
// of outputs to inputs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kavori/proof/epoch_half_proof.hpp"

namespace kavori::detail {

struct EpochHalfDeviation {
  // Row i of the committed matrix is scales[i] at column permutation[i]
  // (empty: all 1), so e'_i = scales[i] e_{permutation[i]} and likewise the
  // column weights.
  std::vector<ScalarModN> scales;
  // lambda'_k = lambda_{columns[k]} (empty: the permutation's).
  std::vector<std::size_t> columns;
  // Moves shift e'_0 of g from participant 0 to participant 1 (second half).
  ScalarModN product_shift;
};

// prove_epoch_half without its check that the witness's permutation is one.
std::string prove_epoch_half(const EpochHalfStatement& statement, const EpochHalfWitness& witness,
                             const EpochHalfDeviation& deviation);
std::string prove_epoch_half(const EpochHalfStatement& statement, const EpochHalfWitness& witness,
                             const EpochHalfMatrices& matrices, const EpochHalfDeviation& deviation);

}  // namespace kavori::detail
