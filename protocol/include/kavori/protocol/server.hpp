// KavoriServer: one reputation server. It holds the BGN key pair that all
// servers of an entity share, the blinding generator H on which scores are
// encoded, its own epoch seeds, and three collections with one entry per
// registered participant, all indexed by the participant's position in the
// list of pseudonyms (ascending as the last epoch sorted it, followed by the
// participants registered since, in registration order): the pseudonym, the
// BGN encryption (in G2) of the participant's score from the last epoch, and
// the participant's row of BGN-encrypted votes (in G1). voteMatrix[r][c] is
// r's vote about c.
//
// The parties refuse and do not throw: a rejected proof, a registration of
// a pseudonym registered already, a vote row that is not for a registered
// participant or not one vote per participant, and an update whose parts
// disagree change nothing and are reported
// (kavori/protocol/refusal.hpp; by default one line on standard error, a
// rejected proof's beginning "Could not verify").
//
// What throws, none of which the system's own code provokes:
// - std::invalid_argument: add_new_clients with proofs and pseudonyms of
//   different counts; tally_scores when the previous tallies are not one
//   per participant; epoch_part_one with scores, epoch_part_two with score
//   ciphertexts, not one per participant; set_score_limit above 2^32;
// - std::logic_error: epoch_part_two before any first half has drawn a next
//   seed, or in zero-knowledge mode before the server has taken a
//   fresh-generator chain (registration or the entity's epoch gives it one);
//   in zero-knowledge mode, epoch_part_one with another generator or other
//   scores, epoch_part_two with other ciphertexts, than the epoch's halves
//   have reached (begin_first_halves, begin_second_halves and the halves
//   taken since);
// - TallyDecryptionError (kavori/protocol/tally_error.hpp): tally_scores when
//   a sum lies beyond the decryption limit (set_score_limit);
// - the vote matrix store's own errors, and std::bad_alloc.
//
// Threads: a server is used from one thread at a time; its loops over
// participants and cells run on the library's threads themselves
// (kavori/bgn/threads.hpp), with the same results for any thread count.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/prepared_twist_bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/bgn/scalar.hpp"
#include "kavori/proof/epoch_half_data.hpp"
#include "kavori/proof/epoch_half_proof.hpp"
#include "kavori/proof/state_inclusion.hpp"
#include "kavori/protocol/eg_ciphertext.hpp"
#include "kavori/protocol/local_vote_matrix_store.hpp"
#include "kavori/protocol/phase_observer.hpp"
#include "kavori/protocol/proof.hpp"
#include "kavori/protocol/proof_mode.hpp"
#include "kavori/protocol/refusal.hpp"
#include "kavori/protocol/sent_vote_row.hpp"
#include "kavori/protocol/tally_error.hpp"
#include "kavori/protocol/vote_matrix_store.hpp"

namespace kavori {

namespace detail {
struct HalfUpdate;
}

class KavoriServer {
 public:
  using VoteMatrix = std::vector<std::vector<CurveBipoint>>;

  // A pseudonym with the position it had before a re-sort; ordered by the
  // pseudonym alone.
  struct SortingType {
    Curvepoint pseudonym;
    std::size_t index;

    bool operator<(const SortingType& b) const { return pseudonym < b.pseudonym; }
  };

  // Class-wide constants, built on first use: the G1 generator from which
  // every fresh generator is made, the group order n, and the score and vote
  // (both 0) that stand for a participant until it has others.
  static const Curvepoint& elGamalGenerator();
  static const Scalar& scalarN();
  static const Scalar& defaultTally();
  static const Scalar& defaultVote();

  // Adversary switches of a simulated attack; the placeholder proofs make
  // every verifier answer the same whichever is set.
  static inline bool malicious_server = false;
  static inline bool malicious_client = false;
  static void set_malicious_server() { malicious_server = true; }
  static void set_malicious_client() { malicious_client = true; }

