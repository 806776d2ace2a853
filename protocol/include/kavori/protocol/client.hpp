// KavoriClient: one participant. It holds a long-term secret s that no
// operation hands out and shows itself only under its pseudonym F*s, F the
// fresh generator of the current epoch. It encrypts its votes under the
// servers' BGN public key, keeps the vote row and the ElGamal-encrypted score
// the servers deliver, and decrypts the score by a search over multiples of
// the blinding generator H (a DiscreteLogTable: a cached linear table up to
// 2^16, then baby-step giant-step up to the client's score limit).
//
// The row lives in a VoteRowStore of the kind the client is built with (in
// its own process by default); vote rows of that kind travel between it and
// the servers without passing through this process.
//
// Threads: the const operations may run on one client from several threads
// at once, and the score table locks itself; the other operations change
// the client and must not overlap with any other call on it. Copies are deep
// and independent; clients of one blinding generator share only the
// immutable baby-step table.
//
// Every message it receives carries a proof; a rejected proof changes nothing
// and is reported (kavori/protocol/refusal.hpp; by default one line beginning
// "Could not verify" on standard error), and so is a score it cannot find.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/discrete_log_table.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/scalar.hpp"
#include "kavori/protocol/eg_ciphertext.hpp"
#include "kavori/protocol/local_vote_row_store.hpp"
#include "kavori/protocol/owned_store.hpp"
#include "kavori/protocol/proof.hpp"
#include "kavori/protocol/proof_mode.hpp"
#include "kavori/proof/transcript.hpp"
#include "kavori/protocol/refusal.hpp"

namespace kavori {

class KavoriClient {
 public:
  // The score limit of a new client (the default limit of BGN decryption),
  // and the largest one taken.
  static constexpr std::uint64_t scoreSearchLimit = 65536;
  static constexpr std::uint64_t maxScoreLimit = std::uint64_t(1) << 32;

  // The G1 generator, held by the client class too; built on first use.
  static const Curvepoint& elGamalGenerator();

  static inline bool malicious_server = false;
  static inline bool malicious_client = false;
  static void set_malicious_server() { malicious_server = true; }
  static void set_malicious_client() { malicious_client = true; }

  // A client of the servers with this BGN public key and blinding generator.
  // Throws std::invalid_argument for a blinding generator at infinity, on
  // which no score could be told apart. The client keeps its vote row in a
  // store that `rows` builds; `proofs` are the settings of the entity it
  // joins (placeholder by default).
  KavoriClient(const BGNPublicKey& bgnKey, const Curvepoint& blindingGenerator,
               const VoteRowStoreFactory& rows = LocalVoteRowStore::factory(), const ProofSettings& proofs = {});

  const ProofSettings& get_proof_settings() const { return proofSettings; }
  // The epoch of the fresh generator it accepted last (0 before any).
  std::uint64_t get_epoch() const { return epochNumber; }
  // The cheat this client makes once while malicious_client is set
  // (vote_range, replay_row), in either proof mode.
  void plan_cheat(Cheat cheat) { cheats.plan(cheat); }
  // Zero-knowledge mode: the digest of the servers' pseudonym order that
  // the next rows are bound to (KavoriServerEntity::pseudonym_order).
  void set_pseudonym_order(const Transcript::Digest& order) { pseudonymOrder = order; }

  // Where the client's refusals go (nullptr, the default: standard error),
  // and its index as a party (the driver's: its registration order).
  void set_refusal_reporter(RefusalReporter* reporter, std::size_t index = 0);
  // The last refusal of the last receive_fresh_generator,
  // receive_encrypted_votes, receive_vote_tally or decrypt_score; none if it
  // refused nothing.
  const std::optional<Refusal>& last_refusal() const { return refusals.last_refusal(); }

  // The pseudonym freshGenerator * longTermSecret (the neutral point until a
  // fresh generator has been accepted).
  Curvepoint get_short_term_public_key(std::string& proof) const;
  // The same pseudonym without a proof of it.
  const Curvepoint& get_pseudonym() const { return pseudonym; }
  void receive_fresh_generator(const std::string& proof, const Curvepoint& freshGenerator);
  // The row this client sends: out[i] is a fresh encryption of votes[i]
  // where replace[i] is set, and otherwise the stored vote re-randomised, or
  // a fresh encryption of the default vote where no vote is stored yet (what
  // the servers hold there). Position i is about the participant at position
  // i of the servers' order (the order of the row they last delivered, with
  // those registered since at the end): not the registration order, and
  // changed by every epoch. row_by_pseudonym and row_by_registration
  // (kavori/protocol/plain_vote_row.hpp) make votes and replace from votes
  // given per participant. Throws std::invalid_argument if replace has fewer
  // flags than votes.
  void make_votes(std::string& proof, std::vector<CurveBipoint>& out, const std::vector<Scalar>& votes,
                  const std::vector<bool>& replace) const;
  // The same into a row store (see new_vote_row), which then holds out.
  void make_votes(std::string& proof, VoteRowStore& out, const std::vector<Scalar>& votes,
                  const std::vector<bool>& replace) const;
  // An empty row of the kind this client keeps.
  std::unique_ptr<VoteRowStore> new_vote_row() const { return encryptedVotes->empty(); }
  // isDefault: the row delivered at registration rather than after an epoch.
  void receive_encrypted_votes(const std::string& proof, const std::vector<CurveBipoint>& votes, bool isDefault);
  void receive_encrypted_votes(const std::string& proof, const VoteRowStore& votes, bool isDefault);
  // isDefault: the tally delivered at registration rather than after an
  // epoch. An accepted tally is stored and decrypted.
  void receive_vote_tally(const std::string& proof, const EGCiphertext& tally, bool isDefault);
  // Sets score to m where tally unblinds to H*m. If no m up to the score
  // limit fits (a ciphertext for another pseudonym or fresh generator),
  // reports it and leaves score unchanged; every point the linear walk
  // visited stays in the table.
  void decrypt_score(const EGCiphertext& tally);
  // The largest score decrypt_score looks for, 1 ... maxScoreLimit; other
  // values throw std::invalid_argument.
  void set_score_limit(std::uint64_t limit);
  std::uint64_t get_score_limit() const { return scoreLimit; }

