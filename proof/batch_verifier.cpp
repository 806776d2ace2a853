/*
 * Checks many sigma proofs together with one combined equation per group. The add calls only store
 * items; verify recomputes each item's challenges from its transcript, lists its equations as
 * terms, and draws one random weight per equation from a batch transcript that has absorbed the
 * challenges and responses. The weighted equations are then summed in G1, G2 and GT, and the batch
 * passes when all three sums are the identity. The answer is for the batch as a whole and does not
 * tell which proof failed.
 */
#include "kavori/proof/batch_verifier.hpp"

#include <exception>

#include "detail/g1_fold.hpp"
#include "detail/g1_multi_scalar.hpp"
#include "detail/merged_terms.hpp"
#include "detail/sigma_equations.hpp"
#include "kavori/bgn/threads.hpp"

namespace kavori {

namespace {

// One proof's verification equations as terms, with what binds it into the
// batch transcript.
struct Checked {
  // Stays false when a worker returns early, which makes refusal the default.
  bool fits = false;
  // Per equation: its group, its commitment and the other terms (equation
  // k holds when they sum to the commitment).
  std::vector<Group> groups;
  std::vector<GroupElement> commitments;
  std::vector<std::vector<GroupElement>> bases;
  std::vector<std::vector<ScalarModN>> scalars;
  // The challenges, then the responses.
  std::vector<ScalarModN> binding;
};

// Appends rather than assigns, so the branches of an OR proof gather in one Checked. It indexes
// the commitments by equation, so the proof's fit must be settled before the call.
void add_equations(const LinearRelation& relation, const LinearProof& proof, const ScalarModN& c, Checked& out) {
  for (std::size_t k = 0; k < relation.equations().size(); ++k) {
    out.groups.push_back(relation.equations()[k].image.group());
    out.commitments.push_back(proof.commitments[k]);
    out.bases.emplace_back();
    out.scalars.emplace_back();
    detail::equation_terms(relation, proof.responses, k, c, out.bases.back(), out.scalars.back());
  }
  out.binding.insert(out.binding.end(), proof.responses.begin(), proof.responses.end());
}

}  // namespace

void BatchVerifier::add(LinearRelation relation, LinearProof proof, Transcript transcript) {
  items.push_back({{std::move(relation)}, {std::move(proof)}, {}, false, std::move(transcript)});
}

void BatchVerifier::add(std::vector<LinearRelation> branches, OrProof proof, Transcript transcript) {
  // Must be computed before the next line moves branches and the proof's parts away.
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
    // Each call writes only checked[i], so the workers need no lock; a return ends just that item.
    parallel_for(items.size(), [&](std::size_t i) {
      const Item& item = items[i];
      Checked& out = checked[i];
      // Drawing a challenge changes the transcript, so a copy is used and the stored item stays as
      // it was added.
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
        // The last challenge is what the stored ones leave of c: with c = 10 and stored 4 and 3,
        // it is 3.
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
      // The length goes in first, so bindings of 2 and 3 scalars are absorbed differently from
      // bindings of 3 and 2. This loop is serial and in item order, which makes the weights
      // independent of thread scheduling.
      batch.append_u64("proof", c.binding.size());
      for (const ScalarModN& s : c.binding) batch.append("binding", s);
      equations += c.groups.size();
    }
    std::vector<ScalarModN> weights = batch.weights("weights", equations);
    // Gives the weights the split form that add_short relies on for its cheaper sum.
    for (ScalarModN& w : weights) w = detail::split_weight(w);

    // G1 through the fold shared with the vote rows (the commitments' terms
    // short), G2 and GT merged by base.
    detail::G1Fold g1;
    detail::MergedTerms others[2] = {detail::MergedTerms(Group::g2), detail::MergedTerms(Group::gt)};
    // Runs on across items without a reset: items with 2 and 3 equations use weights 0 to 1 and 2
    // to 4.
    std::size_t e = 0;
    for (const Checked& c : checked)
      for (std::size_t k = 0; k < c.groups.size(); ++k, ++e) {
        // An equation sum = T enters as w times the sum and -w times T, which cancel when it
        // holds.
        const ScalarModN& w = weights[e];
        if (c.groups[k] == Group::g1) {
          for (std::size_t t = 0; t < c.bases[k].size(); ++t) g1.add_common(c.bases[k][t], w * c.scalars[k][t]);
          g1.add_short(c.commitments[k].g1(), -w);
          continue;
        }
        detail::MergedTerms& group = others[c.groups[k] == Group::g2 ? 0 : 1];
        for (std::size_t t = 0; t < c.bases[k].size(); ++t) group.add(c.bases[k][t], w * c.scalars[k][t]);
        group.add(c.commitments[k], -w);
      }
    return g1.vanishes() && others[0].sum().is_identity() && others[1].sum().is_identity();
  } catch (const std::exception&) {
    // An exception in any step refuses the whole batch.
    return false;
  }
}

}  // namespace kavori