  // A server with a newly generated key pair and blinding generator. Its
  // vote matrix lives in the store that `store` builds for its key (by
  // default in this process).
  // `proofs` says how it proves and checks (placeholder by default).
  explicit KavoriServer(const VoteMatrixStoreFactory& store = LocalVoteMatrixStore::factory(),
                        const ProofSettings& proofs = {});
  // A server that shares an existing key pair and blinding generator; it
  // draws its own seed.
  KavoriServer(const BGN& bgn, const Curvepoint& blindingGenerator,
               const VoteMatrixStoreFactory& store = LocalVoteMatrixStore::factory(),
               const ProofSettings& proofs = {});

  BGNPublicKey get_bgn_public_key() const;
  Curvepoint get_blinding_generator() const;
  const BGN& get_bgn_details() const;

  // Where the server's refusals go (nullptr, the default: standard error),
  // and its index as a party (its entity sets its position).
  void set_refusal_reporter(RefusalReporter* reporter, std::size_t index = 0);
  // The last refusal of the last add_new_client(s), receive_vote(s) or
  // import_updates; none if it refused nothing.
  const std::optional<Refusal>& last_refusal() const { return refusals.last_refusal(); }

  // The context every proof of this server is bound to: its epoch (0 until
  // its first second half, one more after each) and its index in its entity.
  const ProofSettings& get_proof_settings() const { return proofSettings; }
  ProofContext proof_context() const { return {epochNumber, refusals.party().index}; }
  // Zero-knowledge registration on a server that imports the first
  // server's state: checks every key proof itself (and keeps the keys), so
  // that it refuses what the first server should have refused, and takes
  // the starting score the newcomers' tallies must hold.
  void check_registrations(const std::vector<std::string>& proofs, const std::vector<Curvepoint>& shortTermPublicKeys,
                           const Scalar& startingScore);
  // Zero-knowledge mode: appends this server's link to the fresh
  // generator's chain in proof and returns the next generator (mayCheat:
  // a planned generator cheat may fire, as in what goes to clients).
  Curvepoint add_generator_link(std::string& proof, const Curvepoint& generator, bool mayCheat) const;
  // Takes the epoch's fresh generator from a chain that verifies from
  // elGamalGenerator, has this epoch and this server's own link; false
  // (and nothing changes) otherwise.
  bool take_generator_chain(std::string_view proof);
  // Zero-knowledge epochs: what every server needs to prove and check the
  // halves of an epoch, handed over by the entity (as the scores are to
  // check the tally): the scores the first halves start from, then the
  // score ciphertexts and the new fresh generator F' the second halves
  // start from. Every half's update is then checked by every other server
  // against its own state, which is the half's input.
  // The state the second halves start from comes with the entity's score
  // proofs.
  void begin_first_halves(const std::vector<Scalar>& scores);
  void begin_second_halves(const std::vector<EGCiphertext>& encryptedScores, const Curvepoint& freshGenerator);
  // After an epoch half of this server's cheat (Cheat::columns ...
  // Cheat::old_seed) was refused: takes the honest half it kept instead and
  // sets proof to its update proof (and encryptedScores to its ciphertexts,
  // second half). False, and nothing changes, if there is none to redo.
  bool redo_half(std::string& proof, std::vector<EGCiphertext>& encryptedScores);
  // The proof that a row handed out at registration holds default votes.
  std::string default_row_proof(const std::vector<CurveBipoint>& cells) const;
  // Zero-knowledge mode: the path of the score ciphertext of the participant
  // at `position` in the tree of the state the last epoch ended with, as
  // this server made or checked its last half (kavori/proof/
  // state_inclusion.hpp); empty, which no client takes, while an epoch runs,
  // before the first, or for a position beyond it. get_current_votes_by
  // hands the row with its path in the same tree.
  std::string score_inclusion_proof(std::size_t position) const;

