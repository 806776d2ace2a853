/*
 * Drives encrypted voting rounds between clients and a server entity and checks each decrypted
 * score against a plain ScoreModel. register_clients fills the clients that run_round works with;
 * a round then arms the planned cheat, casts votes, copies accepted rows into the model, predicts
 * the scores, runs the epoch and compares. Votes and flags come from one generator, so the order
 * of draws decides them. Drawn rows are indexed by client and carry their place in the servers'
 * pseudonym order, which the owners list in run_round turns back into client indices.
 */
#include "kavori/simulation/simulation.hpp"

#include <memory>
#include <string>

#include "kavori/bgn/private_key.hpp"
#include "kavori/protocol/participant_positions.hpp"

namespace kavori {

SimulationGenerator make_simulation_generator() {
  // An empty seed sequence still yields fixed seed values, so each generator made here starts in
  // the same state.
  std::seed_seq empty;
  return SimulationGenerator(empty);
}

std::uint32_t draw_below(SimulationGenerator& generator, std::uint32_t bound) {
  constexpr std::uint32_t range = SimulationGenerator::max() - SimulationGenerator::min() + 1;
  // Draws from the incomplete last block are repeated, because they would favour small remainders.
  // With a range of 10 and a bound of 3, accepted is 9: a draw of 9 is repeated, and 0 to 8 give
  // each remainder three times. bound must not be zero.
  const std::uint32_t accepted = range - range % bound;
  std::uint32_t draw;
  do {
    draw = static_cast<std::uint32_t>(generator() - SimulationGenerator::min());
  } while (draw >= accepted);
  return draw % bound;
}

void shuffle(SimulationGenerator& generator, std::vector<bool>& flags) {
  // Walks from the last index down to 1 and swaps each flag with one at or below it. The size is
  // compared before the decrement, so three flags visit i = 2 and 1, and zero or one flag draws
  // nothing. The static swap is needed because elements of vector<bool> are proxies, not real bool
  // references.
  for (std::size_t i = flags.size(); i-- > 1;)
    std::vector<bool>::swap(flags[i], flags[draw_below(generator, static_cast<std::uint32_t>(i + 1))]);
}

std::vector<DrawnRow> cast_votes(SimulationGenerator& generator, KavoriServerEntity& entity,
                                 std::vector<KavoriClient>& clients, std::size_t newVotes, std::uint32_t values,
                                 bool foreignRow) {
  const std::size_t n = clients.size();
  std::vector<Curvepoint> pseudonyms;
  pseudonyms.reserve(n);
  for (const auto& client : clients) pseudonyms.push_back(client.get_pseudonym());
  // With zero-knowledge proofs the clients are given the order digest here, ahead of make_votes
  // below.
  if (entity.get_proof_settings().zero_knowledge()) {
    const Transcript::Digest order = entity.pseudonym_order();
    for (auto& client : clients) client.set_pseudonym_order(order);
  }
  // The rows go out in the servers' pseudonym order.
  const ParticipantPositions positions(entity, pseudonyms);
  std::vector<DrawnRow> drawn(n);
  // Every row is made, then the servers take them all at once, so that
  // each checks their proofs in one batch.
  std::vector<std::string> proofs(n);
  std::vector<std::unique_ptr<VoteRowStore>> encrypted(n);
  std::vector<SentVoteRow> sent;
  sent.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    DrawnRow& row = drawn[i];
    row.position = positions.position(i);
    std::vector<Scalar> votes;
    for (std::size_t j = 0; j < n; ++j) {
      row.votes.push_back(draw_below(generator, values));
      votes.emplace_back(mpz_class(row.votes.back()));
      // Flags the first newVotes columns; the shuffle then picks which columns they land on. A
      // newVotes of n or more flags the whole row.
      row.replace.push_back(j < newVotes);
    }
    shuffle(generator, row.replace);
    const PlainVoteRow plain = positions.row(votes, row.replace);
    encrypted[i] = clients[i].new_vote_row();
    clients[i].make_votes(proofs[i], *encrypted[i], plain.votes, plain.replace);
    // The foreign row is client 0's own row sent under client 1's pseudonym, so it takes at least
    // two clients.
    const bool foreign = foreignRow && i == 0 && n > 1;
    sent.push_back({proofs[i], *encrypted[i], pseudonyms[foreign ? 1 : i]});
  }
  const std::vector<bool> stored = entity.receive_votes(sent);
  // A foreign row counts as not accepted whatever the servers answered, so run_round never casts
  // it into the model as client 0's votes.
  for (std::size_t i = 0; i < n; ++i) drawn[i].accepted = stored[i] && !(foreignRow && i == 0 && n > 1);
  return drawn;
}

