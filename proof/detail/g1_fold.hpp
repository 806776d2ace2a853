// G1Fold: the G1 side of a batch verification, a random linear combination
// of equations sum_k s_k P_k = 0 folded into one sum of multiples (Bellare,
// Garay, Rabin, EUROCRYPT 1998). Three kinds of term:
//   - a term of its own, whose scalar is a full product (a weight times a
//     challenge or a response);
//   - a short term, whose scalar is a weight a + b lambda of split_weight
//     (or its negation), the commitments' terms: the kit's GLV split gives
//     back two 64-bit halves, so these are kept in a sum of their own, whose
//     buckets take half the windows;
//   - a common base, a generator that many equations share: equal bases are
//     merged into one term whose scalar is the sum of theirs
//     (detail/merged_terms.hpp), so a batch pays for it once.
// The batch verifier (batch_verifier.hpp) and the vote-row verifier
// (vote_row_proof.hpp) fold through it. The sums run on the library's
// threads; they are exact points, so the answer is the same for any thread
// count.
#pragma once

#include <vector>

#include "detail/g1_multi_scalar.hpp"
#include "detail/merged_terms.hpp"
#include "kavori/proof/group_element.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

namespace kavori::detail {

class G1Fold {
 public:
  void add(const curvepoint_fp_struct& point, const ScalarModN& scalar) {
    points.push_back(point);
    scalars.push_back(words_of(scalar));
  }
  void add_short(const curvepoint_fp_struct& point, const ScalarModN& weight) {
    short_points.push_back(point);
    short_scalars.push_back(words_of(weight));
  }
  // Merged with every equal common base (detail/merged_terms.hpp).
  void add_common(const GroupElement& base, const ScalarModN& scalar) { common.add(base, scalar); }
  void add_common(const curvepoint_fp_struct& point, const ScalarModN& scalar) { common.add(GroupElement(point), scalar); }
  // Every term of other (its common bases merged with these).
  void append(const G1Fold& other);
  // Whether the sum of all terms is the point at infinity.
  bool vanishes() const;

 private:
  std::vector<curvepoint_fp_struct> points, short_points;
  std::vector<ScalarWords> scalars, short_scalars;
  MergedTerms common{Group::g1};
};

}  // namespace kavori::detail
