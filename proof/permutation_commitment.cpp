/*
 * Prepares the generators for permutation commitments and checks the input before committing. make
 * derives the bases, is_permutation validates the index list, and commit_permutation passes
 * accepted input to detail::commit_rows.
 */
#include "kavori/proof/permutation_commitment.hpp"

#include <stdexcept>

#include "detail/shuffle_proof.hpp"
#include "kavori/proof/generators.hpp"

namespace kavori {

ShuffleBases ShuffleBases::make(std::size_t size) {
  // The first three generators fill the leading fields and the rest form the matrix. Size 4 asks
  // for 7 generators and leaves all[3] to all[6] for the matrix.
  const std::vector<Curvepoint> all = independent_generators("kavori/v1/shuffle", size + 3);
  return {all[0], all[1], all[2], std::vector<Curvepoint>(all.begin() + 3, all.end())};
}

bool is_permutation(std::span<const std::size_t> permutation) {
  std::vector<bool> seen(permutation.size(), false);
  for (std::size_t k : permutation) {
    // With as many entries as values, being in range and free of repeats means that every index
    // occurs once. {1, 1, 0} fails at the second 1, and an empty list passes.
    if (k >= permutation.size() || seen[k]) return false;
    seen[k] = true;
  }
  return true;
}

std::vector<Curvepoint> commit_permutation(const ShuffleBases& bases, std::span<const std::size_t> permutation,
                                           std::span<const ScalarModN> randomness) {
  if (!is_permutation(permutation)) throw std::invalid_argument("commit_permutation: not a permutation");
  if (randomness.size() != permutation.size() || permutation.size() > bases.matrix.size())
    throw std::invalid_argument("commit_permutation: sizes do not fit");
  return detail::commit_rows(bases, permutation, {}, randomness);
}

}  // namespace kavori
