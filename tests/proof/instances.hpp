// The statements the proof tests run on: every basic relation with a
// witness that satisfies it, under one BGN key pair.
#pragma once

#include <string>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/proof/generators.hpp"
#include "kavori/proof/relations.hpp"
#include "tests/bgn/key_pair.hpp"

using namespace kavori;

namespace proof_instances {

struct Instance {
  std::string name;
  LinearRelation relation;
  std::vector<ScalarModN> witness;
};

using kavori_test::key_pair;

// m G + r G', and likewise in G2.
inline CurveBipoint encrypt_g1(const ScalarModN& m, const ScalarModN& r) {
  const BGNPublicKey& key = key_pair().get_public_key();
  return key.get_bipoint_curvegen() * m.to_scalar() + key.get_bipoint_curve_subgroup_gen() * r.to_scalar();
}
inline TwistBipoint encrypt_g2(const ScalarModN& m, const ScalarModN& r) {
  const BGNPublicKey& key = key_pair().get_public_key();
  return key.get_bipoint_twistgen() * m.to_scalar() + key.get_bipoint_twist_subgroup_gen() * r.to_scalar();
}

inline std::vector<Instance> instances() {
  BGN& bgn = key_pair();
  const BGNPublicKey& key = bgn.get_public_key();
  const GroupElement g1 = GroupElement::generator(Group::g1);
  const GroupElement g2 = GroupElement::generator(Group::g2);
  const GroupElement gt = GroupElement::generator(Group::gt);
  const GroupElement f(*hash_to_g1("instances", 0).point());
  const ScalarModN x = ScalarModN::random(), y = ScalarModN::random(), r = ScalarModN::random();
  const ScalarModN m(3);
  const auto beta = decryption_witness(bgn.get_private_key());
  CurveBipoint c1;
  TwistBipoint c2;
  bgn.encrypt(c1, Scalar(mpz_class(2)));
  bgn.encrypt(c2, Scalar(mpz_class(3)));
  const Quadripoint q = bgn.homomorphic_multiplication(c1, c2);

  LinearRelation pedersen(2);
  pedersen.equation(g1 * x + f * y, {{0, g1}, {1, f}});
  LinearRelation plaintext(2);
  plaintext.equation(encrypt_g1(m, r), {{0, key.get_bipoint_curvegen()}, {1, key.get_bipoint_curve_subgroup_gen()}});

  return {
      {"schnorr g1", schnorr_relation(g1, g1 * x), {x}},
      {"schnorr g2", schnorr_relation(g2, g2 * x), {x}},
      {"schnorr gt", schnorr_relation(gt, gt * x), {x}},
      {"dleq g1", dleq_relation(g1, g1 * x, f, f * x), {x}},
      {"dleq g1 g2", dleq_relation(g1, g1 * x, g2, g2 * x), {x}},
      {"pedersen opening", pedersen, {x, y}},
      {"plaintext knowledge g1", plaintext, {m, r}},
      {"encryption g1", encryption_relation(key, encrypt_g1(m, r), m), {r}},
      {"encryption g2", encryption_relation(key, encrypt_g2(m, r), m), {r}},
      {"decryption g1", decryption_relation(key, c1, ScalarModN(2)), {beta[0]}},
      {"decryption g2", decryption_relation(key, c2, ScalarModN(3)), {beta[1]}},
      {"decryption gt", decryption_relation(key, q, ScalarModN(6)), {beta[0], beta[1], beta[2]}},
  };
}

// The relation with element t of equation k (0: the image, then the bases)
// moved by the generator of its group.
inline LinearRelation with_element_changed(const LinearRelation& relation, std::size_t k, std::size_t t) {
  LinearRelation changed(relation.witness_count());
  for (std::size_t e = 0; e < relation.equations().size(); ++e) {
    LinearRelation::Equation row = relation.equations()[e];
    if (e == k) {
      GroupElement& element = t == 0 ? row.image : row.terms[t - 1].base;
      element = element + GroupElement::generator(element.group());
    }
    changed.equation(row.image, row.terms);
  }
  return changed;
}

// A vote cell's branches "c encrypts v" for v = 0 ... top, c encrypting
// `value` (default: the known branch), with its randomness as the witness.
struct Branches {
  std::vector<LinearRelation> relations;
  std::vector<ScalarModN> witness;
};
inline Branches vote_branches(std::size_t top, std::size_t known, std::size_t value = ~std::size_t(0)) {
  if (value == ~std::size_t(0)) value = known;
  const ScalarModN r = ScalarModN::random();
  const CurveBipoint c = encrypt_g1(ScalarModN(value), r);
  Branches b;
  for (std::size_t v = 0; v <= top; ++v)
    b.relations.push_back(encryption_relation(key_pair().get_public_key(), c, ScalarModN(v)));
  b.witness = {r};
  return b;
}

}  // namespace proof_instances
