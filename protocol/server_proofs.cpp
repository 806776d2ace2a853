// The server's side of zero-knowledge mode: keys, the fresh generator's
// link, registration's defaults, the rows it hands out and the tally.
#include <string_view>

#include "kavori/proof/defaults_proof.hpp"
#include "kavori/proof/encoding.hpp"
#include "kavori/proof/generator_link_proof.hpp"
#include "kavori/proof/key_proof.hpp"
#include "kavori/proof/tally_proof.hpp"
#include "kavori/proof/vote_row_proof.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/protocol/proof_work.hpp"
#include "kavori/protocol/server.hpp"
#include "detail/half_update.hpp"

namespace kavori {

namespace {

// What registration's defaults proof is about.
constexpr std::string_view registrationPurpose = "registration";
// The purpose is part of the proven statement, which keeps a proof for a handed-out row apart from
// one for a registration.
constexpr std::string_view rowPurpose = "row";

// The cells of the participants from `existing` on, in a fixed order: their
// whole rows, then every older row's cells about them.
std::vector<CurveBipoint> new_cells(const VoteMatrixStore& matrix, std::size_t existing) {
  // The order is by row index. With 4 participants of whom 2 existed, rows 0 and 1 give their
  // columns 2 and 3, then rows 2 and 3 give all four, 12 cells in all. Prover and verifier both
  // build their list here, so a change of order must reach both.
  std::vector<CurveBipoint> cells;
  const std::size_t n = matrix.participants();
  for (std::size_t r = 0; r < n; ++r) {
    const std::vector<CurveBipoint> row = matrix.row(r);
    cells.insert(cells.end(), row.begin() + static_cast<std::ptrdiff_t>(r < existing ? existing : 0), row.end());
  }
  return cells;
}

}  // namespace

// Besides the chain's own proof, the server checks the link that should be its own, using its
// current seed. With three servers, server 1 multiplies generators[0] by its seed and expects
// generators[1]; server 0 starts from the base point. The stored generator and chain change only
// after all checks have passed.
bool KavoriServer::take_generator_chain(std::string_view proof) {
  const TimedProof timed(ProofTask::verifying);
  const auto chain = verify_generator_chain(elGamalGenerator(), proof);
  const std::size_t self = proof_context().server;
  if (!chain || chain->epoch != epochNumber || chain->generators.size() <= self) return false;
  const Curvepoint& before = self == 0 ? elGamalGenerator() : chain->generators[self - 1];
  if (before * currentSeed != chain->generators[self]) return false;
  freshGenerator = chain->generators.back();
  chainGenerators = chain->generators;
  return true;
}

// In zero-knowledge mode the string is a key proof of fixed size followed by the generator chain,
// so a string with nothing after the key proof is refused.
bool KavoriServer::key_accepted(const std::string& proof, const Curvepoint& pseudonym) {
  if (!proofSettings.zero_knowledge()) return verify_valid_key_proof(proof, pseudonym);
  const TimedProof timed(ProofTask::verifying);
  // The chain is taken first because it sets the freshGenerator that verify_key uses below. It
  // stays taken even if the key is then refused.
  if (proof.size() <= key_proof_size || !take_generator_chain(std::string_view(proof).substr(key_proof_size)))
    return false;
  const auto key = verify_key(std::string_view(proof).substr(0, key_proof_size), elGamalGenerator(), freshGenerator,
                              pseudonym, epochNumber);
  // A long-term key can register once, and a pseudonym already in the list is refused. The key is
  // remembered only on acceptance, so a failed attempt does not use it up.
  if (!key || longTermKeys.count(*key) > 0 || registered_position(pseudonym)) return false;
  longTermKeys.insert(*key);
  return true;
}

// Lets a server that did not do the registration judge the same newcomers. The set batch is shared
// by the whole loop, so each newcomer is judged along with those before it.
void KavoriServer::check_registrations(const std::vector<std::string>& proofs,
                                       const std::vector<Curvepoint>& shortTermPublicKeys, const Scalar& startingScore) {
  refusals.begin();
  registrationScore = startingScore;
  std::set<Curvepoint> batch;
  for (std::size_t i = 0; i < proofs.size() && i < shortTermPublicKeys.size(); ++i)
    newcomer_accepted(proofs[i], shortTermPublicKeys[i], batch);
}

// Newcomers must stand at the end of the tallies, from index existing on. The statement has to
// match, field by field, the one update_accepted builds.
std::string KavoriServer::registration_proof(std::size_t existing, const Scalar& startingScore) const {
  const TimedProof timed(ProofTask::proving);
  const std::vector<CurveBipoint> cells = new_cells(*voteMatrix, existing);
  const std::span<const TwistBipoint> tallies(previousTallies.begin() + static_cast<std::ptrdiff_t>(existing),
                                              previousTallies.end());
  return prove_defaults({bgnDetails.get_public_key(), cells, defaultVote(), tallies, startingScore, epochNumber, 0,
                         registrationPurpose},
                        bgnDetails.get_private_key());
}

// The form of the proof picks the check. In zero-knowledge mode it must be a half update, a score
// update or a defaults proof, and anything else is refused; in the other mode
// verify_store_update_proof decides alone.
bool KavoriServer::update_accepted(const std::string& proof, const std::vector<TwistBipoint>& previousTallies,
                                   const std::vector<Curvepoint>& pseudonyms,
                                   const VoteMatrixStore& voteMatrix) const {
  if (proofSettings.zero_knowledge() && detail::is_half_update(proof))
    return half_update_accepted(proof, previousTallies, pseudonyms, voteMatrix);
  if (proofSettings.zero_knowledge() && detail::is_score_update(proof))
    return score_update_accepted(proof, previousTallies, pseudonyms) && voteMatrix.participants() == pseudonyms.size();
  if (!proofSettings.zero_knowledge() || !ProofReader(proof, "defaults").ok())
    return !proofSettings.zero_knowledge() && verify_store_update_proof(proof, previousTallies, pseudonyms, voteMatrix);
  const TimedProof timed(ProofTask::verifying);
  // The parameters hide the members of the same name, so this-> is needed to count the server's
  // own participants rather than the incoming ones.
  const std::size_t existing = this->pseudonyms.size();
  // At least one newcomer and equal sizes are required; the offsets by existing below rely on that
  // to stay in range.
  if (pseudonyms.size() <= existing || voteMatrix.participants() != pseudonyms.size() ||
      previousTallies.size() != pseudonyms.size())
    return false;
  const std::vector<CurveBipoint> cells = new_cells(voteMatrix, existing);
  const std::span<const TwistBipoint> tallies(previousTallies.begin() + static_cast<std::ptrdiff_t>(existing),
                                              previousTallies.end());
  return verify_defaults({bgnDetails.get_public_key(), cells, defaultVote(), tallies, registrationScore, epochNumber, 0,
                          registrationPurpose},
                         proof);
}

// Returns the generator times the current seed and appends the link's proof, leaving earlier links
// in place. The proof names the epoch and the server's index, which ties a link to its place in
// the chain.
Curvepoint KavoriServer::add_generator_link(std::string& proof, const Curvepoint& generator, bool mayCheat) const {
  const TimedProof timed(ProofTask::proving);
  Curvepoint next = generator * currentSeed;
  // The cheat: a link to a point of the server's own making.
  if (mayCheat && cheats.fires(Cheat::generator, malicious_server)) next = generator * ScalarModN::random_nonzero().to_scalar();
  // The proof is made with the current seed even when the cheat has replaced next, so a cheated
  // point does not fit it.
  proof += prove_generator_link(generator, next, currentSeed, epochNumber, proof_context().server);
  return next;
}

// An empty string stands for no path: either there is no state tree yet or the position lies
// outside it.
std::string KavoriServer::score_inclusion_proof(std::size_t position) const {
  return stateTree && position < stateTree->participants() ? stateTree->score_path(position) : std::string();
}

// The answers are in the order of rows, and a row counts as failed until a check says otherwise.
std::vector<bool> KavoriServer::vote_rows_hold(std::span<const SentVoteRow> rows) const {
  std::vector<bool> holds(rows.size(), false);
  if (!proofSettings.zero_knowledge()) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      holds[i] = verify_vote_proof(rows[i].proof, rows[i].votes, rows[i].pseudonym);
    return holds;
  }
  const TimedProof timed(ProofTask::verifying, rows.size());
  // A row of an unregistered sender or of the wrong length is not checked;
  // the others are checked together where the matrix's cells are.
  std::vector<std::vector<CurveBipoint>> cells;
  // Reserved for all rows, so that adding one moves no vector an earlier claim was built from.
  cells.reserve(rows.size());
  std::vector<VoteRowClaim> claims;
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto position = registered_position(rows[i].pseudonym);
    if (!position || rows[i].votes.size() != pseudonyms.size()) continue;
    cells.push_back(rows[i].votes.cells());
    claims.push_back({*position, proofSettings.voteValues, freshGenerator, rows[i].pseudonym, cells.back(),
                      rows[i].proof});
    // Remembers which row each claim came from. If row 1 of three is skipped, added is {0, 2}, the
    // two results go back to holds[0] and holds[2], and holds[1] stays false.
    added.push_back(i);
  }
  // The epoch, the participant count and a digest of the pseudonyms' order go into the check, so
  // that a row counts only for this arrangement of columns.
  const std::vector<bool> each =
      voteMatrix->vote_rows_hold(claims, {epochNumber, pseudonyms.size(), pseudonym_order_digest(pseudonyms)});
  for (std::size_t k = 0; k < added.size(); ++k) holds[added[k]] = each[k];
  return holds;
}