  // The cheat this server makes once, in the next step it applies to, while
  // malicious_server is set (generator, tally).
  void plan_cheat(Cheat cheat) { cheats.plan(cheat); }
  // Zero-knowledge mode: whether the tally proof of server `prover` shows
  // that every score is the decryption of its column sum over this server's
  // own vote matrix and previous tallies (as they stand before the epoch);
  // refuses ("Could not verify proof of correct tally.") if not. Placeholder
  // mode accepts "PROOF".
  bool check_tally(const std::string& proof, const std::vector<Scalar>& scores, std::size_t prover);

  // Registration: stores the pseudonym with an encryption of the starting
  // score and a new row and column of distinct encryptions of the default
  // vote, as the last participant. It does not re-sort: every other
  // participant keeps its position until the next epoch re-sorts everyone,
  // so a vote row delivered since the last epoch still has each vote at its
  // participant's position, and the votes a client keeps land on the
  // participants it meant. proofOut is set only when the key proof is
  // accepted.
  void add_new_client(const std::string& proof, std::string& proofOut, const Curvepoint& shortTermPublicKey,
                      const Scalar& startingScore = defaultTally());
  // The same for several participants at once, in order, with one growth of
  // the vote matrix: entry i of each vector belongs to one participant, and
  // proofsOut[i] is set only when proofs[i] is accepted (proofsOut is first
  // given one entry per pseudonym, keeping those it had). Throws
  // std::invalid_argument for vectors of different lengths.
  void add_new_clients(const std::vector<std::string>& proofs, std::vector<std::string>& proofsOut,
                       const std::vector<Curvepoint>& shortTermPublicKeys,
                       const Scalar& startingScore = defaultTally());
  // The position of a registered pseudonym: a binary search over the
  // ascending pseudonyms that the last re-sort left (or an import brought),
  // then a look through the ones registered since. For one that is not
  // registered the result is where the binary search stopped (in [0, N) for
  // N >= 1, 0 for N = 0).
  std::size_t binary_search(const Curvepoint& pseudonym) const;
  // The position of a registered pseudonym; none if it is not registered.
  std::optional<std::size_t> registered_position(const Curvepoint& pseudonym) const;
  std::size_t participant_count() const { return pseudonyms.size(); }
  // A copy of the participant's vote row; empty if the pseudonym is not
  // registered, so nobody is handed another participant's row.
  std::vector<CurveBipoint> get_current_votes_by(std::string& proof, const Curvepoint& shortTermPublicKey) const;
  // The same into a row store (empty if not registered).
  void get_current_votes_by(std::string& proof, const Curvepoint& shortTermPublicKey, VoteRowStore& out) const;
  // Re-sorts all per-participant data by pseudonym and returns the
  // permutation applied: entry i is the old position of the participant now
  // at position i.
  std::vector<std::size_t> order_data();

  // Replaces the sender's vote row, whose entry i is the vote about the
  // participant at position i (the order above). A row from an
  // unregistered pseudonym, or with other than one entry per participant,
  // is reported and not stored.
  void receive_vote(const std::string& proof, const std::vector<CurveBipoint>& votes,
                    const Curvepoint& shortTermPublicKey);
  // The same from a row store of any kind.
  void receive_vote(const std::string& proof, const VoteRowStore& votes, const Curvepoint& shortTermPublicKey);
  // Rows of many senders, stored or refused as receive_vote would take them
  // one after another, with the same lines, but their proofs checked in
  // one batch (zero-knowledge: one random linear combination over all of
  // them, and if it fails each row alone, so that exactly the false rows
  // are refused). A pseudonym that sends twice has its second row checked
  // against what its first left. Whether each row was stored.
  std::vector<bool> receive_votes(std::span<const SentVoteRow> rows);
  // Score of participant c = sum over voters r of vote(r -> c) * score(r),
  // computed as one BGN sum of products in GT per participant, re-randomised
  // once (zero-knowledge mode: decrypted as it is, and proved to decrypt to
  // the scores, kavori/proof/tally_proof.hpp); only the sums are decrypted.
  // A planned tally cheat adds one to the score of the participant at
  // position 0, and the proof is about the shifted scores. Runs on the library's threads with the
  // same scores for every thread count. A sum beyond the decryption limit
  // throws TallyDecryptionError (a DecryptionLimitError) for the lowest such
  // participant. The observer, if any, hears of the cells (one vote times one
  // previous score) as they are done, from any thread.
  std::vector<Scalar> tally_scores(std::string& proof, PhaseObserver* progress = nullptr);
  // The largest score a tally decrypts (the BGN key's decryption limit).
  void set_score_limit(std::uint64_t limit) { bgnDetails.set_decryption_limit(limit); }
  // Every vote ciphertext re-randomised.
  void rerandomize_vote_matrix();

