// BatchVerifier: many sigma proofs (sigma.hpp) checked at once by a random
// linear combination (Bellare, Garay, Rabin, "Fast batch verification for
// modular exponentiation and digital signatures", EUROCRYPT 1998, the small
// exponents test). Every verification equation of every proof,
// sum_j z_j B_kj - c Y_k - T_k = 0, is multiplied by its own 128-bit weight
// and all are added up: one sum of multiples per group, in which terms with
// a common base (a generator shared by all proofs, say) collapse to one
// (G1's through the fold the vote-row verifier shares, detail/g1_fold.hpp).
//
// The weights are drawn from a transcript ("kavori/v1/batch") of every
// proof's challenge (which binds its statement, context and commitments),
// branch challenges and responses, so they are fixed only once every proof
// is; each is a + b lambda for 64-bit a, b (detail/g1_multi_scalar.hpp:
// 2^128 distinct values, and a commitment's term costs half in G1). If one
// equation fails, the sum vanishes for at most one value of its weight
// given the others: a batch with a false proof passes with probability
// about 2^-128.
//
// add only stores; verify does the work, the proofs' challenges on the
// library's threads (kavori/bgn/threads.hpp), with the same answer for every
// thread count. Never throws; a proof whose shape does not fit its
// statement makes the batch fail.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <vector>

#include "kavori/proof/linear_relation.hpp"
#include "kavori/proof/sigma.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

class BatchVerifier {
 public:
  // A proof as prove (or prove_or) made it, with its statement and the
  // caller's transcript before the statement (as for verify).
  void add(LinearRelation relation, LinearProof proof, Transcript transcript);
  void add(std::vector<LinearRelation> branches, OrProof proof, Transcript transcript);

  std::size_t size() const { return items.size(); }
  // Whether every proof added verifies (up to the 2^-128 above); true for
  // none.
  bool verify() const;

 private:
  struct Item {
    std::vector<LinearRelation> relations;
    std::vector<LinearProof> proofs;
    // The branch challenges of an OR proof; empty for a single relation.
    std::vector<ScalarModN> challenges;
    bool is_or;
    Transcript transcript;
  };
  std::vector<Item> items;
};

}  // namespace kavori
