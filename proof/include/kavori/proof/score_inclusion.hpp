// The proof that a client's score ciphertext is the one the servers hold
// for its pseudonym at the end of an epoch: a Merkle path (Merkle, "A
// digital signature based on a conventional encryption function", CRYPTO
// 1987) from the leaf of (pseudonym, ciphertext) to the root of a tree over
// all participants' leaves in the servers' order.
//
// Leaf i: the SHA-512 transcript digest (transcript.hpp) of kind
// "score-leaf" over the pseudonym, the key part and the message part. Node:
// the digest of kind "score-node" over its two children; a level with an
// odd count hands its last node up unchanged.
//
// The client checks the path against the root the entity hands it, so it
// trusts the entity for the root: the path shows that the ciphertext is the
// one in the tree of that root, not that the servers made the root.
//
// Proof string: the header of kind "score-inclusion" (encoding.hpp), the
// participant count and the leaf's index (scalar fields), then the root and
// the siblings from the leaf up, 64 bytes each.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavori/bgn/curvepoint.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

struct ScoreLeaf {
  Curvepoint pseudonym;
  Curvepoint keyPart;
  Curvepoint messagePart;
};

// The proofs of every leaf, in order (on the library's threads).
std::vector<std::string> prove_score_inclusions(std::span<const ScoreLeaf> leaves);
// Whether proof shows the leaf in the tree whose root it names. Never
// throws.
bool verify_score_inclusion(const ScoreLeaf& leaf, std::string_view proof);

}  // namespace kavori
