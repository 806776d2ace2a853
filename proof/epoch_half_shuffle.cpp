/*
 * Applies a permutation, an exponent and fresh randomness to the inputs of one epoch half. random
 * draws the witness, shuffle_epoch_half_lists builds the per-row lists, and shuffle_epoch_half
 * calls it first and then adds the n by n matrix. Output position i takes its input from position
 * pi[i] throughout, so the lists stay aligned with the matrix rows and columns.
 */
#include <stdexcept>

#include "detail/shuffle_proof.hpp"
#include "kavori/bgn/threads.hpp"
#include "kavori/proof/epoch_half_proof.hpp"
#include "kavori/proof/permutation_commitment.hpp"

namespace kavori {

EpochHalfWitness EpochHalfWitness::random(std::vector<std::size_t> permutation, const ScalarModN& exponent,
                                          EpochHalf half, bool listCells) {
  // Read before the move below, which leaves the parameter's contents unspecified.
  const std::size_t n = permutation.size();
  EpochHalfWitness w;
  w.permutation = std::move(permutation);
  w.exponent = exponent;
  w.tally_randomness = detail::random_scalars(n);
  w.elgamal_randomness = detail::random_scalars(half == EpochHalf::second ? n : 0);
  w.seed = ScalarModN::random();
  if (listCells) {
    w.matrix_randomness.resize(n);
    // Without listCells the rows stay empty, and shuffle_epoch_half then throws for n above 0.
    parallel_for(n, [&](std::size_t i) { w.matrix_randomness[i] = cell_randomness(w.seed, i, 0, n); });
  }
  return w;
}

EpochHalfLists shuffle_epoch_half_lists(const BGNPublicKey& key, const EpochHalfStatement& in,
                                        const EpochHalfWitness& w) {
  const std::size_t n = in.size();
  const bool second = in.half == EpochHalf::second;
  // Must pass before any indexing: a true permutation keeps pi[i] below n and uses each input
  // once.
  if (w.permutation.size() != n || !is_permutation(w.permutation) || w.tally_randomness.size() != n ||
      w.elgamal_randomness.size() != (second ? n : 0) || in.tallies_in.size() != n ||
      (second ? in.key_parts_in.size() != n || in.message_parts_in.size() != n : in.scores_in.size() != n))
    throw std::invalid_argument("shuffle_epoch_half: the witness does not fit the inputs");
  const std::vector<std::size_t>& pi = w.permutation;
  const Scalar x = w.exponent.to_scalar();
  EpochHalfLists out;
  out.pseudonyms.resize(n);
  out.tallies.resize(n);
  if (!second)
    for (std::size_t i = 0; i < n; ++i) out.scores.push_back(in.scores_in[pi[i]]);
  out.key_parts.resize(second ? n : 0);
  out.message_parts.resize(second ? n : 0);
  parallel_for(n, [&](std::size_t i) {
    out.pseudonyms[i] = in.pseudonyms_in[pi[i]] * x;
    out.tallies[i] = key.rerandomize(in.tallies_in[pi[i]], w.tally_randomness[i].to_scalar());
    if (second) {
      const Scalar rho = w.elgamal_randomness[i].to_scalar();
      // Uses the pseudonym set above, which already carries x. If the old pair is 2P and M + 2B,
      // rho = 3 turns it into 5(xP) and M + 5B, so the two parts still share one multiplier.
      out.key_parts[i] = in.key_parts_in[pi[i]] * x + out.pseudonyms[i] * rho;
      out.message_parts[i] = in.message_parts_in[pi[i]] + in.message_base * rho;
    }
  });
  return out;
}

EpochHalfLists shuffle_epoch_half(const BGNPublicKey& key, const EpochHalfStatement& in, const EpochHalfWitness& w) {
  EpochHalfLists out = shuffle_epoch_half_lists(key, in, w);
  const std::size_t n = in.size();
  if (w.matrix_randomness.size() != n || in.matrix_in.size() != n)
    throw std::invalid_argument("shuffle_epoch_half: the witness does not fit the inputs");
  const std::vector<std::size_t>& pi = w.permutation;
  out.matrix.assign(n, std::vector<CurveBipoint>(n));
  parallel_for(n, [&](std::size_t i) {
    if (in.matrix_in[pi[i]].size() != n || w.matrix_randomness[i].size() != n)
      throw std::invalid_argument("shuffle_epoch_half: a matrix row has the wrong size");
    // Rows and columns move by the same permutation: with pi = {2, 0, 1}, output cell (0, 1) comes
    // from input cell (2, 0).
    for (std::size_t k = 0; k < n; ++k)
      out.matrix[i][k] = key.rerandomize(in.matrix_in[pi[i]][pi[k]], w.matrix_randomness[i][k].to_scalar());
  });
  return out;
}

}  // namespace kavori
