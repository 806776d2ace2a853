// The digest of the state an epoch ends with, and the proofs that a
// client's score ciphertext and vote row are part of it: a Merkle tree
// (Merkle, "A digital signature based on a conventional encryption
// function", CRYPTO 1987) over two leaves per participant, in the servers'
// order, and a path from a leaf to the root.
//
// Leaf 2i, participant i's score leaf: the SHA-512 transcript digest
// (transcript.hpp) of kind "score-leaf" over its pseudonym, key part and
// message part. Leaf 2i + 1, its row leaf: the digest of kind "row-leaf"
// over its pseudonym and every cell of its row, in order. Node: the digest
// of kind "state-node" over its two children; a level with an odd count
// hands its last node up unchanged. The root of no participants is the
// digest of kind "state-empty". The kinds keep a score leaf, a row leaf and
// a node apart, and a leaf names its pseudonym, which is new in every epoch,
// so a leaf of an earlier epoch is no leaf of this one.
//
// The servers bind the root of the state each second half hands on in the
// half's proof (epoch_half_proof.hpp), each verifier computing it from the
// lists it imports. A client checks a path against the root the proof
// names, which the entity hands it: the path shows that the ciphertext or
// row is the one in the tree of that root, and the client trusts the entity
// for the root being the servers'.
//
// Proof string: the header of kind "state-inclusion" (encoding.hpp), the
// leaf count and the leaf's index (scalar fields), then the root and the
// siblings from the leaf up, 64 bytes each.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

struct ScoreLeaf {
  Curvepoint pseudonym;
  Curvepoint keyPart;
  Curvepoint messagePart;
};

struct RowLeaf {
  Curvepoint pseudonym;
  std::span<const CurveBipoint> cells;
};

class FinalStateTree {
 public:
  using Digest = Transcript::Digest;

  // The tree of N = pseudonyms.size() participants: rows[i] is participant
  // i's row, keyParts[i] and messageParts[i] its score ciphertext. Leaves
  // are digested on the library's threads. std::invalid_argument unless
  // every list has N entries.
  FinalStateTree(std::span<const Curvepoint> pseudonyms, std::span<const std::vector<CurveBipoint>> rows,
                 std::span<const Curvepoint> keyParts, std::span<const Curvepoint> messageParts);

  const Digest& root() const { return top; }
  std::size_t participants() const { return levels.front().size() / 2; }
  // The proofs of participant i's score ciphertext and row;
  // std::out_of_range for i >= participants().
  std::string score_path(std::size_t i) const { return path(2 * i); }
  std::string row_path(std::size_t i) const { return path(2 * i + 1); }

 private:
  std::string path(std::size_t leaf) const;

  // Leaves first; the last level holds the root (none for no leaves).
  std::vector<std::vector<Digest>> levels;
  Digest top;
};

// Whether proof shows the leaf in the tree whose root it names, as a score
// leaf or a row leaf. Never throw.
bool verify_score_inclusion(const ScoreLeaf& leaf, std::string_view proof);
bool verify_row_inclusion(const RowLeaf& leaf, std::string_view proof);

}  // namespace kavori
