/*
 * Builds the linear relations behind the proofs: knowledge of a discrete logarithm, equality of
 * two, and statements that a ciphertext encrypts or decrypts to a known m. The ciphertext
 * relations first subtract m times the generator and then state that the remainder D lies in the
 * key's subgroup. Encryption relations express this through the randomness as witness, decryption
 * relations through ratios of the private key. decryption_witness derives those ratios in the
 * index order used by the Quadripoint relation.
 */
#include "kavori/proof/relations.hpp"

#include <stdexcept>

#include "kavori/bgn/pairing.hpp"

namespace kavori {

namespace {

// c - m gen for a bipoint, componentwise.
template <class Bipoint>
Bipoint minus_multiple(const Bipoint& c, const Bipoint& gen, const ScalarModN& m) {
  return c + gen * (-m).to_scalar();
}

// D1 = beta D0 for D = c - m gen, with the key's own B = beta A.
template <class Bipoint>
LinearRelation subgroup_relation(const Bipoint& subgroup_gen, const Bipoint& c, const Bipoint& gen,
                                 const ScalarModN& m) {
  const Bipoint d = minus_multiple(c, gen, m);
  LinearRelation relation(1);
  // This row ties beta to the key. Without it, a beta chosen to fit the second row alone could
  // make a wrong m pass.
  relation.equation(GroupElement(subgroup_gen[1][0]), {{0, GroupElement(subgroup_gen[0][0])}});
  relation.equation(GroupElement(d[1][0]), {{0, GroupElement(d[0][0])}});
  return relation;
}

}  // namespace

LinearRelation schnorr_relation(const GroupElement& base, const GroupElement& image) {
  LinearRelation relation(1);
  relation.equation(image, {{0, base}});
  return relation;
}

LinearRelation dleq_relation(const GroupElement& base1, const GroupElement& image1, const GroupElement& base2,
                             const GroupElement& image2) {
  LinearRelation relation(1);
  // Both rows use witness 0, which is what forces the two logarithms to be equal.
  relation.equation(image1, {{0, base1}});
  relation.equation(image2, {{0, base2}});
  return relation;
}

LinearRelation encryption_relation(const BGNPublicKey& key, const CurveBipoint& c, const ScalarModN& m) {
  LinearRelation relation(1);
  // The witness is the factor of the subgroup generator in c, that is, the encryption randomness.
  // The call expands into two rows, one for each component.
  relation.equation(minus_multiple(c, key.get_bipoint_curvegen(), m), {{0, key.get_bipoint_curve_subgroup_gen()}});
  return relation;
}

LinearRelation encryption_relation(const BGNPublicKey& key, const TwistBipoint& c, const ScalarModN& m) {
  LinearRelation relation(1);
  relation.equation(minus_multiple(c, key.get_bipoint_twistgen(), m), {{0, key.get_bipoint_twist_subgroup_gen()}});
  return relation;
}

LinearRelation decryption_relation(const BGNPublicKey& key, const CurveBipoint& c, const ScalarModN& m) {
  return subgroup_relation(key.get_bipoint_curve_subgroup_gen(), c, key.get_bipoint_curvegen(), m);
}

LinearRelation decryption_relation(const BGNPublicKey& key, const TwistBipoint& c, const ScalarModN& m) {
  return subgroup_relation(key.get_bipoint_twist_subgroup_gen(), c, key.get_bipoint_twistgen(), m);
}

LinearRelation decryption_relation(const BGNPublicKey& key, const Quadripoint& q, const ScalarModN& m) {
  const CurveBipoint g1 = key.get_bipoint_curve_subgroup_gen();
  const TwistBipoint g2 = key.get_bipoint_twist_subgroup_gen();
  const Quadripoint d = q + pairing(key.get_bipoint_curvegen(), key.get_bipoint_twistgen()) * (-m).to_scalar();
  // e(A1, A2) and e(B1, B2) are components 0 and 3 of pairing(G', H').
  const Quadripoint key_pairs = pairing(g1, g2);
  constexpr std::size_t beta1 = 0, beta2 = 1, gamma = 2;
  LinearRelation relation(3);
  relation.equation(GroupElement(g1[1][0]), {{beta1, GroupElement(g1[0][0])}});
  relation.equation(GroupElement(g2[1][0]), {{beta2, GroupElement(g2[0][0])}});
  // A linear relation cannot multiply two witnesses, so the product gets its own witness gamma.
  // Since e(B1, B2) = beta1 beta2 e(A1, A2), this row forces gamma = beta1 beta2.
  relation.equation(GroupElement(key_pairs[3][0]), {{gamma, GroupElement(key_pairs[0][0])}});
  // States D3 - beta1 D1 - beta2 D2 + gamma D0 = 0, solved for D3, which is why D0 enters negated.
  // For beta1 = 2 and beta2 = 3 it reads D3 = 2 D1 + 3 D2 - 6 D0.
  relation.equation(GroupElement(d[3][0]),
                    {{gamma, -GroupElement(d[0][0])}, {beta1, GroupElement(d[1][0])}, {beta2, GroupElement(d[2][0])}});
  return relation;
}

std::array<ScalarModN, 3> decryption_witness(const BGNPrivateKey& key) {
  const auto s = key.get_scalars();
  const auto a1_inverse = ScalarModN(s[0]).inverse();
  const auto a2_inverse = ScalarModN(s[4]).inverse();
  if (!a1_inverse || !a2_inverse) throw std::invalid_argument("decryption_witness: a1 or a2 is 0 mod n");
  const ScalarModN beta1 = ScalarModN(s[1]) * *a1_inverse;
  const ScalarModN beta2 = ScalarModN(s[5]) * *a2_inverse;
  // Positions 0, 1 and 2 match beta1, beta2 and gamma in the Quadripoint relation. The curve
  // relation needs only the first value and the twist relation only the second.
  return {beta1, beta2, beta1 * beta2};
}

}  // namespace kavori