  const Curvepoint& get_fresh_generator() const { return freshGenerator; }
  const EGCiphertext& get_encrypted_score() const { return encryptedScore; }
  const Scalar& get_score() const { return score; }
  std::vector<CurveBipoint> get_encrypted_votes() const { return encryptedVotes->cells(); }
  const VoteRowStore& get_vote_row() const { return *encryptedVotes; }
  // The largest k with H*k in the score table, which holds H*0 ... H*top.
  Scalar get_score_table_top() const;
  std::size_t get_score_table_size() const { return scoreTable.size(); }

  // Placeholder proofs: generators give "PROOF", verifiers accept exactly it.
  static std::string generate_reputation_proof() { return make_placeholder_proof(); }
  static std::string generate_stpk_proof() { return make_placeholder_proof(); }
  static std::string generate_vote_proof(const std::vector<CurveBipoint>&, const std::vector<Scalar>&) {
    return make_placeholder_proof();
  }
  static std::string generate_vote_proof(const VoteRowStore&, const std::vector<Scalar>&) {
    return make_placeholder_proof();
  }
  static bool verify_generator_proof(const std::string& proof, const Curvepoint&) { return is_placeholder_proof(proof); }
  static bool verify_reputation_proof(const std::string& proof, const Curvepoint&) { return is_placeholder_proof(proof); }
  static bool verify_default_tally_proof(const std::string& proof, const EGCiphertext&) {
    return is_placeholder_proof(proof);
  }
  static bool verify_valid_tally_proof(const std::string& proof, const EGCiphertext&) {
    return is_placeholder_proof(proof);
  }
  static bool verify_default_votes_proof(const std::string& proof, const std::vector<CurveBipoint>&) {
    return is_placeholder_proof(proof);
  }
  static bool verify_valid_votes_proof(const std::string& proof, const std::vector<CurveBipoint>&) {
    return is_placeholder_proof(proof);
  }
  static bool verify_default_votes_proof(const std::string& proof, const VoteRowStore&) {
    return is_placeholder_proof(proof);
  }
  static bool verify_valid_votes_proof(const std::string& proof, const VoteRowStore&) {
    return is_placeholder_proof(proof);
  }
  static bool verify_score_proof(const std::string& proof) { return is_placeholder_proof(proof); }

 private:
  // Whether the row's proof holds; reports it if not.
  template <class Row>
  bool votes_accepted(const std::string& proof, const Row& votes, bool isDefault);
  // holds; refuses with the refusal if it is false.
  struct ProofRefusal {
    RefusalKind kind;
    const char* message;
  };
  bool accepted(bool holds, const ProofRefusal& refusal);
  // decrypt_score within an operation that has begun.
  void find_score(const EGCiphertext& tally);
  // Zero-knowledge mode (client_proofs.cpp): the key proof for the current
  // fresh generator, followed by the generator chain it was accepted with;
  // the epoch of a chain that leads from elGamalGenerator to freshGenerator
  // (none if it does not, or is older than the last one accepted); whether
  // a row's or a tally's proof holds.
  std::string key_proof() const;
  std::optional<std::uint64_t> generator_chain_epoch(const std::string& proof, const Curvepoint& freshGenerator) const;
  bool row_proof_holds(const std::string& proof, const std::vector<CurveBipoint>& cells, bool isDefault) const;
  bool tally_proof_holds(const std::string& proof, const EGCiphertext& tally, bool isDefault) const;
  // The row and its proof (zero-knowledge).
  std::string make_proved_votes(std::vector<CurveBipoint>& out, const std::vector<Scalar>& votes,
                                const std::vector<bool>& replace) const;
  // The replay-row cheat, if it fires now: the last row and its proof again.
  bool replayed(std::string& proof, std::vector<CurveBipoint>& out) const;
  // The vote-range cheat, if it fires now, on the row just made; and the
  // row kept while a replay is planned.
  void cheat_on_row(const std::string& proof, std::vector<CurveBipoint>& out) const;

  BGNPublicKey bgnKey;
  Curvepoint blindingGenerator;
  Curvepoint freshGenerator;
  // freshGenerator * longTermSecret.
  Curvepoint pseudonym;
  EGCiphertext encryptedScore;
  Scalar longTermSecret;
  Scalar score;
  OwnedStore<VoteRowStore> encryptedVotes;
  // H*k -> k for k = 0 ... its top, and nothing else.
  DiscreteLogTable<Curvepoint, CurvepointHash> scoreTable;
  std::uint64_t scoreLimit = scoreSearchLimit;
  RefusalChannel refusals{{PartyRole::client}};
  ProofSettings proofSettings;
  std::uint64_t epochNumber = 0;
  // The fresh generator's chain of links it accepted last (zero-knowledge).
  std::string generatorChain;
  Transcript::Digest pseudonymOrder{};
  // The last row sent and its proof, kept while a replay is planned.
  mutable std::vector<CurveBipoint> lastRow;
  mutable std::string lastRowProof;
  mutable CheatPlan cheats;
};

}  // namespace kavori
