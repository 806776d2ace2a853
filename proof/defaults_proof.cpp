/*
 * Proves that all cells hold one vote value and all tallies one score value, without giving away
 * the key. Prover and verifier both call folded_statement, which absorbs the statement, folds each
 * list with random weights into a single bipoint and states four linear equations in two secrets.
 * A sigma proof over those equations then continues the same transcript, so both sides must absorb
 * and draw in exactly the same order.
 */
#include "kavori/proof/defaults_proof.hpp"

#include <vector>

#include "detail/multi_scalar.hpp"
#include "kavori/proof/encoding.hpp"
#include "kavori/proof/relations.hpp"
#include "kavori/proof/sigma.hpp"

namespace kavori {

namespace {

// Serves both as the transcript's label and as the kind in the proof's header.
constexpr std::string_view kind = "defaults";

// sum_i w_i (c_i - m gen) for a list of bipoints, componentwise.
template <class Bipoint>
std::array<GroupElement, 2> fold(Group group, std::span<const Bipoint> list, const std::vector<ScalarModN>& w,
                                 const Bipoint& gen, const Scalar& m) {
  ScalarModN total;
  for (const ScalarModN& wi : w) total += wi;
  // Gathers the subtractions into one extra term: weights 2 and 3 with m = 1 give a total of 5, so
  // the fold is 2 c_0 + 3 c_1 - 5 gen.
  const ScalarModN shift = -(total * ScalarModN(m));
  std::array<GroupElement, 2> folded;
  for (std::size_t k = 0; k < 2; ++k) {
    std::vector<GroupElement> bases;
    bases.reserve(list.size() + 1);
    for (const Bipoint& c : list) bases.emplace_back(c[k][0]);
    bases.emplace_back(gen[k][0]);
    std::vector<ScalarModN> scalars(w);
    // Last, to pair with gen, which was pushed last onto the bases.
    scalars.push_back(shift);
    folded[k] = detail::sum_of_multiples(group, bases, scalars);
  }
  return folded;
}

struct Folded {
  // Two secrets: index 0 for the curve side, index 1 for the twist side.
  LinearRelation relation{2};
  Transcript transcript{kind};
};

Folded folded_statement(const DefaultsStatement& s) {
  Folded f;
  Transcript& t = f.transcript;
  t.append_u64("epoch", s.epoch).append_u64("server", s.server).append_bytes("purpose", s.purpose);
  t.append("G", s.key.get_bipoint_curvegen()).append("G'", s.key.get_bipoint_curve_subgroup_gen());
  t.append("H", s.key.get_bipoint_twistgen()).append("H'", s.key.get_bipoint_twist_subgroup_gen());
  t.append("vote", ScalarModN(s.vote)).append("score", ScalarModN(s.score));
  // Each list's length is absorbed before its entries, which fixes where the list ends.
  t.append_u64("cells", s.cells.size());
  for (const CurveBipoint& c : s.cells) t.append("cell", c);
  t.append_u64("tallies", s.tallies.size());
  for (const TwistBipoint& c : s.tallies) t.append("tally", c);
  // Drawn after every cell and tally is absorbed, so the weights depend on the whole statement.
  const auto d = fold(Group::g1, s.cells, t.weights("cell weights", s.cells.size()), s.key.get_bipoint_curvegen(),
                      s.vote);
  const auto e = fold(Group::g2, s.tallies, t.weights("tally weights", s.tallies.size()),
                      s.key.get_bipoint_twistgen(), s.score);
  const CurveBipoint g1 = s.key.get_bipoint_curve_subgroup_gen();
  const TwistBipoint g2 = s.key.get_bipoint_twist_subgroup_gen();
  // The first equation ties secret 0 to the ratio between the two components of the key's subgroup
  // generator; the second asks the same ratio of the folded cells, as holds for a multiple of that
  // generator. The next pair does likewise for the twist side with secret 1.
  f.relation.equation(GroupElement(g1[1][0]), {{0, GroupElement(g1[0][0])}});
  f.relation.equation(d[1], {{0, d[0]}});
  f.relation.equation(GroupElement(g2[1][0]), {{1, GroupElement(g2[0][0])}});
  f.relation.equation(e[1], {{1, e[0]}});
  return f;
}

}  // namespace

std::string prove_defaults(const DefaultsStatement& statement, const BGNPrivateKey& key) {
  const auto projections = decryption_witness(key);
  // The order must match the secrets' indices in the relation.
  const ScalarModN witness[2] = {projections[0], projections[1]};
  Folded f = folded_statement(statement);
  const LinearProof proof = prove(f.relation, witness, std::move(f.transcript));
  ProofWriter out(kind);
  proof.write(out);
  return std::move(out).take();
}

bool verify_defaults(const DefaultsStatement& statement, std::string_view proof) {
  ProofReader in(proof, kind);
  // A wrong header is refused before the costly folding.
  if (!in.ok()) return false;
  Folded f = folded_statement(statement);
  LinearProof sigma;
  // Reading takes the relation, which is why the statement is folded first.
  if (!sigma.read(in, f.relation) || !in.finish()) return false;
  return verify(f.relation, sigma, std::move(f.transcript));
}

}  // namespace kavori
