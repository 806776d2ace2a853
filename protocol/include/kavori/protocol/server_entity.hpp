// KavoriServerEntity: a group of servers that act as one service towards the
// clients. Its servers share the first server's BGN key pair and blinding
// generator and each has its own seeds; between operations they hold the same
// per-participant data. The entity registers clients, forwards vote rows,
// runs the two-part epoch across its servers one after another, turns every
// new score into an ElGamal ciphertext for its owner's new pseudonym, and
// delivers scores and vote rows. It checks no proof itself: each goes to the
// party that checks it.
//
// Every participant registers with the entity's starting score (0, the
// class-wide default tally, unless the constructor is given another). A
// phase observer, if one is set, sees every phase the entity runs and the
// tally's progress; it is not owned, and copies of the entity share it.
//
// Refusals (kavori/protocol/refusal.hpp) go to one reporter for the entity
// and its servers, server j reporting as server j; the clients' own go to
// theirs.
//
// Threads: like its servers, an entity is used from one thread at a time and
// runs its own loops on the library's threads.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/scalar.hpp"
#include "kavori/protocol/eg_ciphertext.hpp"
#include "kavori/protocol/client.hpp"
#include "kavori/protocol/phase_observer.hpp"
#include "kavori/protocol/proof.hpp"
#include "kavori/protocol/refusal.hpp"
#include "kavori/protocol/server.hpp"
#include "kavori/protocol/vote_matrix_store.hpp"

namespace kavori {

class KavoriServerEntity {
 public:
  // max(serverCount, 1) servers; 0 is reported and builds one. Every
  // server keeps its vote matrix in a store that `store` builds.
  // `proofs` is handed to every server (and, through get_proof_settings,
  // to the clients built for the entity): placeholder by default.
  explicit KavoriServerEntity(std::size_t serverCount, const Scalar& startingScore = KavoriServer::defaultTally(),
                              const VoteMatrixStoreFactory& store = LocalVoteMatrixStore::factory(),
                              const ProofSettings& proofs = {});
  const ProofSettings& get_proof_settings() const { return proofSettings; }
  // The digest of the servers' pseudonym order, which zero-knowledge vote
  // rows are bound to (KavoriClient::set_pseudonym_order).
  Transcript::Digest pseudonym_order() const;
  // The cheat the entity makes once while KavoriServer::malicious_server is
  // set (score: the next client it delivers a score to gets a ciphertext of
  // another value).
  void plan_cheat(Cheat cheat) { cheats.plan(cheat); }

  // The observer of every later phase; nullptr (the default) for none.
  void set_phase_observer(PhaseObserver* observer) { this->observer = observer; }
  // Where the refusals of the entity and its servers go; nullptr (the
  // default) for standard error. Not owned; copies of the entity share it.
  void set_refusal_reporter(RefusalReporter* reporter);
  // The last refusal, by the entity or one of its servers, of the
  // constructor or the last add_new_client(s), receive_vote or epoch; none
  // if they refused nothing.
  const std::optional<Refusal>& last_refusal() const { return refusals.last_refusal(); }
  // The largest score decrypted: by the servers in a tally (every server's
  // BGN decryption limit) and by every client the entity registers or
  // delivers a score to (its score limit). 1 ... 2^32; std::invalid_argument
  // for any other, and the limit stays.
  void set_score_limit(std::uint64_t limit);
  const Scalar& get_starting_score() const { return startingScore; }

  BGNPublicKey get_bgn_public_key() const;
  Curvepoint get_blinding_generator() const;
  // F = elGamalGenerator * (every server's current seed, in server order).
  Curvepoint get_fresh_generator(std::string& proof) const;

  // Registers the client with every server and hands it the fresh
  // generator, its default tally and its vote row.
  void add_new_client(KavoriClient& client);
  // The same for several clients at once, in order: every server grows its
  // matrix and passes its state on once for the whole batch, not once per
  // client, and every client's row covers all of them.
  void add_new_clients(std::vector<KavoriClient>& clients);
  // Hands the row to every server; each checks the proof itself. Entry i
  // of the row is the vote about the participant at position i of the
  // servers' pseudonyms (binary_search gives a participant's position), one
  // entry per participant (kavori/protocol/plain_vote_row.hpp builds the
  // votes in that order).
  void receive_vote(const std::string& proof, const std::vector<CurveBipoint>& votes,
                    const Curvepoint& shortTermPublicKey);
  void receive_vote(const std::string& proof, const VoteRowStore& votes, const Curvepoint& shortTermPublicKey);
  // Rows of many senders, every server checking them in one batch
  // (KavoriServer::receive_votes); whether every server stored each.
  std::vector<bool> receive_votes(std::span<const SentVoteRow> rows);
  // An encryption of the starting score for the pseudonym; nothing is stored.
  EGCiphertext get_default_tally(std::string& proof, const Curvepoint& shortTermPublicKey) const;
  // The participant's score ciphertext from the last epoch, found by its
  // pseudonym; a participant without one (no epoch yet, or registered since)
  // gets its default tally, which is what its score is.
  EGCiphertext get_current_tally(std::string& proof, const Curvepoint& shortTermPublicKey) const;
  // Delivers the new fresh generator, the client's score and its vote row.
  void transmit_score(KavoriClient& client) const;
  // Tallies, moves every server to a new fresh generator, and encrypts the
  // new scores: under BGN as the servers' next previous tallies, and under
  // ElGamal for each participant's new pseudonym.
  void epoch();

