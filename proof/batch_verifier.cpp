#include "kavori/proof/batch_verifier.hpp"

#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>

#include "detail/multi_scalar.hpp"
#include "detail/sigma_equations.hpp"
#include "kavori/bgn/threads.hpp"

namespace kavori {

namespace {

// One proof's verification equations as terms, with what binds it into the
// batch transcript.
struct Checked {
  bool fits = false;
  // Per equation: its group and terms (sum to the identity when it holds).
  std::vector<Group> groups;
  std::vector<std::vector<GroupElement>> bases;
  std::vector<std::vector<ScalarModN>> scalars;
  // The challenges, then the responses.
  std::vector<ScalarModN> binding;
};

void add_equations(const LinearRelation& relation, const LinearProof& proof, const ScalarModN& c, Checked& out) {
  for (std::size_t k = 0; k < relation.equations().size(); ++k) {
    out.groups.push_back(relation.equations()[k].image.group());
    out.bases.emplace_back();
    out.scalars.emplace_back();
    detail::equation_terms(relation, proof.responses, k, c, out.bases.back(), out.scalars.back());
    out.bases.back().push_back(proof.commitments[k]);
    out.scalars.back().push_back(-ScalarModN(1));
  }
  out.binding.insert(out.binding.end(), proof.responses.begin(), proof.responses.end());
}

// Terms of one group, merged by base: equal bases are added up into one
// term. Elements are compared by their affine (or, in GT, fully reduced)
// coordinates, whose stored words are unique.
class MergedTerms {
 public:
  explicit MergedTerms(Group group) : group(group) {}
  void add(const GroupElement& base, const ScalarModN& scalar) {
    pending_bases.push_back(base);
    pending_scalars.push_back(scalar);
  }
  GroupElement sum() {
    make_affine_all(pending_bases);
    std::unordered_map<std::string, std::size_t> index;
    std::vector<GroupElement> bases;
    std::vector<ScalarModN> scalars;
    for (std::size_t i = 0; i < pending_bases.size(); ++i) {
      const GroupElement& base = pending_bases[i];
      if (base.is_identity()) continue;
      const auto [at, fresh] = index.emplace(key(base), bases.size());
      if (fresh) {
        bases.push_back(base);
        scalars.push_back(pending_scalars[i]);
      } else {
        scalars[at->second] += pending_scalars[i];
      }
    }
    return detail::sum_of_multiples(group, bases, scalars, MsmThreads::library);
  }

 private:
  static std::string key(const GroupElement& e) {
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
  static std::string bytes(const void* data, std::size_t size) {
    std::string s(size, '\0');
    std::memcpy(s.data(), data, size);
    return s;
  }

  Group group;
  std::vector<GroupElement> pending_bases;
  std::vector<ScalarModN> pending_scalars;
};

}  // namespace

void BatchVerifier::add(LinearRelation relation, LinearProof proof, Transcript transcript) {
  items.push_back({{std::move(relation)}, {std::move(proof)}, {}, false, std::move(transcript)});
}

void BatchVerifier::add(std::vector<LinearRelation> branches, OrProof proof, Transcript transcript) {
  const bool fits = proof.fits(branches);
  Item item{std::move(branches), std::move(proof.branches), std::move(proof.challenges), true, std::move(transcript)};
  // A proof that does not fit is kept as an OR proof without branches,
  // which verify refuses.
  if (!fits) item.relations.clear();
  items.push_back(std::move(item));
}

bool BatchVerifier::verify() const {
  try {
    std::vector<Checked> checked(items.size());
    parallel_for(items.size(), [&](std::size_t i) {
      const Item& item = items[i];
      Checked& out = checked[i];
      Transcript t = item.transcript;
      if (!item.is_or) {
        if (!item.proofs[0].fits(item.relations[0])) return;
        const ScalarModN c = detail::linear_challenge(item.relations[0], item.proofs[0].commitments, t);
        out.binding.push_back(c);
        add_equations(item.relations[0], item.proofs[0], c, out);
      } else {
        if (item.relations.empty()) return;
        OrProof proof{item.proofs, item.challenges};
        const ScalarModN c = detail::or_challenge(item.relations, item.proofs, t);
        const std::vector<ScalarModN> challenges = detail::branch_challenges(proof, c);
        out.binding = challenges;
        for (std::size_t b = 0; b < item.relations.size(); ++b)
          add_equations(item.relations[b], item.proofs[b], challenges[b], out);
      }
      out.fits = true;
    });

    Transcript batch("batch");
    std::size_t equations = 0;
    for (const Checked& c : checked) {
      if (!c.fits) return false;
      batch.append_u64("proof", c.binding.size());
      for (const ScalarModN& s : c.binding) batch.append("binding", s);
      equations += c.groups.size();
    }
    const std::vector<ScalarModN> weights = batch.weights("weights", equations);

    MergedTerms terms[3] = {MergedTerms(Group::g1), MergedTerms(Group::g2), MergedTerms(Group::gt)};
    std::size_t e = 0;
    for (const Checked& c : checked)
      for (std::size_t k = 0; k < c.groups.size(); ++k, ++e) {
        MergedTerms& group = terms[static_cast<int>(c.groups[k]) - 1];
        for (std::size_t t = 0; t < c.bases[k].size(); ++t) group.add(c.bases[k][t], weights[e] * c.scalars[k][t]);
      }
    for (MergedTerms& group : terms)
      if (!group.sum().is_identity()) return false;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kavori