// Uses the same kind of statement as registration, but with no tallies and a zero score, since
// only the cells are being proven.
std::string KavoriServer::default_row_proof(const std::vector<CurveBipoint>& cells) const {
  const TimedProof timed(ProofTask::proving);
  return prove_defaults({bgnDetails.get_public_key(), cells, defaultVote(), {}, Scalar(), epochNumber, 0, rowPurpose},
                        bgnDetails.get_private_key());
}

// May change scores, which the caller passes by reference: a cheat is applied before the proof is
// made, so the altered score is also the one claimed.
std::string KavoriServer::tally_proof(const std::vector<Quadripoint>& sums, std::vector<Scalar>& scores) {
  // The cheat: one score more for the participant at position 0.
  if (!scores.empty() && cheats.fires(Cheat::tally, malicious_server)) scores[0] = scores[0] + Scalar(mpz_class(1));
  if (!proofSettings.zero_knowledge()) return generate_proof_of_correct_tally(sums, scores);
  const TimedProof timed(ProofTask::proving);
  // The matrix is read where its cells are (spread over processes, say).
  return prove_tally_from_digests({bgnDetails.get_public_key(), previousTallies, scores},
                                  voteMatrix->tally_column_digests(), {bgnDetails.get_private_key(), sums},
                                  {epochNumber, proof_context().server});
}

