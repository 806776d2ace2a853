// Sigma protocols for linear relations, made non-interactive by the strong
// Fiat-Shamir transform (transcript.hpp).
//
// Proof of a LinearRelation Y_k = sum_j w_j B_kj: the prover draws nonces
// r_j, commits T_k = sum_j r_j B_kj, takes the challenge c from the
// transcript (the caller's domain label and context, then the whole
// statement, then the commitments) and answers z_j = r_j + c w_j mod n. The
// verifier recomputes c and checks sum_j z_j B_kj = T_k + c Y_k for every k.
// Special soundness: two answers to different challenges for the same
// commitments give the witness, so a prover without one convinces with
// probability about 1/n per challenge. Honest-verifier zero-knowledge: for a
// given c, (T, z) with uniform z and T = sum z B - c Y is distributed as a
// real proof.
//
// OR-composition over K branches (Cramer, Damgard, Schoenmakers, "Proofs of
// partial knowledge and simplified design of witness indistinguishable
// protocols", CRYPTO 1994): the prover knows a witness for one branch,
// simulates the other K - 1 with challenges of its choice, and answers the
// known branch with the challenge c - (sum of the others), so the branch
// challenges sum to the transcript's c. Which branch was known stays
// hidden.
//
// Proofs carry their commitments (not only the challenge), so that many of
// them can be verified at once by a random linear combination
// (batch_verifier.hpp).
//
// Verifiers take untrusted proofs: they return false, never throw and never
// crash, for any proof whose shape does not fit the statement and for any
// proof that does not verify.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <span>
#include <vector>

#include "kavori/proof/encoding.hpp"
#include "kavori/proof/linear_relation.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

struct LinearProof {
  // T_k, one per equation, in its equation's group.
  std::vector<GroupElement> commitments;
  // z_j, one per witness.
  std::vector<ScalarModN> responses;

  // The commitments, then the responses, in canonical form.
  void write(ProofWriter& out) const;
  // Reads a proof of the relation's shape; false (and the reader failed) on
  // any fault.
  bool read(ProofReader& in, const LinearRelation& relation);
  // Whether the proof has the relation's shape: one commitment per equation
  // in its group, one response per witness.
  bool fits(const LinearRelation& relation) const;
};

// Proves the relation for `witness` under the caller's transcript (which
// holds the domain label and context). std::invalid_argument unless witness
// has relation.witness_count() values. A witness that does not satisfy the
// relation gives a proof that does not verify.
LinearProof prove(const LinearRelation& relation, std::span<const ScalarModN> witness, Transcript transcript);
// Whether proof proves relation under the same transcript.
bool verify(const LinearRelation& relation, const LinearProof& proof, Transcript transcript);
// Reads a proof of the relation from `in` (as LinearProof::read) and
// verifies it, with the same answer as read and verify but cheaper: the
// commitments are not decoded; their bytes enter the challenge as they are,
// and each sum_j z_j B_kj - c Y_k is compared with them in canonical form,
// which holds only for the one valid encoding of that element. Saves a
// square root per G1 or G2 commitment and a membership test per GT one.
// The reader is left after the proof (the caller checks finish()); false,
// with the reader failed or not, on any fault.
bool read_and_verify(ProofReader& in, const LinearRelation& relation, Transcript transcript);

struct OrProof {
  // One proof per branch: the commitments and responses of a real or a
  // simulated run.
  std::vector<LinearProof> branches;
  // The challenges of branches 0 ... K-2; the last branch's is the
  // transcript's challenge minus their sum.
  std::vector<ScalarModN> challenges;

  // Each branch's commitments and responses, then the K - 1 challenges.
  void write(ProofWriter& out) const;
  bool read(ProofReader& in, std::span<const LinearRelation> relations);
  bool fits(std::span<const LinearRelation> relations) const;
};

// Proves that one of the branch relations holds, knowing `witness` for
// branch `known`. std::invalid_argument if there is no branch, known is not
// below their number, or witness has the wrong size for that branch.
OrProof prove_or(std::span<const LinearRelation> branches, std::size_t known, std::span<const ScalarModN> witness,
                 Transcript transcript);
bool verify_or(std::span<const LinearRelation> branches, const OrProof& proof, Transcript transcript);

}  // namespace kavori
