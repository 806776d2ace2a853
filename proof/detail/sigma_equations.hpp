// The pieces the sigma proofs and the batch verifier share: the challenges,
// and each verification equation as a list of terms that sum to the
// identity exactly when it holds.
#pragma once

#include <span>
#include <vector>

#include "kavori/proof/linear_relation.hpp"
#include "kavori/proof/sigma.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori::detail {

// Absorbs the statement and the commitments into t and draws the challenge.
ScalarModN linear_challenge(const LinearRelation& relation, std::span<const GroupElement> commitments, Transcript& t);
// Likewise for all branches of an OR proof: their number, each statement,
// then each branch's commitments.
ScalarModN or_challenge(std::span<const LinearRelation> relations, std::span<const LinearProof> branches, Transcript& t);
// The challenge of every branch: the proof's K - 1, then c minus their sum.
std::vector<ScalarModN> branch_challenges(const OrProof& proof, const ScalarModN& c);

// sum_j z_j B_kj - c Y_k, the terms of equation k for the responses z and
// the challenge c (equal to the commitment T_k exactly when the equation
// holds), appended to bases and scalars.
void equation_terms(const LinearRelation& relation, std::span<const ScalarModN> responses, std::size_t k,
                    const ScalarModN& c, std::vector<GroupElement>& bases, std::vector<ScalarModN>& scalars);

}  // namespace kavori::detail
