/*
 * Builds a hash tree over the final state and checks paths from single leaves to its root. Each
 * participant has two neighbouring leaves, a score leaf at 2i and a row leaf at 2i + 1. A path
 * holds the leaf count, the leaf index, the root and then the siblings from the bottom up.
 * FinalStateTree::path and path_holds must agree on that layout and on how an odd level is halved.
 */
#include "kavori/proof/state_inclusion.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "kavori/bgn/threads.hpp"
#include "kavori/proof/encoding.hpp"
#include "kavori/proof/epoch_field.hpp"

namespace kavori {

namespace {

constexpr std::string_view kind = "state-inclusion";
using Digest = Transcript::Digest;

// Score leaves, row leaves and inner nodes use different transcript kinds, so a digest of one sort
// does not pass for another.
Digest leaf_digest(const ScoreLeaf& leaf) {
  Transcript t("score-leaf");
  t.append("pseudonym", leaf.pseudonym).append("key part", leaf.keyPart).append("message part", leaf.messagePart);
  return t.digest();
}

Digest leaf_digest(const RowLeaf& leaf) {
  std::vector<GroupElement> cells;
  cells.reserve(2 * leaf.cells.size());
  for (const CurveBipoint& c : leaf.cells) {
    cells.emplace_back(c[0][0]);
    cells.emplace_back(c[1][0]);
  }
  Transcript t("row-leaf");
  t.append("pseudonym", leaf.pseudonym).append_u64("cells", leaf.cells.size()).append("cell", cells);
  return t.digest();
}

Digest node_digest(const Digest& left, const Digest& right) {
  Transcript t("state-node");
  t.append_bytes("left", left).append_bytes("right", right);
  return t.digest();
}

// The siblings on the way up from leaf `index` of `count` leaves: one per
// level whose node at that position has one.
std::size_t path_length(std::size_t count, std::size_t index) {
  std::size_t length = 0;
  for (; count > 1; count = (count + 1) / 2, index /= 2)
    if ((index ^ 1) < count) ++length;
  return length;
}

std::optional<Digest> digest_at(std::string_view bytes) {
  if (bytes.size() != Transcript::digest_size) return std::nullopt;
  Digest d;
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(d.data()));
  return d;
}

// Whether proof leads from the leaf's digest to the root it names.
bool path_holds(const Digest& leaf, std::string_view proof) {
  ProofReader in(proof, kind);
  ScalarModN countField, indexField;
  if (!in.get(countField) || !in.get(indexField)) return false;
  const auto count = epoch_from_field(countField), index = epoch_from_field(indexField);
  if (!count || !index || *index >= *count) return false;
  // The digests are raw bytes behind the part ProofReader decodes, so their offset is computed
  // from an empty writer's size plus the two scalars.
  const std::size_t header = ProofWriter(kind).bytes().size() + 2 * ScalarModN::byte_size;
  const std::size_t siblings = path_length(*count, *index);
  // Exact length is required before any digest is cut out. This rejects missing and extra bytes,
  // and it is why the siblings below can be dereferenced untested.
  if (proof.size() != header + (1 + siblings) * Transcript::digest_size) return false;
  const auto root = digest_at(proof.substr(header, Transcript::digest_size));
  Digest node = leaf;
  std::size_t at = *index, width = *count, next = header + Transcript::digest_size;
  for (; width > 1; width = (width + 1) / 2, at /= 2) {
    if ((at ^ 1) >= width) continue;
    const auto sibling = digest_at(proof.substr(next, Transcript::digest_size));
    next += Transcript::digest_size;
    // An odd position is a right child, so its sibling goes on the left; swapping the two would
    // change the digest.
    node = (at & 1) ? node_digest(*sibling, node) : node_digest(node, *sibling);
  }
  return root && node == *root;
}

}  // namespace

FinalStateTree::FinalStateTree(std::span<const Curvepoint> pseudonyms, std::span<const std::vector<CurveBipoint>> rows,
                               std::span<const Curvepoint> keyParts, std::span<const Curvepoint> messageParts) {
  const std::size_t n = pseudonyms.size();
  if (rows.size() != n || keyParts.size() != n || messageParts.size() != n)
    throw std::invalid_argument("FinalStateTree: lists of different lengths");
  std::vector<Digest> leaves(2 * n);
  parallel_for(2 * n, [&](std::size_t k) {
    const std::size_t i = k / 2;
    leaves[k] = k % 2 == 0 ? leaf_digest(ScoreLeaf{pseudonyms[i], keyParts[i], messageParts[i]})
                           : leaf_digest(RowLeaf{pseudonyms[i], rows[i]});
  });
  levels.push_back(std::move(leaves));
  while (levels.back().size() > 1) {
    // The reference points into levels, so the new level must be finished before push_back, which
    // may move the vectors.
    const std::vector<Digest>& below = levels.back();
    std::vector<Digest> up((below.size() + 1) / 2);
    // A last node without a partner moves up unchanged, not hashed with itself; path leaves out a
    // sibling at that level.
    for (std::size_t i = 0; i < up.size(); ++i)
      up[i] = 2 * i + 1 < below.size() ? node_digest(below[2 * i], below[2 * i + 1]) : below[2 * i];
    levels.push_back(std::move(up));
  }
  // With no participants the only level is empty, so the root is a fixed digest of its own kind.
  top = n == 0 ? Transcript("state-empty").digest() : levels.back()[0];
}

// The argument is a leaf index, not a participant: participant 3 has its score at 6 and its row at
// 7.
std::string FinalStateTree::path(std::size_t leaf) const {
  if (leaf >= levels.front().size()) throw std::out_of_range("FinalStateTree: no such participant");
  ProofWriter out(kind);
  out.put(epoch_field(levels.front().size())).put(epoch_field(leaf));
  std::string proof = out.bytes();
  proof.append(reinterpret_cast<const char*>(top.data()), top.size());
  std::size_t index = leaf;
  for (std::size_t l = 0; l + 1 < levels.size(); ++l, index /= 2)
    if ((index ^ 1) < levels[l].size())
      proof.append(reinterpret_cast<const char*>(levels[l][index ^ 1].data()), Transcript::digest_size);
  return proof;
}

// True means the leaf leads to the root written in the proof. Comparing that root with the
// expected one is left to the caller.
bool verify_score_inclusion(const ScoreLeaf& leaf, std::string_view proof) {
  try {
    return path_holds(leaf_digest(leaf), proof);
  } catch (const std::exception&) {
    return false;
  }
}

bool verify_row_inclusion(const RowLeaf& leaf, std::string_view proof) {
  try {
    return path_holds(leaf_digest(leaf), proof);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kavori
