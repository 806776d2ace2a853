/*
 * Collects base and scalar pairs and joins pairs with the same base, so that the final
 * multi-scalar sum has fewer terms. append concatenates the pending lists without merging. The
 * merging waits for merged, which sum calls before handing the result to sum_of_multiples.
 */
#include "detail/merged_terms.hpp"

#include <cstring>
#include <string>
#include <unordered_map>

#include "detail/multi_scalar.hpp"

namespace kavori::detail {

namespace {

std::string bytes(const void* data, std::size_t size) {
  std::string s(size, '\0');
  std::memcpy(s.data(), data, size);
  return s;
}

// Builds a map key from the raw coordinate bytes, reading x and the coordinate stored right after
// it. The points must already be affine, as projective forms of one point differ in their bytes. A
// missed match would only leave two entries, with the same sum.
std::string key(const GroupElement& e) {
  switch (e.group()) {
    case Group::g1:
      return bytes(&e.g1().m_x, 2 * sizeof(fpe_struct));
    case Group::g2:
      return bytes(&e.g2().m_x, 2 * sizeof(fp2e_struct));
    case Group::gt:
      break;
  }
  return bytes(&e.gt(), sizeof(fp12e_struct));
}

}  // namespace

void MergedTerms::append(const MergedTerms& other) {
  pending_bases.insert(pending_bases.end(), other.pending_bases.begin(), other.pending_bases.end());
  pending_scalars.insert(pending_scalars.end(), other.pending_scalars.begin(), other.pending_scalars.end());
}

void MergedTerms::merged(std::vector<GroupElement>& bases, std::vector<ScalarModN>& scalars) const {
  std::vector<GroupElement> affine = pending_bases;
  make_affine_all(affine);
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < affine.size(); ++i) {
    const GroupElement& base = affine[i];
    // An identity adds nothing to the sum, whatever its scalar.
    if (base.is_identity()) continue;
    // The stored index is the position the base is about to take in the output. Pending (P, 2),
    // (Q, 5), (P, 3) comes out as (P, 5), (Q, 5).
    const auto [at, fresh] = index.emplace(key(base), bases.size());
    if (fresh) {
      bases.push_back(base);
      scalars.push_back(pending_scalars[i]);
    } else {
      scalars[at->second] += pending_scalars[i];
    }
  }
}

GroupElement MergedTerms::sum() const {
  std::vector<GroupElement> bases;
  std::vector<ScalarModN> scalars;
  merged(bases, scalars);
  return sum_of_multiples(group, bases, scalars, MsmThreads::library);
}

}  // namespace kavori::detail
