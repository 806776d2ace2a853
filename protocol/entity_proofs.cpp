// The entity's side of zero-knowledge mode: the check of the tally by a
// second server, the proofs of the score ciphertexts it makes, and the
// second delivery of what a client refused.

#include "kavori/bgn/threads.hpp"
#include "kavori/proof/score_proof.hpp"
#include "kavori/proof/vote_row_proof.hpp"
#include "kavori/protocol/proof_work.hpp"
#include "kavori/protocol/server_entity.hpp"
#include "detail/half_update.hpp"

namespace kavori {

// The first server tallies and the second checks. A refusal leads to one repeat, whose scores are
// returned whatever the second check of them gives.
std::vector<Scalar> KavoriServerEntity::checked_tally(std::string& proof) {
  std::vector<Scalar> scores = servers[0].tally_scores(proof, observer);
  if (!proofSettings.zero_knowledge() || servers.size() < 2) return scores;
  if (servers[1].check_tally(proof, scores, 0)) return scores;
  heard_from(servers[1]);
  // Made again without the observer, whose progress counts one tally a round.
  scores = servers[0].tally_scores(proof, nullptr);
  servers[1].check_tally(proof, scores, 0);
  heard_from(servers[1]);
  return scores;
}

// A BGN encryption with rho as its randomness. score_update proves the tally from the same
// opening, so score and rho must be kept until then.
TwistBipoint KavoriServerEntity::encrypted_tally(const ScoreOpening& opening) const {
  const BGNPublicKey& key = servers[0].get_bgn_details().get_public_key();
  return key.get_bipoint_twistgen() * opening.score + key.get_bipoint_twist_subgroup_gen() * opening.rho;
}

// Proof i belongs to the ciphertext at position i, so encryptedScores must already have its final
// size here.
void KavoriServerEntity::take_score_paths() {
  scoreProofs.resize(encryptedScores.size());
  for (std::size_t i = 0; i < scoreProofs.size(); ++i) scoreProofs[i] = servers[0].score_inclusion_proof(i);
}

// Entry i of openings, tallies, pseudonyms and encryptedScores is about one participant, so the
// lists must share one order, and encryptedScores must already hold the new ciphertexts. The one
// score serves both: lambda opens the ciphertext, rho the tally.
std::string KavoriServerEntity::score_update(const std::vector<ScoreOpening>& openings,
                                             const std::vector<TwistBipoint>& tallies,
                                             const std::vector<Curvepoint>& pseudonyms,
                                             const Curvepoint& freshGenerator) const {
  const TimedProof timed(ProofTask::proving, openings.size());
  const BGNPublicKey& key = servers[0].get_bgn_details().get_public_key();
  const std::uint64_t epoch = servers[0].proof_context().epoch;
  std::vector<std::string> proofs(openings.size());
  kavori::parallel_for(openings.size(), [&](std::size_t i) {
    const ScoreRecipient to{pseudonyms[i], freshGenerator, get_blinding_generator(), epoch};
    proofs[i] = prove_score(key, to, encryptedScores[i].keyPart, encryptedScores[i].messagePart, tallies[i],
                            openings[i].score, openings[i].lambda, openings[i].rho);
  });
  return detail::write_score_update(proofs);
}

// The score is the known startingScore, so no BGN tally and no rho come in. The client checks with
// its own pseudonym, generators and epoch, which these must match.
std::string KavoriServerEntity::default_tally_proof(const EGCiphertext& tally, const Curvepoint& pseudonym,
                                                    const Curvepoint& freshGenerator, const Scalar& lambda) const {
  const TimedProof timed(ProofTask::proving);
  const ScoreRecipient to{pseudonym, freshGenerator, get_blinding_generator(), servers[0].proof_context().epoch};
  return prove_default_tally(to, tally.keyPart, tally.messagePart, startingScore, lambda);
}

// Each server adds its link to the generator the one before returned, and the chain is handed out
// only when the last link is in. One call then sets generatorChain and chainedGenerator, so that
// they belong together.
void KavoriServerEntity::gather_generator_chain() {
  std::string serverChain;
  Curvepoint generator = KavoriServer::elGamalGenerator();
  for (const auto& server : servers) generator = server.add_generator_link(serverChain, generator, false);
  for (auto& server : servers) server.take_generator_chain(serverChain);
  chainedGenerator = get_fresh_generator(generatorChain);
}

Transcript::Digest KavoriServerEntity::pseudonym_order() const {
  std::vector<TwistBipoint> tallies;
  std::vector<Curvepoint> pseudonyms;
  servers[0].export_updates(tallies, pseudonyms);
  return pseudonym_order_digest(pseudonyms);
}

// Without a kept chain the client gets a newly fetched one. A kept chain that it refuses is
// followed once by a new one, and a second refusal stands.
void KavoriServerEntity::deliver_generator(KavoriClient& client) const {
  if (generatorChain.empty()) {
    std::string chain;
    const Curvepoint generator = get_fresh_generator(chain);
    client.receive_fresh_generator(chain, generator);
    return;
  }
  client.receive_fresh_generator(generatorChain, chainedGenerator);
  if (!client.last_refusal()) return;
  std::string chain;
  const Curvepoint generator = get_fresh_generator(chain);
  client.receive_fresh_generator(chain, generator);
}

void KavoriServerEntity::deliver_score(KavoriClient& client, const EGCiphertext& tally, const std::string& proof) const {
  if (cheats.fires(Cheat::score, KavoriServer::malicious_server)) {
    // One more H in the message part makes a score of 5 decrypt as 6, under the unchanged proof.
    // Only a client that refuses it is sent the true tally.
    const EGCiphertext other{tally.keyPart, tally.messagePart + get_blinding_generator()};
    client.receive_vote_tally(proof, other, false);
    if (!client.last_refusal()) return;
  }
  client.receive_vote_tally(proof, tally, false);
}

}  // namespace kavori
