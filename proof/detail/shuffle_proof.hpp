// The pieces of Terelius and Wikstrom's proof of a shuffle that do not
// depend on what is shuffled (permutation_commitment.hpp): the challenge
// vector applied to the permutation, the product chain, and the equations
// that make the commitment one to a permutation matrix. Following the
// verifier description of Wikstrom, "How to implement a stand-alone
// verifier for the Verificatum mix-net" (2011), written additively.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/proof/linear_relation.hpp"
#include "kavori/proof/permutation_commitment.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

namespace kavori::detail {

// Where the witnesses of the permutation part sit in a relation: a, c, d,
// then b_0 ... b_{N-1} at chain, e'_0 ... e'_{N-1} at permuted.
struct PermutationWitnesses {
  std::size_t a, c, d, chain, permuted;
};

// count values uniform in [0, n).
std::vector<ScalarModN> random_scalars(std::size_t count);

// e'_i = e_{pi[i]}, times scales[i] when scales are given.
std::vector<ScalarModN> permuted(std::span<const ScalarModN> e, std::span<const std::size_t> permutation,
                                 std::span<const ScalarModN> scales = {});

// u_k = r_k H + sum_i M_ik G_i for the matrix whose row i is scales[i] (1
// when none are given) at column map[i]: commit_permutation for any map.
std::vector<Curvepoint> commit_rows(const ShuffleBases& bases, std::span<const std::size_t> map,
                                    std::span<const ScalarModN> scales, std::span<const ScalarModN> randomness);

// B_i = b_i H + e'_i B_{i-1}, B_{-1} the chain base: a commitment to
// prod_{l <= i} e'_l. N G1 multiplications by b and e' (two per link).
std::vector<Curvepoint> product_chain(const ShuffleBases& bases, std::span<const ScalarModN> permuted,
                                      std::span<const ScalarModN> chain_randomness);

// The witness values a = sum r_k e_k, c = sum r_k and d (B_{N-1} =
// d H + prod e'_i B_{-1}, d_i = b_i + e'_i d_{i-1}), in that order.
std::vector<ScalarModN> permutation_witness(std::span<const ScalarModN> commitment_randomness,
                                            std::span<const ScalarModN> e, std::span<const ScalarModN> permuted,
                                            std::span<const ScalarModN> chain_randomness);

// Adds sum_k w_k u_k = opening H + sum_i w'_i G_i, w' at `permuted`: the
// commitment to pi applied to w opened to the permuted vector (a G1
// equation).
void opening_equation(LinearRelation& relation, std::size_t opening, std::size_t permuted, const ShuffleBases& bases,
                      std::span<const Curvepoint> commitment, std::span<const ScalarModN> w);

// Adds the equations of the permutation part, in this order:
//   sum e_k u_k = a H + sum e'_i G_i,
//   B_i = b_i H + e'_i B_{i-1} for i = 0 ... N-1,
//   sum u_k - sum G_i = c H,
//   B_{N-1} - (prod e_k) B_{-1} = d H.
// N + 3 equations in G1.
void permutation_equations(LinearRelation& relation, const PermutationWitnesses& at, const ShuffleBases& bases,
                           std::span<const Curvepoint> commitment, std::span<const ScalarModN> e,
                           std::span<const Curvepoint> chain);

// sum_i scalars[i] points[i] by one multi-scalar multiplication.
Curvepoint sum_of_multiples(std::span<const Curvepoint> points, std::span<const ScalarModN> scalars);
TwistBipoint sum_of_multiples(std::span<const TwistBipoint> points, std::span<const ScalarModN> scalars);
CurveBipoint sum_of_multiples(std::span<const CurveBipoint> points, std::span<const ScalarModN> scalars);
twistpoint_fp2_struct sum_of_multiples(std::span<const twistpoint_fp2_struct> points,
                                       std::span<const ScalarModN> scalars);

}  // namespace kavori::detail
