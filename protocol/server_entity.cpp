/*
 * Runs several KavoriServer objects as one party. The first server makes the BGN details and the
 * blinding generator, and the others are built from them. State moves between servers as an export
 * from one and a proof-checked import into another, and the refusals noted on the way are gathered
 * in the entity's own record. Clients are registered first, then votes come in, then epoch tallies
 * them and renews the pseudonyms in two halves, and transmit_score hands out the result. An epoch
 * leaves scoredPseudonyms, encryptedScores and scoreProofs matched by position, and score delivery
 * looks tallies up there.
 */
#include "kavori/protocol/server_entity.hpp"

#include <stdexcept>
#include <string>

#include <algorithm>
#include <utility>

#include "kavori/bgn/threads.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

namespace kavori {

namespace {

// Runs step as one occurrence of phase.
template <class Step>
void observed(PhaseObserver* observer, Phase phase, Step&& step) {
  // The named local lives until step has returned or thrown, so the phase spans the whole step.
  const ObservedPhase scope(observer, phase);
  step();
}

}  // namespace

// A count of 0 is noted as a refusal and still gives one server, because the methods here use
// servers[0] without asking whether it exists.
KavoriServerEntity::KavoriServerEntity(std::size_t serverCount, const Scalar& startingScore,
                                       const VoteMatrixStoreFactory& store, const ProofSettings& proofs)
    : startingScore(startingScore), proofSettings(proofs) {
  if (serverCount == 0)
    refusals.refuse(RefusalKind::no_servers, "You have to have at least 1 server. I'm making it anyways.");
  // Room for all servers up front, so that no later emplace_back moves servers[0] while the others
  // are being built from it.
  servers.reserve(std::max<std::size_t>(serverCount, 1));
  servers.emplace_back(store, proofs);
  for (std::size_t i = 1; i < serverCount; ++i)
    servers.emplace_back(servers[0].get_bgn_details(), servers[0].get_blinding_generator(), store, proofs);
  // Even without a reporter this call is needed: it tells each server its index.
  set_refusal_reporter(nullptr);
}

// The index j goes along with the reporter, so a server's refusals can be told from those of its
// neighbours.
void KavoriServerEntity::set_refusal_reporter(RefusalReporter* reporter) {
  refusals.set_reporter(reporter);
  for (std::size_t j = 0; j < servers.size(); ++j) servers[j].set_refusal_reporter(reporter, j);
}

// Call this right after the server call it belongs to, before a later call on the same server can
// change its last refusal.
void KavoriServerEntity::heard_from(const KavoriServer& server) { refusals.take(server.last_refusal()); }

BGNPublicKey KavoriServerEntity::get_bgn_public_key() const { return servers[0].get_bgn_public_key(); }

Curvepoint KavoriServerEntity::get_blinding_generator() const { return servers[0].get_blinding_generator(); }

// The range is checked before anything is changed, so a throw leaves the servers and scoreLimit
// with the old limit.
void KavoriServerEntity::set_score_limit(std::uint64_t limit) {
  if (limit < 1 || limit > KavoriClient::maxScoreLimit)
    throw std::invalid_argument("score limit " + std::to_string(limit) + " is not within 1 ... 2^32");
  for (auto& server : servers) server.set_score_limit(limit);
  scoreLimit = limit;
}

// Each server in turn multiplies its seed into the point the one before it returned: with seeds 2,
// 3 and 5 the result is 30 times the base point. The servers' order is part of the proof, since
// each link starts from the previous point.
Curvepoint KavoriServerEntity::get_fresh_generator(std::string& proof) const {
  Curvepoint generator = KavoriServer::elGamalGenerator();
  // Links are appended to the string, so anything left in it would stand before the first link.
  if (proofSettings.zero_knowledge()) proof.clear();
  for (const auto& server : servers) generator = server.add_seed_to_generator(proof, generator);
  return generator;
}

// Works on a copy in a batch of one; the caller's client is replaced only if the registration did
// not throw.
void KavoriServerEntity::add_new_client(KavoriClient& client) {
  std::vector<KavoriClient> batch{client};
  add_new_clients(batch);
  client = std::move(batch[0]);
}

// The whole batch shares one fresh generator. The first server registers the clients, the others
// check the same key proofs and then take its state, and at the end the accepted clients get their
// default tally and vote row.
void KavoriServerEntity::add_new_clients(std::vector<KavoriClient>& clients) {
  const ObservedPhase phase(observer, Phase::registration);
  refusals.begin();
  std::string generatorProof;
  const Curvepoint freshGenerator = get_fresh_generator(generatorProof);
  std::vector<std::string> keyProofs(clients.size()), addedProofs;
  std::vector<Curvepoint> pseudonyms(clients.size());
  for (std::size_t i = 0; i < clients.size(); ++i) {
    clients[i].set_score_limit(scoreLimit);
    // The generator has to arrive before the next line, as the short-term key is derived for it.
    clients[i].receive_fresh_generator(generatorProof, freshGenerator);
    pseudonyms[i] = clients[i].get_short_term_public_key(keyProofs[i]);
  }
  // Afterwards addedProofs is read by client index; an empty entry means that client was refused.
  servers[0].add_new_clients(keyProofs, addedProofs, pseudonyms, startingScore);
  heard_from(servers[0]);
  if (proofSettings.zero_knowledge())
    for (std::size_t j = 1; j < servers.size(); ++j) {
      // This must come before pass_state: it stores the starting score that update_accepted later
      // checks the newcomers' default tallies against.
      servers[j].check_registrations(keyProofs, pseudonyms, startingScore);
      heard_from(servers[j]);
    }
  // One update for the batch, with the proof of its first accepted
  // participant (none if every key proof failed, as for one participant).
  // In zero-knowledge mode a refused registration goes no further: no
  // update without a newcomer, no default tally or row for a refused one.
  const auto added = std::find_if(addedProofs.begin(), addedProofs.end(), [](const auto& p) { return !p.empty(); });
  const bool zk = proofSettings.zero_knowledge();
  if (!zk || added != addedProofs.end())
    for (std::size_t j = 1; j < servers.size(); ++j)
      pass_state(0, j, added == addedProofs.end() ? std::string() : *added);
  for (std::size_t i = 0; i < clients.size(); ++i) {
    if (zk && addedProofs[i].empty()) continue;
    std::string tallyProof;
    const EGCiphertext tally = get_default_tally(tallyProof, pseudonyms[i]);
    clients[i].receive_vote_tally(tallyProof, tally, true);
    deliver_votes(clients[i], pseudonyms[i], true);
  }
}

// A refusal by one server does not stop the loop; the others still judge the vote for themselves.
void KavoriServerEntity::receive_vote(const std::string& proof, const std::vector<CurveBipoint>& votes,
                                      const Curvepoint& shortTermPublicKey) {
  refusals.begin();
  for (auto& server : servers) {
    server.receive_vote(proof, votes, shortTermPublicKey);
    heard_from(server);
  }
}

void KavoriServerEntity::receive_vote(const std::string& proof, const VoteRowStore& votes,
                                      const Curvepoint& shortTermPublicKey) {
  refusals.begin();
  for (auto& server : servers) {
    server.receive_vote(proof, votes, shortTermPublicKey);
    heard_from(server);
  }
}

// A row counts as stored only if every server stored it. If one server answers {yes, yes, no} and
// another {yes, no, yes}, the result is {yes, no, no}.
std::vector<bool> KavoriServerEntity::receive_votes(std::span<const SentVoteRow> rows) {
  refusals.begin();
  std::vector<bool> stored(rows.size(), true);
  for (auto& server : servers) {
    const std::vector<bool> byServer = server.receive_votes(rows);
    heard_from(server);
    for (std::size_t i = 0; i < rows.size(); ++i) stored[i] = stored[i] && byServer[i];
  }
  return stored;
}

// Reads the row from the first server and gives it to the client with its proof. A default row in
// zero-knowledge mode gets a proof made for exactly the cells just read, in place of the stored
// one.
void KavoriServerEntity::deliver_votes(KavoriClient& client, const Curvepoint& pseudonym, bool isDefault) const {
  std::string proof;
  const auto votes = client.new_vote_row();
  servers[0].get_current_votes_by(proof, pseudonym, *votes);
  if (isDefault && proofSettings.zero_knowledge()) proof = servers[0].default_row_proof(votes->cells());
  // The stale row cheat takes two deliveries. The first keeps a copy of its row and proof and
  // still delivers honestly; a later one, if the cheat fires, hands out the kept copy. If the
  // client takes it, the delivery ends there; if the client refuses it, the current row follows
  // below.
  if (!isDefault && cheats.pending(Cheat::stale_row)) {
    if (!staleRow) {
      staleRow.emplace(votes->cells(), proof);
    } else if (cheats.fires(Cheat::stale_row, KavoriServer::malicious_server)) {
      const auto stale = client.new_vote_row();
      stale->set_cells(staleRow->first);
      client.receive_encrypted_votes(staleRow->second, *stale, false);
      staleRow.reset();
      if (!client.last_refusal()) return;
    }
  }
  client.receive_encrypted_votes(proof, *votes, isDefault);
}

// Encrypts the starting score under ElGamal for one pseudonym. With blinding 3 and score 50 the
// pair is 3 times the pseudonym, and 3 times the fresh generator plus 50 times the blinding
// generator.
EGCiphertext KavoriServerEntity::get_default_tally(std::string& proof, const Curvepoint& shortTermPublicKey) const {
  // Never zero, since a zero blinding would leave the score's point bare in the second half of the
  // pair.
  const Scalar blinding = ScalarModN::random_nonzero().to_scalar();
  std::string generatorProof;
  const Curvepoint freshGenerator = get_fresh_generator(generatorProof);
  const EGCiphertext tally{shortTermPublicKey * blinding,
                           freshGenerator * blinding + get_blinding_generator() * startingScore};
  proof = proofSettings.zero_knowledge()
              ? default_tally_proof(tally, shortTermPublicKey, freshGenerator, blinding)
              : generate_valid_default_tally_proof(tally, startingScore);
  return tally;
}

// Binary search, so scoredPseudonyms has to be in ascending order. The position found also indexes
// encryptedScores and scoreProofs.
std::optional<std::size_t> KavoriServerEntity::score_position(const Curvepoint& shortTermPublicKey) const {
  const auto found = std::lower_bound(scoredPseudonyms.begin(), scoredPseudonyms.end(), shortTermPublicKey);
  if (found == scoredPseudonyms.end() || *found != shortTermPublicKey) return std::nullopt;
  return static_cast<std::size_t>(found - scoredPseudonyms.begin());
}

EGCiphertext KavoriServerEntity::get_current_tally(std::string& proof, const Curvepoint& shortTermPublicKey) const {
  const auto position = score_position(shortTermPublicKey);
  // A pseudonym that the last epoch did not score, such as one registered since, gets a newly made
  // default tally.
  if (!position) return get_default_tally(proof, shortTermPublicKey);
  proof = scoreProofs[*position];
  return encryptedScores[*position];
}

// The order matters: the client needs the fresh generator to derive its pseudonym, and the
// pseudonym is the key under which both tally and row are found.
void KavoriServerEntity::transmit_score(KavoriClient& client) const {
  const ObservedPhase phase(observer, Phase::score_delivery);
  client.set_score_limit(scoreLimit);
  std::string generatorProof, keyProof, tallyProof;
  if (proofSettings.zero_knowledge()) {
    deliver_generator(client);
  } else {
    const Curvepoint freshGenerator = get_fresh_generator(generatorProof);
    client.receive_fresh_generator(generatorProof, freshGenerator);
  }
  const Curvepoint pseudonym = client.get_short_term_public_key(keyProof);
  const EGCiphertext tally = get_current_tally(tallyProof, pseudonym);
  deliver_score(client, tally, tallyProof);
  deliver_votes(client, pseudonym, false);
}

// The receiving server judges the proof itself; whether it refused is seen only through heard_from
// or its last refusal.
void KavoriServerEntity::pass_state(std::size_t from, std::size_t to, const std::string& proof) {
  std::vector<TwistBipoint> tallies;
  std::vector<Curvepoint> pseudonyms;
  servers[from].export_updates(tallies, pseudonyms);
  servers[to].import_updates(proof, tallies, pseudonyms, servers[from].get_vote_matrix());
  heard_from(servers[to]);
}

// Without zero-knowledge proofs the state goes to the next server only, so from must not be the
// last one. With them every other server receives it, earlier ones included, because each checks
// each half.
void KavoriServerEntity::hand_on(std::size_t from, const std::string& proof) {
  if (!proofSettings.zero_knowledge()) {
    pass_state(from, from + 1, proof);
    return;
  }
  bool refused = false;
  for (std::size_t to = 0; to < servers.size(); ++to)
    if (to != from) {
      pass_state(from, to, proof);
      refused = refused || servers[to].last_refusal().has_value();
    }
  // A cheat the others refused: the half made again honestly.
  std::string honest;
  if (refused && servers[from].redo_half(honest, encryptedScores))
    for (std::size_t to = 0; to < servers.size(); ++to)
      if (to != from) pass_state(from, to, honest);
}

// The scores are tallied, the first halves bring in new seeds, the scores are encrypted for the
// pseudonyms in between, and the second halves take the old seeds out. Each half builds on the
// state the previous one left, so the loops over the servers cannot be reordered or run in
// parallel.
void KavoriServerEntity::epoch() {
  refusals.begin();
  const std::size_t last = servers.size() - 1;
  std::string tallyProof;
  std::vector<Scalar> scores;
  observed(observer, Phase::tally, [&] { scores = checked_tally(tallyProof); });
  if (proofSettings.zero_knowledge()) {
    // The second halves remove the seeds of the chain every server took
    // with the registrations; without participants none was taken.
    if (scores.empty()) gather_generator_chain();
    for (auto& server : servers) server.begin_first_halves(scores);
  }

  // First halves: every new seed goes into the coming fresh generator and
  // into every pseudonym, and the scores follow each re-sort.
  std::string proof;
  Curvepoint nextGenerator = KavoriServer::elGamalGenerator();
  std::vector<TwistBipoint> tallies;
  std::vector<Curvepoint> pseudonyms;
  for (std::size_t j = 0; j <= last; ++j) {
    observed(observer, Phase::first_halves, [&] { servers[j].epoch_part_one(proof, nextGenerator, scores); });
    // With three servers this passes 0 to 1 and 1 to 2; in zero-knowledge mode the last server
    // also hands on, so that 0 and 1 can check its half.
    if (j < last || proofSettings.zero_knowledge())
      observed(observer, Phase::update_exchanges, [&] { hand_on(j, proof); });
  }
  observed(observer, Phase::update_exchanges, [&] { servers[last].export_updates(tallies, pseudonyms); });

  // The new scores, under BGN as the next previous tallies and under ElGamal
  // for pseudonyms that still carry the old seeds beside the new ones; the
  // second halves remove the old seeds from both.
  // In zero-knowledge mode the randomness is kept, to prove with once the
  // second halves have made the ciphertexts final.
  std::vector<ScoreOpening> openings(proofSettings.zero_knowledge() ? scores.size() : 0);
  observed(observer, Phase::score_encryption, [&] {
    const BGN& bgn = servers[0].get_bgn_details();
    const Curvepoint blindingGenerator = get_blinding_generator();
    encryptedScores.assign(scores.size(), EGCiphertext());
    // Each index writes only its own slots of tallies, openings and encryptedScores, so the
    // parallel steps need no lock.
    kavori::parallel_for(scores.size(), [&](std::size_t i) {
      const Scalar blinding = ScalarModN::random_nonzero().to_scalar();
      // Empty openings mean the mode without zero-knowledge proofs; with no scores at all the loop
      // body does not run, so the test is not ambiguous.
      if (openings.empty()) {
        bgn.encrypt(tallies[i], scores[i]);
      } else {
        openings[i] = {scores[i], blinding, ScalarModN::random_nonzero().to_scalar()};
        tallies[i] = encrypted_tally(openings[i]);
      }
      encryptedScores[i] = {pseudonyms[i] * blinding, nextGenerator * blinding + blindingGenerator * scores[i]};
    });
  });
  proof = proofSettings.zero_knowledge() ? score_update(openings, tallies, pseudonyms, nextGenerator)
                                         : make_placeholder_proof();
  observed(observer, Phase::update_exchanges, [&] {
    // Every server starts the second halves from this state in
    // zero-knowledge mode, to check them.
    for (std::size_t j = 0; j <= (proofSettings.zero_knowledge() ? last : 0); ++j) {
      // Comes before the import, so the server already has the new scores and generator when it
      // judges the update that carries them.
      if (proofSettings.zero_knowledge()) servers[j].begin_second_halves(encryptedScores, nextGenerator);
      servers[j].import_updates(proof, tallies, pseudonyms, servers[last].get_vote_matrix());
      heard_from(servers[j]);
    }
  });

  for (std::size_t j = 0; j <= last; ++j) {
    observed(observer, Phase::second_halves, [&] { servers[j].epoch_part_two(proof, encryptedScores); });
    if (j < last || proofSettings.zero_knowledge())
      observed(observer, Phase::update_exchanges, [&] { hand_on(j, proof); });
  }
  observed(observer, Phase::update_exchanges, [&] {
    // Refreshes tallies and pseudonyms from the last server, whose state has been through all
    // second halves; the import below and scoredPseudonyms both rely on this.
    servers[last].export_updates(tallies, pseudonyms);
    // In zero-knowledge mode every server has checked and taken every half.
    for (std::size_t j = 0; j < (proofSettings.zero_knowledge() ? 0 : last); ++j) {
      servers[j].import_updates(proof, tallies, pseudonyms, servers[last].get_vote_matrix());
      heard_from(servers[j]);
    }
  });

  // From here on lookups use the new pseudonyms, in the same order as encryptedScores.
  scoredPseudonyms = std::move(pseudonyms);
  if (proofSettings.zero_knowledge()) {
    observed(observer, Phase::score_encryption, [&] { take_score_paths(); });
    // Gathered only now because take_generator_chain accepts a chain only if it matches the
    // server's current seed and epoch number.
    observed(observer, Phase::second_halves, [&] { gather_generator_chain(); });
  } else
    scoreProofs.assign(encryptedScores.size(), make_placeholder_proof());
}

std::vector<Scalar> KavoriServerEntity::tally_scores(std::string& proof) {
  return servers[0].tally_scores(proof, observer);
}

std::size_t KavoriServerEntity::binary_search(const Curvepoint& pseudonym) const {
  return servers[0].binary_search(pseudonym);
}

}  // namespace kavori
