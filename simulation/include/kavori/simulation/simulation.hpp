// The simulation: an entity of servers and a list of clients that run rounds
// in which every client replaces some of its votes with random values, the
// servers run an epoch and every client receives its new score. By default
// two servers, five clients and three rounds, three new votes in 0 ... 3 per
// client and round.
//
// The simulated choices come from Park and Miller's minimal-standard
// generator (x := 16807 x mod 2^31 - 1) and from nothing else, mapped to
// votes and shuffles by our own rejection sampling, so the draws are the same
// with every standard library. All cryptographic randomness comes from the
// kit's random device. The driver keeps a plaintext model of the tally and
// checks every score the clients decrypt against it.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "kavori/protocol/client.hpp"
#include "kavori/protocol/phase_observer.hpp"
#include "kavori/protocol/proof_mode.hpp"
#include "kavori/protocol/refusal.hpp"
#include "kavori/protocol/server_entity.hpp"
#include "kavori/simulation/score_model.hpp"

namespace kavori {

using SimulationGenerator = std::minstd_rand0;

inline constexpr std::size_t simulationServers = 2;
inline constexpr std::size_t simulationClients = 5;
inline constexpr unsigned simulationRounds = 3;
inline constexpr std::size_t simulationNewVotes = 3;
// Votes are drawn from 0 ... voteValues - 1.
inline constexpr std::uint32_t voteValues = 4;
// The state that seeding from an empty seed sequence gives.
inline constexpr std::uint32_t simulationSeed = 1748231264;

// Seeded from an empty seed sequence: state simulationSeed.
SimulationGenerator make_simulation_generator();
// Uniform in [0, bound), bound >= 1, by rejection sampling: draws that fall
// into the incomplete last block of the generator's range are drawn again.
std::uint32_t draw_below(SimulationGenerator& generator, std::uint32_t bound);
// Fisher-Yates: for i from the last position down to 1, swap position i with
// one drawn from [0, i].
void shuffle(SimulationGenerator& generator, std::vector<bool>& flags);

// What one client drew in a round: votes[j] is its vote about client j of
// the list (registration order), and replace[j] says whether it replaced its
// vote about client j.
struct DrawnRow {
  std::vector<std::uint32_t> votes;
  std::vector<bool> replace;
  // The servers stored the row (no server refused it).
  bool accepted = true;
  // Where the client's pseudonym stands in the servers' order.
  std::size_t position = 0;
};

// The voting half of a round: every client, in list order, draws one vote in
// [0, values) about each client in list order, then shuffles newVotes true
// flags among them, and sends the row in the servers' pseudonym order (the
// vote about a client at that client's position). The draws thus decide
// which client each vote concerns, whatever order the pseudonyms take, and a
// seed fixes every score. The entity takes all the rows at once
// (receive_votes), so each server checks their proofs in one batch. Returns
// the draws, in list order. With
// foreignRow, client 0's row goes out under client 1's pseudonym (the
// foreign-row cheat; needs two clients).
std::vector<DrawnRow> cast_votes(SimulationGenerator& generator, KavoriServerEntity& entity,
                                 std::vector<KavoriClient>& clients, std::size_t newVotes,
                                 std::uint32_t values = voteValues, bool foreignRow = false);

// One round: cast_votes with votes in 0 ... 3, the entity's epoch, and every
// client's score delivery.
void epoch(SimulationGenerator& generator, KavoriServerEntity& entity, std::vector<KavoriClient>& clients,
           std::size_t newVotes);

// The numbers of a run.
struct SimulationSettings {
  std::size_t clients = simulationClients;
  std::size_t servers = simulationServers;
  unsigned rounds = simulationRounds;
  std::size_t newVotes = simulationNewVotes;
  std::uint32_t voteValues = kavori::voteValues;
  // The score every participant registers with.
  std::uint64_t initialScore = 0;
  // The generator's first state, in [1, 2^31 - 2].
  std::uint32_t seed = simulationSeed;
  // The largest score the servers and clients decrypt.
  std::uint64_t scoreLimit = KavoriClient::scoreSearchLimit;
  // How the parties prove (placeholder or zero-knowledge).
  ProofMode proofs = ProofMode::placeholder;
  // The cheat of the run, made once in round 1 (runs of at least two
  // rounds): caught in zero-knowledge mode, let through by placeholder
  // proofs.
  std::optional<Cheat> cheat;
};

// A decrypted score that differs from the model's, or a decryption that
// failed where the model expected none: the arithmetic went wrong.
class ScoreCheckError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A round that would produce a score beyond the decryption limit: stopped
// before its epoch, so that nothing is decrypted in vain.
class ScoreLimitError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A cheat that went through (placeholder proofs catch nothing) and left
// scores that the model cannot know: a client that took a fresh generator
// the servers did not make, under a pseudonym they do not know. The run
// stops there rather than check scores it cannot predict.
class UnmodelledCheatError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A run, round by round. The observer (none by default) sees every phase
// and the tally's progress.
class Simulation {
 public:
  // The servers keep their vote matrices in stores that `store` builds, the
  // clients their vote rows in stores that `rows` builds.
  explicit Simulation(const SimulationSettings& settings, PhaseObserver* observer = nullptr,
                      const VoteMatrixStoreFactory& store = LocalVoteMatrixStore::factory(),
                      const VoteRowStoreFactory& rows = LocalVoteRowStore::factory());