void epoch(SimulationGenerator& generator, KavoriServerEntity& entity, std::vector<KavoriClient>& clients,
           std::size_t newVotes) {
  cast_votes(generator, entity, clients, newVotes);
  entity.epoch();
  for (auto& client : clients) entity.transmit_score(client);
}

Simulation::Simulation(const SimulationSettings& settings, PhaseObserver* observer,
                       const VoteMatrixStoreFactory& store, const VoteRowStoreFactory& rows)
    : settings(settings),
      observer(observer),
      rows(rows),
      entity(settings.servers, Scalar(mpz_class(settings.initialScore)), store,
             ProofSettings{settings.proofs, settings.voteValues}),
      generator(settings.seed),
      model(settings.clients, mpz_class(settings.initialScore)) {
  entity.set_phase_observer(observer);
  entity.set_score_limit(settings.scoreLimit);
}

void Simulation::set_refusal_reporter(RefusalReporter* reporter) {
  // Remembered as well as passed on, because register_clients hands it to clients that are created
  // later.
  this->reporter = reporter;
  entity.set_refusal_reporter(reporter);
  for (std::size_t i = 0; i < clients.size(); ++i) clients[i].set_refusal_reporter(reporter, i);
}

void Simulation::register_clients() {
  const BGNPublicKey bgnKey = entity.get_bgn_public_key();
  const Curvepoint blindingGenerator = entity.get_blinding_generator();
  clients.reserve(settings.clients);
  for (std::size_t i = 0; i < settings.clients; ++i) {
    clients.emplace_back(bgnKey, blindingGenerator, rows, entity.get_proof_settings());
    clients.back().set_refusal_reporter(reporter, i);
  }
  entity.add_new_clients(clients);
}

// Cheats take effect in round 1. Two need preparing in round 0: a replayed row must first be
// recorded by client 0, and a stale row must be kept by the entity. The malicious flags are set
// through the classes, not through one object.
void Simulation::plan_cheat(unsigned round) {
  if (!settings.cheat || clients.empty()) return;
  const Cheat cheat = *settings.cheat;
  const bool byClient = cheat == Cheat::vote_range || cheat == Cheat::replay_row || cheat == Cheat::foreign_row ||
                        cheat == Cheat::second_pseudonym;
  if (round == 0 && cheat == Cheat::replay_row) {
    KavoriClient::set_malicious_client();
    clients[0].plan_cheat(cheat);
  }
  // The entity keeps the row it hands client 0 after round 0's epoch.
  if (round == 0 && cheat == Cheat::stale_row) entity.plan_cheat(cheat);
  if (round != 1) return;
  if (byClient) {
    KavoriClient::set_malicious_client();
    if (cheat == Cheat::vote_range) clients[0].plan_cheat(cheat);
    if (cheat == Cheat::second_pseudonym) register_again();
    return;
  }
  KavoriServer::set_malicious_server();
  auto& servers = entity.get_servers();
  if (cheat == Cheat::generator) servers.back().plan_cheat(cheat);
  if (cheat == Cheat::tally || is_half_cheat(cheat)) servers.front().plan_cheat(cheat);
  if (cheat == Cheat::score) entity.plan_cheat(cheat);
}

void Simulation::register_again() {
  // Registers a copy of client 0, so the clients vector keeps its length and its indices still
  // match the model.
  KavoriClient again = clients[0];
  entity.add_new_client(again);
}

void Simulation::follow_row_cheats(unsigned round, std::vector<DrawnRow>& drawn,
                                   const std::vector<std::size_t>& owners) {
  if (drawn.empty()) return;
  DrawnRow& row = drawn[0];
  // Must run before the model casts this round's rows: for an entry that is not replaced, the vote
  // in force is the one the model still holds. Entries are stored by position, not by client
  // index.
  if (round == 0 && settings.cheat == Cheat::replay_row) {
    // The whole row client 0 sent, position by position.
    replayableRow.clear();
    for (std::size_t owner : owners)
      replayableRow.push_back(row.replace[owner] ? row.votes[owner] : model.get_vote(0, owner));
  }
  // A refused row changes nothing on the servers, so the model has no cheat to follow.
  if (!row.accepted) return;
  if (cheats_now(Cheat::vote_range, round)) {
    // Honest votes lie in 0 to voteValues - 1, so voteValues is the first value out of range. It
    // lands on the client at position 0.
    row.votes[owners[0]] = settings.voteValues;
    row.replace[owners[0]] = true;
  }
  if (cheats_now(Cheat::replay_row, round))
    for (std::size_t p = 0; p < owners.size(); ++p) {
      row.votes[owners[p]] = replayableRow[p];
      row.replace[owners[p]] = true;
    }
}

