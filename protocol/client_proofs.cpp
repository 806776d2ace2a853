// The client's side of zero-knowledge mode: the proof of its key and its
// rows, and the checks of the fresh generator, its rows and its tallies;
// and the cheats on its rows, which it makes in either mode.
#include "kavori/proof/defaults_proof.hpp"
#include "kavori/proof/generator_link_proof.hpp"
#include "kavori/proof/key_proof.hpp"
#include "kavori/proof/state_inclusion.hpp"
#include "kavori/proof/score_proof.hpp"
#include "kavori/proof/vote_row_proof.hpp"
#include "kavori/bgn/threads.hpp"
#include "kavori/protocol/proof_work.hpp"
#include "kavori/protocol/client.hpp"
#include "kavori/protocol/server.hpp"

namespace kavori {

std::string KavoriClient::key_proof() const {
  const TimedProof timed(ProofTask::proving);
  return prove_key(elGamalGenerator(), freshGenerator, longTermSecret, epochNumber) + generatorChain;
}

std::optional<std::uint64_t> KavoriClient::generator_chain_epoch(const std::string& proof,
                                                                 const Curvepoint& freshGenerator) const {
  const TimedProof timed(ProofTask::verifying);
  const auto chain = verify_generator_chain(elGamalGenerator(), proof);
  if (!chain || chain->generators.back() != freshGenerator || chain->epoch < epochNumber) return std::nullopt;
  return chain->epoch;
}

bool KavoriClient::row_proof_holds(const std::string& proof, const std::vector<CurveBipoint>& cells,
                                   bool isDefault) const {
  const TimedProof timed(ProofTask::verifying);
  if (isDefault)
    return verify_defaults({bgnKey, cells, KavoriServer::defaultVote(), {}, Scalar(), epochNumber, 0, "row"}, proof);
  return verify_row_inclusion({pseudonym, cells}, proof);
}

bool KavoriClient::tally_proof_holds(const std::string& proof, const EGCiphertext& tally, bool isDefault) const {
  const TimedProof timed(ProofTask::verifying);
  const ScoreRecipient to{pseudonym, freshGenerator, blindingGenerator, epochNumber};
  if (isDefault) return verify_default_tally(to, tally.keyPart, tally.messagePart, proof).has_value();
  return verify_score_inclusion({pseudonym, tally.keyPart, tally.messagePart}, proof);
}

std::string KavoriClient::make_proved_votes(std::vector<CurveBipoint>& out, const std::vector<Scalar>& votes,
                                           const std::vector<bool>& replace) const {
  const TimedProof timed(ProofTask::proving);
  const std::vector<CurveBipoint> stored = encryptedVotes->cells();
  std::vector<VoteCellOpening> openings(votes.size());
  out.assign(votes.size(), CurveBipoint());
  // A position past the row it was given (a participant registered since)
  // holds the default vote at the servers: unless it votes there, the client
  // sends a fresh encryption of that, proved as a vote.
  static const std::uint64_t defaultVote = KavoriServer::defaultVote().value().get_ui();
  kavori::parallel_for(votes.size(), [&](std::size_t i) {
    if (replace[i])
      out[i] = encrypt_vote(bgnKey, votes[i].value().get_ui(), openings[i]);
    else if (i < stored.size())
      out[i] = keep_vote(bgnKey, stored[i], openings[i]);
    else
      out[i] = encrypt_vote(bgnKey, defaultVote, openings[i]);
  });
  return prove_vote_row({bgnKey, proofSettings.voteValues, freshGenerator, pseudonym, out, stored},
                        {longTermSecret, openings}, {epochNumber, votes.size(), pseudonymOrder});
}

bool KavoriClient::replayed(std::string& proof, std::vector<CurveBipoint>& out) const {
  if (!cheats.pending(Cheat::replay_row) || lastRow.empty() || !cheats.fires(Cheat::replay_row, malicious_client))
    return false;
  out = lastRow;
  proof = lastRowProof;
  return true;
}

void KavoriClient::cheat_on_row(const std::string& proof, std::vector<CurveBipoint>& out) const {
  // The vote-range cheat: the first cell votes V, outside the range a
  // zero-knowledge proof of the row shows.
  if (!out.empty() && cheats.fires(Cheat::vote_range, malicious_client)) {
    VoteCellOpening opening;
    out[0] = encrypt_vote(bgnKey, proofSettings.voteValues, opening);
  }
  if (cheats.pending(Cheat::replay_row)) {
    lastRow = out;
    lastRowProof = proof;
  }
}

}  // namespace kavori