// The prover must be the index of the server that made the proof, because tally_proof puts its own
// index into the context.
bool KavoriServer::check_tally(const std::string& proof, const std::vector<Scalar>& scores, std::size_t prover) {
  refusals.begin();
  // This result stands only without zero-knowledge proofs; in zero-knowledge mode it is
  // overwritten below, so a placeholder does not pass for a real proof.
  bool holds = is_placeholder_proof(proof);
  if (proofSettings.zero_knowledge()) {
    const TimedProof timed(ProofTask::verifying);
    const TallyClaim claim{bgnDetails.get_public_key(), previousTallies, scores};
    const TallyContext context{epochNumber, prover};
    const std::size_t n = voteMatrix->participants();
    // The sizes are compared first, so a claim of the wrong length is refused before the costly
    // pass over the matrix.
    holds = previousTallies.size() == n && scores.size() == n;
    if (holds) {
      // Digested and folded where the cells are.
      const std::vector<Transcript::Digest> columns = voteMatrix->tally_column_digests();
      // The folding weights depend on the claim and on the column digests, so the digests have to
      // be computed before the fold.
      const std::vector<CurveBipoint> fold = voteMatrix->tally_fold(tally_folding_weights(claim, columns, context));
      holds = verify_tally_fold(claim, columns, fold, proof, context);
    }
  }
  if (!holds) refusals.refuse(RefusalKind::tally_proof, "Could not verify proof of correct tally.");
  return holds;
}

}  // namespace kavori
