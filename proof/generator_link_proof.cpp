/*
 * Proves that a generator is a known multiple of the one before it, and checks a whole chain of
 * such links. prove_generator_link writes one link: the epoch, the new generator and a sigma
 * proof. verify_generator_chain walks the links in order from the base, queues their proofs in one
 * batch and returns the generators after the batch passes.
 */
#include "kavori/proof/generator_link_proof.hpp"

#include "kavori/proof/batch_verifier.hpp"
#include "kavori/proof/encoding.hpp"
#include "kavori/proof/relations.hpp"
#include "kavori/proof/sigma.hpp"
#include "kavori/proof/epoch_field.hpp"

namespace kavori {

namespace {

constexpr std::string_view kind = "generator-link";

// Prover and verifier must build the same transcript, so a proof made for another epoch or server
// position does not fit.
Transcript link_transcript(std::uint64_t epoch, std::size_t server) {
  Transcript t(kind);
  t.append_u64("epoch", epoch);
  t.append_u64("server", server);
  return t;
}

}  // namespace

std::string prove_generator_link(const Curvepoint& previous, const Curvepoint& next, const Scalar& seed,
                                 std::uint64_t epoch, std::size_t server) {
  const LinearRelation relation = schnorr_relation(GroupElement(previous), GroupElement(next));
  const ScalarModN witness(seed);
  const LinearProof proof = prove(relation, {&witness, 1}, link_transcript(epoch, server));
  ProofWriter out(kind);
  out.put(epoch_field(epoch)).put(GroupElement(next));
  proof.write(out);
  return std::move(out).take();
}

std::optional<GeneratorChain> verify_generator_chain(const Curvepoint& base, std::string_view chain) {
  if (chain.empty() || chain.size() % generator_link_size != 0) return std::nullopt;
  GeneratorChain result;
  BatchVerifier batch;
  GroupElement previous(base);
  for (std::size_t j = 0; j * generator_link_size < chain.size(); ++j) {
    ProofReader in(chain.substr(j * generator_link_size, generator_link_size), kind);
    ScalarModN epochValue;
    GroupElement next;
    if (!in.get(epochValue) || !in.get(Group::g1, next)) return std::nullopt;
    const auto epoch = epoch_from_field(epochValue);
    // The first link fixes the epoch: a chain with epochs 7, 7, 8 is refused at j = 2.
    if (!epoch || (j > 0 && *epoch != result.epoch)) return std::nullopt;
    result.epoch = *epoch;
    LinearRelation relation = schnorr_relation(previous, next);
    LinearProof proof;
    if (!proof.read(in, relation) || !in.finish()) return std::nullopt;
    // The position j stands in for the server number, so servers count from 0 in chain order.
    batch.add(std::move(relation), std::move(proof), link_transcript(*epoch, j));
    result.generators.push_back(next.curvepoint());
    previous = next;
  }
  if (!batch.verify()) return std::nullopt;
  return result;
}

}  // namespace kavori
