/*
 * Runs one voter's part of the protocol: it holds the long-term secret, the last accepted
 * generator, the pseudonym derived from it and the encrypted vote row. The receiving calls check
 * the proof first and replace state only if it holds; otherwise they record a refusal and keep the
 * old values. proofSettings selects zero-knowledge or plain proofs throughout. A generator has to
 * be accepted before the pseudonym means anything, and new votes build on the row accepted last.
 * An accepted tally is unblinded with the secret and its score looked up in a table of multiples
 * of the blinding generator.
 */
#include "kavori/protocol/client.hpp"

#include <stdexcept>

#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/protocol/server.hpp"

namespace kavori {

const Curvepoint& KavoriClient::elGamalGenerator() {
  static const Curvepoint generator(bn_curvegen);
  return generator;
}

namespace {

const Curvepoint& finite(const Curvepoint& blindingGenerator) {
  // Every multiple of the point at infinity is that same point, so scores of 3 and 5 would look
  // alike after unblinding.
  if (blindingGenerator == Curvepoint())
    throw std::invalid_argument("KavoriClient: the blinding generator is the point at infinity");
  return blindingGenerator;
}

}  // namespace

KavoriClient::KavoriClient(const BGNPublicKey& bgnKey, const Curvepoint& blindingGenerator,
                           const VoteRowStoreFactory& rows, const ProofSettings& proofs)
    : bgnKey(bgnKey),
      blindingGenerator(finite(blindingGenerator)),
      longTermSecret(ScalarModN::random_nonzero().to_scalar()),
      encryptedVotes(rows(bgnKey)),
      scoreTable(blindingGenerator),
      proofSettings(proofs) {}

// The pseudonym is the one computed when receive_fresh_generator last accepted a generator; only
// the proof is made here.
Curvepoint KavoriClient::get_short_term_public_key(std::string& proof) const {
  proof = proofSettings.zero_knowledge() ? key_proof() : generate_stpk_proof();
  return pseudonym;
}

void KavoriClient::receive_fresh_generator(const std::string& proof, const Curvepoint& freshGenerator) {
  refusals.begin();
  // In zero-knowledge mode the epoch comes out of the proof itself. In the other mode the current
  // epochNumber merely marks success, and it is not written back below.
  const auto epoch = proofSettings.zero_knowledge() ? generator_chain_epoch(proof, freshGenerator)
                     : verify_generator_proof(proof, freshGenerator) ? std::optional<std::uint64_t>(epochNumber)
                                                                     : std::nullopt;
  if (!epoch) {
    refusals.refuse(RefusalKind::fresh_generator_proof, "Could not verify proof of valid fresh generator.");
    return;
  }
  this->freshGenerator = freshGenerator;
  // The pseudonym must change together with the generator, being its multiple by the unchanged
  // long-term secret.
  pseudonym = freshGenerator * longTermSecret;
  if (proofSettings.zero_knowledge()) {
    epochNumber = *epoch;
    generatorChain = proof;
  }
}

namespace {

// Surplus flags are accepted: 3 votes with 5 flags pass, 3 votes with 2 throw.
void require_flags(const std::vector<Scalar>& votes, const std::vector<bool>& replace) {
  if (replace.size() < votes.size())
    throw std::invalid_argument("make_votes: " + std::to_string(replace.size()) + " replace flags for " +
                                std::to_string(votes.size()) + " votes");
}

}  // namespace

void KavoriClient::make_votes(std::string& proof, std::vector<CurveBipoint>& out, const std::vector<Scalar>& votes,
                              const std::vector<bool>& replace) const {
  require_flags(votes, replace);
  // If replayed returns true, the call ends here: no new cells are made and cheat_on_row is not
  // reached.
  if (replayed(proof, out)) return;
  if (proofSettings.zero_knowledge()) {
    proof = make_proved_votes(out, votes, replace);
  } else {
    // The cells come first because the proof is generated over them.
    out = make_vote_cells(bgnKey, encryptedVotes->cells(), votes, replace);
    proof = generate_vote_proof(out, votes);
  }
  cheat_on_row(proof, out);
}

void KavoriClient::make_votes(std::string& proof, VoteRowStore& out, const std::vector<Scalar>& votes,
                              const std::vector<bool>& replace) const {
  require_flags(votes, replace);
  // replayed and cheat_on_row act on a vector of cells, so these cases take the vector overload
  // and copy its result into the store. Otherwise the row goes from store to store directly.
  if (proofSettings.zero_knowledge() || cheats.armed()) {
    std::vector<CurveBipoint> cells;
    make_votes(proof, cells, votes, replace);
    out.set_cells(cells);
    return;
  }
  out.make_votes(*encryptedVotes, votes, replace);
  proof = generate_vote_proof(out, votes);
}

namespace {

std::vector<CurveBipoint> cells_of(const std::vector<CurveBipoint>& votes) { return votes; }
std::vector<CurveBipoint> cells_of(const VoteRowStore& votes) { return votes.cells(); }

}  // namespace

// Row is a vector of cells or a VoteRowStore; cells_of turns either into the vector that
// row_proof_holds takes. The caller may store the row only on true.
template <class Row>
bool KavoriClient::votes_accepted(const std::string& proof, const Row& votes, bool isDefault) {
  refusals.begin();
  const bool holds = proofSettings.zero_knowledge() ? row_proof_holds(proof, cells_of(votes), isDefault)
                     : isDefault                    ? verify_default_votes_proof(proof, votes)
                                                    : verify_valid_votes_proof(proof, votes);
  return accepted(holds, isDefault ? ProofRefusal{RefusalKind::default_votes_proof,
                                                   "Could not verify proof of valid default votes."}
                                    : ProofRefusal{RefusalKind::valid_votes_proof,
                                                   "Could not verify proof of valid votes."});
}

bool KavoriClient::accepted(bool holds, const ProofRefusal& refusal) {
  if (!holds) refusals.refuse(refusal.kind, refusal.message);
  return holds;
}

void KavoriClient::receive_encrypted_votes(const std::string& proof, const std::vector<CurveBipoint>& votes,
                                           bool isDefault) {
  if (votes_accepted(proof, votes, isDefault)) encryptedVotes->set_cells(votes);
}

void KavoriClient::receive_encrypted_votes(const std::string& proof, const VoteRowStore& votes, bool isDefault) {
  if (votes_accepted(proof, votes, isDefault)) encryptedVotes->assign(votes);
}

void KavoriClient::receive_vote_tally(const std::string& proof, const EGCiphertext& tally, bool isDefault) {
  refusals.begin();
  const bool holds = proofSettings.zero_knowledge() ? tally_proof_holds(proof, tally, isDefault)
                     : isDefault                    ? verify_default_tally_proof(proof, tally)
                                                    : verify_valid_tally_proof(proof, tally);
  if (!accepted(holds, isDefault ? ProofRefusal{RefusalKind::default_tally_proof,
                                                 "Could not verify proof of valid default tally."}
                                  : ProofRefusal{RefusalKind::valid_tally_proof,
                                                 "Could not verify proof of valid tally."}))
    return;
  // Set before the search, so if no score is found, encryptedScore is already the new tally while
  // score is still the old one.
  encryptedScore = tally;
  find_score(tally);
}

// Takes the tally without a proof and leaves encryptedScore alone.
void KavoriClient::decrypt_score(const EGCiphertext& tally) {
  refusals.begin();
  find_score(tally);
}

// Both callers have already called refusals.begin(). For a score of 7 the sum below is H*7 and the
// table yields 7; with scoreLimit at 5 the search is refused and score is kept. The inverse exists
// because the constructor draws a nonzero secret.
void KavoriClient::find_score(const EGCiphertext& tally) {
  // t = -s^-1 mod n, so keyPart * t = -(F*r) and what is left is H*m.
  const Scalar unblinding = (-ScalarModN(longTermSecret).inverse().value()).to_scalar();
  const auto found = scoreTable.find(tally.messagePart + tally.keyPart * unblinding, scoreLimit);
  if (!found) {
    refusals.refuse(RefusalKind::score_not_found, "Score not found: the tally is no multiple of the blinding generator up to " +
                                                      std::to_string(scoreLimit) + "; the score stays as it was.");
    return;
  }
  score = Scalar(mpz_class(static_cast<unsigned long>(*found)));
}

void KavoriClient::set_refusal_reporter(RefusalReporter* reporter, std::size_t index) {
  refusals.set_reporter(reporter);
  refusals.set_index(index);
}

// Both ends are allowed; a limit of 0 throws and leaves the previous one in force.
void KavoriClient::set_score_limit(std::uint64_t limit) {
  if (limit < 1 || limit > maxScoreLimit)
    throw std::invalid_argument("score limit " + std::to_string(limit) + " is not within 1 ... 2^32");
  scoreLimit = limit;
}

Scalar KavoriClient::get_score_table_top() const {
  return Scalar(mpz_class(static_cast<unsigned long>(scoreTable.top())));
}

}  // namespace kavori