  // generator * currentSeed: one step of building the current fresh generator.
  Curvepoint add_seed_to_generator(std::string& proof, const Curvepoint& generator) const;
  // First half of an epoch: draws nextSeed, multiplies it into nextGenerator
  // and every pseudonym, re-sorts, re-randomises the votes and brings scores
  // (one per participant, in the old order) into the new order.
  void epoch_part_one(std::string& proof, Curvepoint& nextGenerator, std::vector<Scalar>& scores);
  // Second half: removes currentSeed from every pseudonym and every keyPart
  // of encryptedScores (one per participant, current order), re-sorts them
  // together, re-randomises the votes and makes nextSeed current. Throws
  // std::logic_error if no first half has drawn a next seed yet.
  void epoch_part_two(std::string& proof, std::vector<EGCiphertext>& encryptedScores);

  // The state that travels between servers: tallies, pseudonyms, votes.
  void export_updates(std::vector<TwistBipoint>& previousTallies, std::vector<Curvepoint>& pseudonyms,
                      VoteMatrix& voteMatrix) const;
  // The tallies and pseudonyms of an update; its cells stay in
  // get_vote_matrix().
  void export_updates(std::vector<TwistBipoint>& previousTallies, std::vector<Curvepoint>& pseudonyms) const;
  // Takes over another server's state (in its order) if the proof holds
  // and the three collections describe one set of participants (as many
  // tallies and rows as pseudonyms, every row that long); otherwise reports
  // and changes nothing. In zero-knowledge mode the proof is a
  // registration's, an epoch half's or the score update's, never the
  // placeholder (tests and saved states use restore_state).
  void import_updates(const std::string& proof, const std::vector<TwistBipoint>& previousTallies,
                      const std::vector<Curvepoint>& pseudonyms, const VoteMatrix& voteMatrix);
  // The same with the vote matrix taken from another server's store, so
  // that the cells pass from store to store (and, for stores spread over
  // processes, stay where they are) instead of through a copy here.
  void import_updates(const std::string& proof, const std::vector<TwistBipoint>& previousTallies,
                      const std::vector<Curvepoint>& pseudonyms, const VoteMatrixStore& voteMatrix);
  // The store that holds the vote matrix.
  const VoteMatrixStore& get_vote_matrix() const { return *voteMatrix; }
  // The owner's restore of a saved state (in its order), in either mode:
  // no message from another party, so no proof; what import_updates takes,
  // without the check of its proof. std::invalid_argument, and nothing
  // changes, unless the three collections describe one set of participants.
  void restore_state(const std::vector<TwistBipoint>& previousTallies, const std::vector<Curvepoint>& pseudonyms,
                     const VoteMatrix& voteMatrix);

