// LinearRelation: a statement "I know witnesses w_0 ... w_{m-1} with
// Y_k = sum_j w_j B_kj for every equation k", each equation over one of G1,
// G2 or GT (equations of one statement may use different groups and share
// witnesses). Schnorr's proof, Chaum-Pedersen's, proofs of correct
// encryption and decryption are such relations (relations.hpp); sigma.hpp
// proves and verifies them (Maurer, "Unifying zero-knowledge proofs of
// knowledge", AFRICACRYPT 2009).
//
// BGN ciphertexts enter as their components: a CurveBipoint or TwistBipoint
// equation is two equations, a Quadripoint equation four, with the same
// witnesses in each.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/proof/group_element.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

// One term w_witness * base of an equation.
struct LinearTerm {
  std::size_t witness;
  GroupElement base;
};

class LinearRelation {
 public:
  struct Equation {
    GroupElement image;
    std::vector<LinearTerm> terms;
  };

  explicit LinearRelation(std::size_t witness_count) : witnesses(witness_count) {}

  // Adds image = sum of the terms. Throws std::invalid_argument when a base
  // lies in another group than the image or a witness index is not below
  // witness_count(). An equation without terms states that image is the
  // identity.
  LinearRelation& equation(const GroupElement& image, std::vector<LinearTerm> terms);
  // Componentwise: two equations for a bipoint, four for a quadripoint.
  LinearRelation& equation(const CurveBipoint& image, const std::vector<std::pair<std::size_t, CurveBipoint>>& terms);
  LinearRelation& equation(const TwistBipoint& image, const std::vector<std::pair<std::size_t, TwistBipoint>>& terms);
  LinearRelation& equation(const Quadripoint& image, const std::vector<std::pair<std::size_t, Quadripoint>>& terms);

  std::size_t witness_count() const { return witnesses; }
  const std::vector<Equation>& equations() const { return rows; }

  // sum_j w_j B_kj for every equation k: the images for a witness, the
  // commitments for nonces. std::invalid_argument unless w has
  // witness_count() values.
  std::vector<GroupElement> evaluate(std::span<const ScalarModN> w) const;
  // Whether w satisfies every equation.
  bool holds(std::span<const ScalarModN> w) const;

  // Appends the whole statement to t: the witness and equation counts, each
  // equation's group, term count and witness indices, then every image and
  // base in canonical form (field "element", equation by equation, image
  // first). The sigma protocols call it, so no statement element can be left
  // out of a challenge.
  void absorb(Transcript& t) const;

 private:
  std::size_t witnesses;
  std::vector<Equation> rows;
};

}  // namespace kavori
