/*
 * Proves that one secret links base to a key and freshGenerator to a pseudonym, without revealing
 * the secret. prove_key writes the key first and the sigma proof after it. verify_key reads the
 * key back, rebuilds the same two-row relation and returns the key once the proof verifies. Both
 * sides must use the same points and epoch, since these shape the relation and the transcript.
 */
#include "kavori/proof/key_proof.hpp"

#include "kavori/proof/encoding.hpp"
#include "kavori/proof/relations.hpp"
#include "kavori/proof/sigma.hpp"

namespace kavori {

namespace {

constexpr std::string_view kind = "key";

Transcript key_transcript(std::uint64_t epoch) {
  Transcript t(kind);
  t.append_u64("epoch", epoch);
  return t;
}

LinearRelation key_relation(const Curvepoint& base, const GroupElement& key, const Curvepoint& freshGenerator,
                            const Curvepoint& pseudonym) {
  return dleq_relation(GroupElement(base), key, GroupElement(freshGenerator), GroupElement(pseudonym));
}

}  // namespace

std::string prove_key(const Curvepoint& base, const Curvepoint& freshGenerator, const Scalar& secret,
                      std::uint64_t epoch) {
  const GroupElement key(base * secret);
  const ScalarModN witness(secret);
  // The pseudonym is recomputed here and not written out, so the verifier has to supply the same
  // point itself.
  const LinearRelation relation = key_relation(base, key, freshGenerator, freshGenerator * secret);
  const LinearProof proof = prove(relation, {&witness, 1}, key_transcript(epoch));
  ProofWriter out(kind);
  out.put(key);
  proof.write(out);
  return std::move(out).take();
}

std::optional<Curvepoint> verify_key(std::string_view proof, const Curvepoint& base, const Curvepoint& freshGenerator,
                                     const Curvepoint& pseudonym, std::uint64_t epoch) {
  ProofReader in(proof, kind);
  GroupElement key;
  // An identity key is refused because the secret 0 would satisfy its row for any base.
  if (!in.get(Group::g1, key) || key.is_identity()) return std::nullopt;
  const LinearRelation relation = key_relation(base, key, freshGenerator, pseudonym);
  LinearProof sigma;
  if (!sigma.read(in, relation) || !in.finish()) return std::nullopt;
  if (!verify(relation, sigma, key_transcript(epoch))) return std::nullopt;
  return key.curvepoint();
}

}  // namespace kavori
