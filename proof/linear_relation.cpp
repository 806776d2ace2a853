/*
 * Holds a system of linear equations between group elements, where an image equals a sum of
 * witness multiples of bases and the rows share one list of witnesses. The equation overloads add
 * rows, splitting multi-component values into plain ones. evaluate computes the right-hand sides
 * for given witnesses, holds compares them with the images, and absorb feeds the system to a
 * transcript. Row and term order is part of what is absorbed, so prover and verifier must build a
 * relation in the same order.
 */
#include "kavori/proof/linear_relation.hpp"

#include <stdexcept>

#include "detail/multi_scalar.hpp"

namespace kavori {

namespace {

template <class Value, class Component>
LinearRelation& componentwise(LinearRelation& relation, const Value& image,
                              const std::vector<std::pair<std::size_t, Value>>& terms, std::size_t components,
                              Component component) {
  // Turns one equation over multi-component values into one row per component, with the same
  // witness indices in each. A Quadripoint equation with two terms becomes four rows of two terms,
  // so a single set of witnesses has to satisfy all four.
  for (std::size_t i = 0; i < components; ++i) {
    std::vector<LinearTerm> row;
    row.reserve(terms.size());
    for (const auto& [witness, base] : terms) row.push_back({witness, component(base, i)});
    relation.equation(component(image, i), std::move(row));
  }
  return relation;
}

}  // namespace

LinearRelation& LinearRelation::equation(const GroupElement& image, std::vector<LinearTerm> terms) {
  // All terms are checked before the row is stored, so a rejected row leaves the relation
  // unchanged. With 3 witnesses the valid indices are 0 to 2. evaluate relies on this when it
  // indexes w unchecked.
  for (const LinearTerm& term : terms) {
    if (term.base.group() != image.group())
      throw std::invalid_argument("LinearRelation: a base lies in another group than its image");
    if (term.witness >= witnesses) throw std::invalid_argument("LinearRelation: witness index out of range");
  }
  rows.push_back({image, std::move(terms)});
  return *this;
}

LinearRelation& LinearRelation::equation(const CurveBipoint& image,
                                         const std::vector<std::pair<std::size_t, CurveBipoint>>& terms) {
  return componentwise(*this, image, terms, 2, [](const CurveBipoint& c, std::size_t i) { return GroupElement(c[i][0]); });
}

LinearRelation& LinearRelation::equation(const TwistBipoint& image,
                                         const std::vector<std::pair<std::size_t, TwistBipoint>>& terms) {
  return componentwise(*this, image, terms, 2, [](const TwistBipoint& c, std::size_t i) { return GroupElement(c[i][0]); });
}

LinearRelation& LinearRelation::equation(const Quadripoint& image,
                                         const std::vector<std::pair<std::size_t, Quadripoint>>& terms) {
  return componentwise(*this, image, terms, 4, [](const Quadripoint& q, std::size_t i) { return GroupElement(q[i][0]); });
}

std::vector<GroupElement> LinearRelation::evaluate(std::span<const ScalarModN> w) const {
  if (w.size() != witnesses) throw std::invalid_argument("LinearRelation: wrong number of witnesses");
  std::vector<GroupElement> values;
  values.reserve(rows.size());
  std::vector<GroupElement> bases;
  std::vector<ScalarModN> scalars;
  for (const Equation& row : rows) {
    bases.clear();
    scalars.clear();
    for (const LinearTerm& term : row.terms) {
      bases.push_back(term.base);
      scalars.push_back(w[term.witness]);
    }
    // The group comes from the image because a row may have no terms from which to infer it.
    values.push_back(detail::sum_of_multiples(row.image.group(), bases, scalars));
  }
  return values;
}

bool LinearRelation::holds(std::span<const ScalarModN> w) const {
  const std::vector<GroupElement> values = evaluate(w);
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (values[k] != rows[k].image) return false;
  return true;
}

void LinearRelation::absorb(Transcript& t) const {
  // Counts, group tags and witness indices go in while the elements are collected, and the
  // elements follow in one append. Two rows of one term each give image 1, base 1, image 2, base
  // 2. The counts tell which element is an image and which a base.
  t.append_u64("witnesses", witnesses).append_u64("equations", rows.size());
  std::vector<GroupElement> elements;
  for (const Equation& row : rows) {
    t.append_u64("group", static_cast<std::uint64_t>(row.image.group())).append_u64("terms", row.terms.size());
    elements.push_back(row.image);
    for (const LinearTerm& term : row.terms) {
      t.append_u64("witness", term.witness);
      elements.push_back(term.base);
    }
  }
  t.append("element", elements);
}

}  // namespace kavori