  // Placeholder proofs: generators give "PROOF", verifiers accept exactly it.
  static std::string generate_valid_fresh_generator_proof(const std::string&) { return make_placeholder_proof(); }
  static std::string generate_votes_valid_proof(const std::vector<CurveBipoint>&, const Curvepoint&) {
    return make_placeholder_proof();
  }
  static std::string generate_proof_of_added_user(const Curvepoint&) { return make_placeholder_proof(); }
  static std::string generate_score_proof(const EGCiphertext&) { return make_placeholder_proof(); }
  static std::string generate_proof_of_correct_tally(const std::vector<Quadripoint>&, const std::vector<Scalar>&) {
    return make_placeholder_proof();
  }
  static std::string generate_proof_of_shuffle(const std::vector<std::size_t>&) { return make_placeholder_proof(); }
  static bool verify_valid_key_proof(const std::string& proof, const Curvepoint&) {
    return is_placeholder_proof(proof);
  }
  static bool verify_vote_proof(const std::string& proof, const std::vector<CurveBipoint>&, const Curvepoint&) {
    return is_placeholder_proof(proof);
  }
  static bool verify_vote_proof(const std::string& proof, const VoteRowStore&, const Curvepoint&) {
    return is_placeholder_proof(proof);
  }
  static bool verify_update_proof(const std::string& proof, const std::vector<TwistBipoint>&,
                                  const std::vector<Curvepoint>&, const VoteMatrix&) {
    return is_placeholder_proof(proof);
  }
  // The same statement with the votes in a store.
  static bool verify_store_update_proof(const std::string& proof, const std::vector<TwistBipoint>&,
                                        const std::vector<Curvepoint>&, const VoteMatrixStore&) {
    return is_placeholder_proof(proof);
  }

 private:
  // Where a binary search of the first sortedPrefix pseudonyms stops.
  std::size_t search_sorted_prefix(const Curvepoint& pseudonym) const;
  // Takes over tallies and pseudonyms of an import and finds their sorted
  // prefix.
  void take_over(const std::vector<TwistBipoint>& previousTallies, const std::vector<Curvepoint>& pseudonyms);
  // Zero-knowledge mode (server_proofs.cpp). Whether a registration's key
  // proof holds (in zero-knowledge mode: the chain of the fresh generator,
  // with this server's own link, and the key proof for this epoch, for a
  // long-term key and a pseudonym not registered yet; the key is then
  // kept).
  bool key_accepted(const std::string& proof, const Curvepoint& pseudonym);
  // Whether a registration's newcomer is admitted: its key proof accepted
  // (RefusalKind::key_proof), and its pseudonym neither registered nor
  // among the batch's newcomers admitted before it
  // (RefusalKind::repeated_pseudonym); an admitted pseudonym joins the batch.
  bool newcomer_accepted(const std::string& proof, const Curvepoint& pseudonym, std::set<Curvepoint>& batch);
  // The proof that the cells and tallies of the participants from
  // `existing` on hold the defaults.
  std::string registration_proof(std::size_t existing, const Scalar& startingScore) const;
  // Whether an update's proof holds: a registration's (its defaults proof
  // about the participants beyond this server's) or an epoch half's.
  bool update_accepted(const std::string& proof, const std::vector<TwistBipoint>& previousTallies,
                       const std::vector<Curvepoint>& pseudonyms, const VoteMatrixStore& voteMatrix) const;
  // Whether each vote row's proof holds (zero-knowledge: for the sender's
  // stored row, this epoch, the participants and their order), checked in
  // one batch; the senders are distinct.
  std::vector<bool> vote_rows_hold(std::span<const SentVoteRow> rows) const;
  // Stores the row, or refuses it as receive_vote describes; whether it was
  // stored.
  bool store_vote(bool holds, const SentVoteRow& row);
  // The tally's proof about the sums and scores, after a planned tally
  // cheat (which shifts scores[0]) has had its chance.
  std::string tally_proof(const std::vector<Quadripoint>& sums, std::vector<Scalar>& scores);
  // The permutation that sorts the points: entry i is the position of the
  // i-th smallest.
  static std::vector<std::size_t> sorting_order(const std::vector<Curvepoint>& points);
  // Zero-knowledge epoch halves (server_shuffle.cpp): each is made as a
  // proved shuffle of the server's state (and the scores or score
  // ciphertexts) and returns its update proof; half_update_accepted checks
  // such an update against this server's state (keeping the tree of an
  // accepted second half's state in checkedTree), follow_half takes its
  // scores or ciphertexts and generator once it is imported.
  std::string shuffle_first_half(Curvepoint& nextGenerator, std::vector<Scalar>& scores);
  std::string shuffle_second_half(std::vector<EGCiphertext>& encryptedScores);
  bool half_update_accepted(std::string_view proof, const std::vector<TwistBipoint>& previousTallies,
                            const std::vector<Curvepoint>& pseudonyms, const VoteMatrixStore& voteMatrix) const;
  void follow_half(std::string_view proof);
  // Whether the update with which the second halves begin proves, for every
  // participant, that its new tally encrypts the score the first halves
  // handed on and its ciphertext (begin_second_halves) the same score.
  bool score_update_accepted(std::string_view proof, const std::vector<TwistBipoint>& previousTallies,
                             const std::vector<Curvepoint>& pseudonyms) const;
  // The one builder of a half's statement, for its prover and its
  // checkers: the context, this server's state as the inputs (but the
  // matrix, which the proof reads from the stores), and what the
  // halves have reached (the first half's generator and scores; the second
  // half's link of server `server` in the chain taken, F' and the score
  // ciphertexts). The outputs, the first half's link image and the second
  // half's final state are the caller's. None for a second half of a server
  // the chain has no link of.
  std::optional<EpochHalfData> half_data(EpochHalf half, std::size_t server) const;
  // Whether server's second half is the epoch's last: the chain taken has a
  // link per server.
  bool ends_epoch(std::size_t server) const { return server + 1 == chainGenerators.size(); }
  // Takes the half's lists as this server's state (its store already holds
  // the half's cells), and a second half's tree of them, and follows its
  // update proof, which it returns.
  std::string take_half(EpochHalfLists& lists, const std::string& proof, std::optional<FinalStateTree> tree);
  // A planned cheat of this half, if it fires: keeps the honest lists and
  // changes the ones handed on (kavori/protocol/proof_mode.hpp).
  void cheat_on_half(EpochHalfData& half, const EpochHalfWitness& witness);
  void refuse_update_proof();
  void refuse_mismatched_update();

