/*
 * Proves statements about a score sent to a recipient as a key part and a blinded message part.
 * The default-tally pair reveals the score and shows that both parts use the same lambda. The
 * score pair keeps the score hidden and shows that the message part and an encrypted tally contain
 * the same one. In both, the prover writes the public value ahead of the sigma proof, because the
 * verifier needs it to rebuild the relation before reading the rest.
 */
#include "kavori/proof/score_proof.hpp"

#include "kavori/proof/encoding.hpp"
#include "kavori/proof/relations.hpp"
#include "kavori/proof/sigma.hpp"

namespace kavori {

namespace {

Transcript recipient_transcript(std::string_view kind, const ScoreRecipient& to) {
  Transcript t(kind);
  // The kind separates the two proof types, and the epoch ties a proof to its round. H is added
  // explicitly because the default-tally relation contains it only inside the computed unblinded
  // point.
  t.append_u64("epoch", to.epoch).append("H", to.blindingGenerator);
  return t;
}

LinearRelation default_tally_relation(const ScoreRecipient& to, const Curvepoint& keyPart,
                                      const Curvepoint& messagePart, const Scalar& score) {
  // The message part is lambda freshGenerator + score H. Taking away score H, for instance 3 H for
  // a score of 3, leaves lambda freshGenerator, so a plain equality of logarithms with the key
  // part remains.
  const GroupElement unblinded = GroupElement(messagePart) - GroupElement(to.blindingGenerator) * ScalarModN(score);
  return dleq_relation(GroupElement(to.pseudonym), GroupElement(keyPart), GroupElement(to.freshGenerator), unblinded);
}

// Witnesses: 0 lambda, 1 m, 2 rho.
LinearRelation score_relation(const BGNPublicKey& key, const ScoreRecipient& to, const Curvepoint& keyPart,
                              const Curvepoint& messagePart, const TwistBipoint& tally) {
  const TwistBipoint gen = key.get_bipoint_twistgen();
  const TwistBipoint sub = key.get_bipoint_twist_subgroup_gen();
  LinearRelation relation(3);
  // The witness indices carry the statement. Sharing 0 ties the key part to the message part, and
  // sharing 1 ties the message part to the tally, so m cannot differ between them.
  relation.equation(GroupElement(keyPart), {{0, GroupElement(to.pseudonym)}});
  relation.equation(GroupElement(messagePart),
                    {{0, GroupElement(to.freshGenerator)}, {1, GroupElement(to.blindingGenerator)}});
  // States tally = m gen + rho sub for both components, which makes the tally an encryption of m
  // with randomness rho.
  for (std::size_t k = 0; k < 2; ++k)
    relation.equation(GroupElement(tally[k][0]), {{1, GroupElement(gen[k][0])}, {2, GroupElement(sub[k][0])}});
  return relation;
}

}  // namespace

std::string prove_default_tally(const ScoreRecipient& to, const Curvepoint& keyPart, const Curvepoint& messagePart,
                                 const Scalar& score, const Scalar& lambda) {
  const ScalarModN witness(lambda);
  const LinearProof proof = prove(default_tally_relation(to, keyPart, messagePart, score), {&witness, 1},
                                  recipient_transcript("default-tally", to));
  ProofWriter out("default-tally");
  out.put(ScalarModN(score));
  proof.write(out);
  return std::move(out).take();
}

std::optional<Scalar> verify_default_tally(const ScoreRecipient& to, const Curvepoint& keyPart,
                                           const Curvepoint& messagePart, std::string_view proof) {
  ProofReader in(proof, "default-tally");
  ScalarModN score;
  if (!in.get(score)) return std::nullopt;
  // The relation is built from the claimed score. A different score changes the unblinded point
  // and with it the statement being verified.
  const LinearRelation relation = default_tally_relation(to, keyPart, messagePart, score.to_scalar());
  LinearProof sigma;
  if (!sigma.read(in, relation) || !in.finish()) return std::nullopt;
  if (!verify(relation, sigma, recipient_transcript("default-tally", to))) return std::nullopt;
  return score.to_scalar();
}

std::string prove_score(const BGNPublicKey& key, const ScoreRecipient& to, const Curvepoint& keyPart,
                        const Curvepoint& messagePart, const TwistBipoint& tally, const Scalar& score,
                        const Scalar& lambda, const Scalar& rho) {
  // The order must follow the witness indices of score_relation: lambda, m, rho.
  const ScalarModN witness[3] = {ScalarModN(lambda), ScalarModN(score), ScalarModN(rho)};
  const LinearProof proof =
      prove(score_relation(key, to, keyPart, messagePart, tally), witness, recipient_transcript("score", to));
  ProofWriter out("score");
  // Component 0 goes before component 1, the order in which verify_score reads them back into t0
  // and t1.
  out.put(GroupElement(tally[0][0])).put(GroupElement(tally[1][0]));
  proof.write(out);
  return std::move(out).take();
}

std::optional<TwistBipoint> verify_score(const BGNPublicKey& key, const ScoreRecipient& to, const Curvepoint& keyPart,
                                         const Curvepoint& messagePart, std::string_view proof) {
  ProofReader in(proof, "score");
  GroupElement t0, t1;
  if (!in.get(Group::g2, t0) || !in.get(Group::g2, t1)) return std::nullopt;
  const TwistBipoint tally(&t0.g2(), &t1.g2());
  const LinearRelation relation = score_relation(key, to, keyPart, messagePart, tally);
  LinearProof sigma;
  if (!sigma.read(in, relation) || !in.finish()) return std::nullopt;
  if (!verify(relation, sigma, recipient_transcript("score", to))) return std::nullopt;
  // The caller gets the encrypted tally, not the score, and gets it only after the proof has
  // verified against it.
  return tally;
}

}  // namespace kavori
