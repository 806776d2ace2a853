// MergedTerms: terms s_i B_i of one group whose equal bases are added up
// into one term, so that a base many equations share (a generator, say) is
// paid for once in their sum. Bases are compared by their affine (or, in
// GT, fully reduced) coordinates, whose stored words are unique.
#pragma once

#include <vector>

#include "kavori/proof/group_element.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

namespace kavori::detail {

class MergedTerms {
 public:
  explicit MergedTerms(Group group) : group(group) {}
  void add(const GroupElement& base, const ScalarModN& scalar) {
    pending_bases.push_back(base);
    pending_scalars.push_back(scalar);
  }
  void append(const MergedTerms& other);
  // The terms with equal bases merged, identities left out, in the order of
  // their first occurrence.
  void merged(std::vector<GroupElement>& bases, std::vector<ScalarModN>& scalars) const;
  // Their sum, on the library's threads.
  GroupElement sum() const;

 private:
  Group group;
  std::vector<GroupElement> pending_bases;
  std::vector<ScalarModN> pending_scalars;
};

}  // namespace kavori::detail