  // Where every refusal of the run goes: the entity's and its servers', and
  // client i's as client i (clients built later too); nullptr for standard
  // error. Not owned.
  void set_refusal_reporter(RefusalReporter* reporter);

  // Builds every client and registers all of them at once (phase
  // registration).
  void register_clients();
  // Round k: voting, the model's look-ahead (ScoreLimitError), the epoch,
  // score delivery and the check of every client's score (ScoreCheckError).
  // In round 1 the run's cheat, if any, is made; the model follows what the
  // honest parties accepted: a refused row is not cast, and a cheat that
  // went through is modelled (a vote of V, a replayed row, a shifted score,
  // a score ciphertext of another value) or, where it cannot be (a foreign
  // fresh generator), stops the run (UnmodelledCheatError).
  void run_round(unsigned round);

  const KavoriServerEntity& get_entity() const { return entity; }
  const std::vector<KavoriClient>& get_clients() const { return clients; }
  const SimulationGenerator& get_generator() const { return generator; }
  // The model the scores are checked against; tests alter it to see the
  // check fail.
  ScoreModel& get_model() { return model; }

 private:
  SimulationSettings settings;
  PhaseObserver* observer;
  RefusalReporter* reporter = nullptr;
  VoteRowStoreFactory rows;
  KavoriServerEntity entity;
  std::vector<KavoriClient> clients;
  SimulationGenerator generator;
  ScoreModel model;

  // Client 0's row of round 0 in the servers' order then, which the
  // replay-row cheat sends again in round 1.
  std::vector<std::uint32_t> replayableRow;

  // Arms the run's cheat at the start of round `round` (round 1; the
  // replay of a row is armed in round 0, whose row it replays).
  void plan_cheat(unsigned round);
  // The second-pseudonym cheat: client 0 registers again.
  void register_again();
  // Whether the run's cheat is `cheat`, made in this round.
  bool cheats_now(Cheat cheat, unsigned round) const { return round == 1 && settings.cheat == cheat; }
  // Client 0's row as the servers stored it, where a row cheat went
  // through; keeps round 0's row for a replay.
  void follow_row_cheats(unsigned round, std::vector<DrawnRow>& drawn, const std::vector<std::size_t>& owners);
  // Stops the run if a client took a fresh generator the servers did not
  // make (the generator cheat, let through).
  void require_servers_generator(unsigned round) const;
};

}  // namespace kavori
