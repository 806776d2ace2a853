// Pedersen commitments to a permutation matrix, the first message of
// Terelius and Wikstrom's proof of a shuffle (Terelius, Wikstrom, "Proofs of
// restricted shuffles", AFRICACRYPT 2010; Wikstrom, "A commitment-consistent
// proof of a shuffle", ACISP 2009).
//
// A permutation pi of {0, ..., N-1} says that output i is input pi[i]. Its
// matrix M has M[i][k] = 1 exactly when pi[i] = k, and column k is committed
// over independent generators G_0 ... G_{N-1} of G1 and a randomness base H
// (no one knows a discrete logarithm between any two of them):
//   u_k = r_k H + G_{pi^-1(k)}.
// For any vector e, sum_k e_k u_k = (sum_k r_k e_k) H + sum_i e_{pi[i]} G_i
// is a commitment to the permuted vector e' (e'_i = e_{pi[i]}): one
// commitment proves every list a server moves by pi, whatever its kind.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <span>
#include <vector>

#include "kavori/bgn/curvepoint.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

namespace kavori {

// The bases of the proofs of a shuffle of N elements: hash_to_g1 with the tag
// "kavori/v1/shuffle", index 0 the randomness base H, 1 the start of the
// product chain, 2 the base of commitments to re-randomisers, 3 + i the
// matrix generator G_i. The bases for N are those for N + 1 but the last.
struct ShuffleBases {
  Curvepoint randomness;
  Curvepoint chain;
  Curvepoint blinding;
  std::vector<Curvepoint> matrix;

  // Computed on the library's threads (the same points for every count).
  static ShuffleBases make(std::size_t size);
};

// Whether every index 0 ... size - 1 appears exactly once.
bool is_permutation(std::span<const std::size_t> permutation);

// u_k = r_k H + G_{pi^-1(k)} for k = 0 ... N - 1, with N = permutation.size()
// = randomness.size() <= bases.matrix.size(). std::invalid_argument unless
// permutation is one and the sizes fit.
std::vector<Curvepoint> commit_permutation(const ShuffleBases& bases, std::span<const std::size_t> permutation,
                                           std::span<const ScalarModN> randomness);

}  // namespace kavori