  BGN bgnDetails;
  Curvepoint blindingGenerator;
  Scalar currentSeed;
  Scalar nextSeed;
  std::vector<TwistBipoint> previousTallies;
  std::vector<Curvepoint> pseudonyms;
  OwnedVoteMatrixStore voteMatrix;
  // The leading pseudonyms in ascending order: all of them after a re-sort;
  // the ones registered since follow in registration order.
  std::size_t sortedPrefix = 0;
  RefusalChannel refusals{{PartyRole::server}};
  ProofSettings proofSettings;
  std::uint64_t epochNumber = 0;
  mutable CheatPlan cheats;
  // The fresh generator of the epoch, from the last chain taken.
  Curvepoint freshGenerator;
  // Every long-term key admitted (zero-knowledge mode).
  std::unordered_set<Curvepoint, CurvepointHash> longTermKeys;
  // The starting score of the registrations it checks.
  Scalar registrationScore;
  // F_1 ... F_k of the last fresh-generator chain taken: the links of the
  // current seeds, which the second halves remove.
  std::vector<Curvepoint> chainGenerators;
  // Where the halves of the running epoch stand (zero-knowledge mode): its
  // number, the half and the server whose update comes next, and what that
  // half starts from besides the state.
  struct Halves {
    std::uint64_t epoch = 0;
    bool second = false;
    std::size_t next = 0;
    Curvepoint generator;
    std::vector<Scalar> scores;
    std::vector<EGCiphertext> ciphertexts;
    Curvepoint freshGenerator;
  } halves;
  // The tree of the state the last epoch ended with (zero-knowledge mode),
  // from the last server's second half, which this server made or took;
  // none while an epoch runs. checkedTree: that of the last half
  // half_update_accepted accepted, taken into stateTree when the half is
  // imported.
  std::optional<FinalStateTree> stateTree;
  mutable std::optional<FinalStateTree> checkedTree;
  // The honest half a cheat replaced, and its update proof, for redo_half.
  std::optional<EpochHalfLists> honestHalf;
  std::string honestProof;
};

}  // namespace kavori