  std::vector<Scalar> tally_scores(std::string& proof);
  std::size_t binary_search(const Curvepoint& pseudonym) const;
  // The servers, for inspection and for restoring a saved state on them.
  const std::vector<KavoriServer>& get_servers() const { return servers; }
  std::vector<KavoriServer>& get_servers() { return servers; }

  static std::string generate_valid_default_tally_proof(const EGCiphertext&, const Scalar&) {
    return make_placeholder_proof();
  }
  static std::string generate_epoch_round_one_proof(const std::string&, const std::string&) {
    return make_placeholder_proof();
  }
  static std::string generate_epoch_proof(const std::string&, const EGCiphertext&) { return make_placeholder_proof(); }

 private:
  // The position in encryptedScores of the participant with this pseudonym.
  std::optional<std::size_t> score_position(const Curvepoint& shortTermPublicKey) const;
  // Hands the client its row from the first server, as a row of the
  // client's kind.
  void deliver_votes(KavoriClient& client, const Curvepoint& pseudonym, bool isDefault) const;
  // Keeps the server's refusal, if it made one, as the entity's last.
  void heard_from(const KavoriServer& server);
  // Zero-knowledge mode (entity_proofs.cpp). What opens a new score's two
  // ciphertexts: the score, the ElGamal randomness and the BGN randomness.
  struct ScoreOpening {
    Scalar score;
    Scalar lambda;
    Scalar rho;
  };
  // score * Hg + rho * H' (G2), the BGN tally the opening opens.
  TwistBipoint encrypted_tally(const ScoreOpening& opening) const;
  // The update proof with which the second halves begin: one score proof per
  // participant that its new tally and its ciphertext encrypt one score,
  // for the pseudonyms that carry both seeds and the new fresh generator.
  std::string score_update(const std::vector<ScoreOpening>& openings, const std::vector<TwistBipoint>& tallies,
                           const std::vector<Curvepoint>& pseudonyms, const Curvepoint& freshGenerator) const;
  // scoreProofs for the final encryptedScores: each one's Merkle path in the
  // tree of the state the epoch ended with, which the first server holds
  // from the last half it made or checked (kavori/proof/state_inclusion.hpp):
  // the entity computes no root of its own. The second halves re-randomised
  // the ciphertexts, so no opening of the entity's opens them any more.
  void take_score_paths();
  // After an epoch: every server takes the new fresh generator from the
  // chain of all servers' honest links, and the chain handed to clients is
  // made (where a generator cheat may fire).
  void gather_generator_chain();
  // The default tally's proof for the ciphertext made with lambda.
  std::string default_tally_proof(const EGCiphertext& tally, const Curvepoint& pseudonym,
                                  const Curvepoint& freshGenerator, const Scalar& lambda) const;
  // The first server's tally; in zero-knowledge mode with two servers or
  // more, checked by the second against its own state before the epoch,
  // and if it refuses, made again (honestly: a cheat fires once) and
  // checked again.
  std::vector<Scalar> checked_tally(std::string& proof);
  // Hands the client the epoch's fresh generator; if it refuses, the
  // servers' chain is asked for again and handed once more.
  void deliver_generator(KavoriClient& client) const;
  // Hands the client its score (the score cheat hands it another first);
  // if it refuses, hands the servers' own once more.
  void deliver_score(KavoriClient& client, const EGCiphertext& tally, const std::string& proof) const;

  // Exports the state of servers[from] and imports it into servers[to].
  void pass_state(std::size_t from, std::size_t to, const std::string& proof);
  // Hands server `from`'s update of an epoch half on: to the next server
  // (placeholder mode; from is not the last), or to every other server, each
  // of which checks it against its own state, the half's input
  // (zero-knowledge mode).
  void hand_on(std::size_t from, const std::string& proof);

  std::vector<KavoriServer> servers;
  Scalar startingScore;
  std::uint64_t scoreLimit = KavoriClient::scoreSearchLimit;
  PhaseObserver* observer = nullptr;
  RefusalChannel refusals{{PartyRole::entity}};
  ProofSettings proofSettings;
  mutable CheatPlan cheats;
  // The stale-row cheat's row and proof: the first row handed out after an
  // epoch while the cheat is planned.
  mutable std::optional<std::pair<std::vector<CurveBipoint>, std::string>> staleRow;
  // The fresh generator's chain as the servers made it at the end of the
  // last epoch (zero-knowledge mode), handed to every client.
  std::string generatorChain;
  Curvepoint chainedGenerator;
  std::vector<EGCiphertext> encryptedScores;
  std::vector<std::string> scoreProofs;
  // The pseudonyms, sorted, that the entries of encryptedScores belong to, as
  // they stood at the end of the last epoch.
  std::vector<Curvepoint> scoredPseudonyms;
};

}  // namespace kavori