// Compares each client's fresh generator with the servers' and stops the run at the first
// mismatch, since no expected score can be given for such a client.
void Simulation::require_servers_generator(unsigned round) const {
  std::string proof;
  const Curvepoint generator = entity.get_fresh_generator(proof);
  for (std::size_t i = 0; i < clients.size(); ++i)
    if (clients[i].get_fresh_generator() != generator)
      throw UnmodelledCheatError("round " + std::to_string(round) +
                                 ": the generator cheat went through (placeholder proofs catch nothing): client " +
                                 std::to_string(i) +
                                 " took a fresh generator the servers did not make, so its pseudonym is unknown to "
                                 "them and the model cannot say what it decrypts; the run stops");
}

void Simulation::run_round(unsigned round) {
  plan_cheat(round);
  std::vector<DrawnRow> drawn;
  {
    const ObservedPhase phase(observer, Phase::voting);
    // The class-wide flag is set by plan_cheat, so the foreign row is sent only once the cheat has
    // been armed.
    const bool foreignRow = cheats_now(Cheat::foreign_row, round) && KavoriClient::malicious_client;
    drawn = cast_votes(generator, entity, clients, settings.newVotes, settings.voteValues, foreignRow);
  }
  std::vector<std::size_t> owners(drawn.size());
  // Inverts the client-to-position mapping: positions 2, 0, 1 for clients 0, 1, 2 give owners 1,
  // 2, 0.
  for (std::size_t i = 0; i < drawn.size(); ++i) owners[drawn[i].position] = i;
  follow_row_cheats(round, drawn, owners);
  for (std::size_t i = 0; i < drawn.size(); ++i)
    if (drawn[i].accepted) model.cast(i, drawn[i].votes, drawn[i].replace);

  // Placeholder proofs let the tally and score cheats through: the
  // participant at position 0 gets one more than its score from now on, and
  // client 0 decrypts one more than its score this round.
  const bool letThrough = !entity.get_proof_settings().zero_knowledge() && !clients.empty();
  const bool shiftedTally = letThrough && cheats_now(Cheat::tally, round);
  const bool shiftedScore = letThrough && cheats_now(Cheat::score, round);
  // Predicted before the epoch, so a score that outgrows the limit is reported by client and value
  // instead of surfacing as a failed decryption. A score equal to the limit passes.
  std::vector<mpz_class> expected = model.next_scores();
  if (shiftedTally) expected[owners[0]] += 1;
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (expected[i] + (shiftedScore && i == 0 ? 1 : 0) > settings.scoreLimit)
      throw ScoreLimitError("round " + std::to_string(round) + ": the score of client " + std::to_string(i) +
                            " would be " + expected[i].get_str() + ", beyond the decryption limit " +
                            std::to_string(settings.scoreLimit) +
                            (settings.scoreLimit < KavoriClient::maxScoreLimit ? " (raise it with --score-limit)" : ""));
  // The prediction above has already ruled out scores beyond the limit, so a limit error here
  // means that the servers and the model disagree.
  try {
    entity.epoch();
  } catch (const DecryptionLimitError& e) {
    throw ScoreCheckError("score check failed: round " + std::to_string(round) + ": " + e.what() +
                          " (the model expected every score within the limit)");
  }
  for (auto& client : clients) entity.transmit_score(client);
  model.advance();
  // advance recomputes the scores from the votes and loses the extra one, so it is written back
  // and weighs in later rounds. The score cheat is not written back, as it alters one decryption
  // only.
  if (shiftedTally) model.set_score(owners[0], expected[owners[0]]);
  if (cheats_now(Cheat::generator, round)) require_servers_generator(round);

  for (std::size_t i = 0; i < clients.size(); ++i) {
    const mpz_class decrypts = model.get_scores()[i] + (shiftedScore && i == 0 ? 1 : 0);
    if (clients[i].get_score().value() != decrypts)
      throw ScoreCheckError("score check failed: round " + std::to_string(round) + ", client " + std::to_string(i) +
                            ": decrypted " + clients[i].get_score().value().get_str() + ", expected " +
                            decrypts.get_str());
  }
}

}  // namespace kavori
