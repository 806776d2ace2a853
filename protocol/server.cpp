#include "kavori/protocol/server.hpp"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <utility>

#include "kavori/bgn/threads.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/protocol/local_vote_matrix_store.hpp"
#include "kavori/protocol/local_vote_row_store.hpp"
#include "kavori/protocol/tally_error.hpp"
#include "detail/half_update.hpp"

namespace kavori {

namespace {

// new[i] = old[permutation[i]]: brings a per-participant vector into the
// order that order_data produced.
template <class T>
std::vector<T> permuted(const std::vector<T>& old, const std::vector<std::size_t>& permutation) {
  std::vector<T> result;
  result.reserve(permutation.size());
  for (std::size_t from : permutation) result.push_back(old[from]);
  return result;
}

// p * s in affine form, so that the sorts and searches that follow compare
// it without a field inversion per comparison.
Curvepoint affine_multiple(const Curvepoint& p, const Scalar& s) {
  Curvepoint result = p * s;
  result.make_affine();
  return result;
}

void require_one_per_participant(std::size_t given, std::size_t participants, const char* what) {
  if (given != participants)
    throw std::invalid_argument(std::string(what) + ": " + std::to_string(given) + " entries for " +
                                std::to_string(participants) + " participants");
}

}  // namespace

const Curvepoint& KavoriServer::elGamalGenerator() {
  static const Curvepoint generator(bn_curvegen);
  return generator;
}

const Scalar& KavoriServer::scalarN() {
  static const Scalar n(bn_n);
  return n;
}

const Scalar& KavoriServer::defaultTally() {
  static const Scalar zero;
  return zero;
}

const Scalar& KavoriServer::defaultVote() {
  static const Scalar zero;
  return zero;
}

KavoriServer::KavoriServer(const VoteMatrixStoreFactory& store, const ProofSettings& proofs)
    : blindingGenerator(elGamalGenerator() * ScalarModN::random_nonzero().to_scalar()),
      currentSeed(ScalarModN::random_nonzero().to_scalar()),
      voteMatrix(store(bgnDetails.get_public_key())),
      proofSettings(proofs) {}

KavoriServer::KavoriServer(const BGN& bgn, const Curvepoint& blindingGenerator, const VoteMatrixStoreFactory& store,
                           const ProofSettings& proofs)
    : bgnDetails(bgn),
      blindingGenerator(blindingGenerator),
      currentSeed(ScalarModN::random_nonzero().to_scalar()),
      voteMatrix(store(bgnDetails.get_public_key())),
      proofSettings(proofs) {}

BGNPublicKey KavoriServer::get_bgn_public_key() const { return bgnDetails.get_public_key(); }

Curvepoint KavoriServer::get_blinding_generator() const { return blindingGenerator; }

const BGN& KavoriServer::get_bgn_details() const { return bgnDetails; }

void KavoriServer::add_new_client(const std::string& proof, std::string& proofOut,
                                  const Curvepoint& shortTermPublicKey, const Scalar& startingScore) {
  std::vector<std::string> proofsOut{proofOut};
  add_new_clients({proof}, proofsOut, {shortTermPublicKey}, startingScore);
  proofOut = proofsOut[0];
}

// The newcomers are appended after everyone else, with encryptions of the
// starting score, and one rebuild of the vote matrix gives every new cell
// (the newcomers' rows and columns) its own re-randomisation of one
// encryption of the default vote, so no two cells can be told apart. Each
// re-randomisation adds independent uniform randomness, which gives the cells
// the same joint distribution as re-randomising one after another (the
// partial sums of independent uniform exponents are again independent and
// uniform), so they are drawn in parallel.
//
// The newcomers stay last until the next epoch re-sorts everyone, so every
// other participant keeps its position and the rows delivered since the last
// epoch still hold each vote at the position of its participant.
void KavoriServer::add_new_clients(const std::vector<std::string>& proofs, std::vector<std::string>& proofsOut,
                                   const std::vector<Curvepoint>& shortTermPublicKeys, const Scalar& startingScore) {
  if (proofs.size() != shortTermPublicKeys.size())
    throw std::invalid_argument("add_new_clients: " + std::to_string(proofs.size()) + " proofs for " +
                                std::to_string(shortTermPublicKeys.size()) + " pseudonyms");
  refusals.begin();
  proofsOut.resize(shortTermPublicKeys.size());
  std::vector<std::size_t> accepted;
  std::set<Curvepoint> batch;
  for (std::size_t i = 0; i < shortTermPublicKeys.size(); ++i)
    if (newcomer_accepted(proofs[i], shortTermPublicKeys[i], batch)) accepted.push_back(i);
  if (accepted.empty()) return;

  const std::size_t existing = pseudonyms.size();
  std::vector<TwistBipoint> tallies(accepted.size());
  kavori::parallel_for(accepted.size(), [&](std::size_t k) { bgnDetails.encrypt(tallies[k], startingScore); });
  std::vector<std::size_t> source(existing + accepted.size(), ColumnBlock::fresh);
  for (std::size_t i = 0; i < existing; ++i) source[i] = i;
  for (std::size_t k = 0; k < accepted.size(); ++k) {
    const Curvepoint& pseudonym = shortTermPublicKeys[accepted[k]];
    if (sortedPrefix == pseudonyms.size() && (pseudonyms.empty() || !(pseudonym < pseudonyms.back())))
      ++sortedPrefix;
    pseudonyms.push_back(pseudonym);
    previousTallies.push_back(tallies[k]);
  }
  CurveBipoint vote;
  bgnDetails.encrypt(vote, defaultVote());
  voteMatrix->rebuild(source, vote);
  const std::string added = proofSettings.zero_knowledge() ? registration_proof(existing, startingScore) : std::string();
  for (std::size_t i : accepted)
    proofsOut[i] = proofSettings.zero_knowledge() ? added : generate_proof_of_added_user(shortTermPublicKeys[i]);
}

// One pseudonym, one participant: a second registration of it would add a
// second row and column for one client.
bool KavoriServer::newcomer_accepted(const std::string& proof, const Curvepoint& pseudonym,
                                     std::set<Curvepoint>& batch) {
  if (!key_accepted(proof, pseudonym)) {
    refusals.refuse(RefusalKind::key_proof, "Could not verify proof of valid key.");
    return false;
  }
  // Zero-knowledge key proofs refuse a repeated pseudonym themselves (one
  // long-term key, one pseudonym); placeholder ones do not.
  if (registered_position(pseudonym) || batch.count(pseudonym) > 0) {
    refusals.refuse(RefusalKind::repeated_pseudonym, "Registration not stored: its pseudonym is registered already.");
    return false;
  }
  batch.insert(pseudonym);
  return true;
}

std::size_t KavoriServer::binary_search(const Curvepoint& pseudonym) const {
  const std::size_t stop = search_sorted_prefix(pseudonym);
  if (stop < sortedPrefix && pseudonyms[stop] == pseudonym) return stop;
  for (std::size_t i = sortedPrefix; i < pseudonyms.size(); ++i)
    if (pseudonyms[i] == pseudonym) return i;
  return stop;
}

std::size_t KavoriServer::search_sorted_prefix(const Curvepoint& pseudonym) const {
  if (sortedPrefix <= 1) return 0;
  std::size_t lo = 0;
  std::size_t hi = sortedPrefix - 1;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (pseudonyms[mid] < pseudonym) {
      lo = mid + 1;
    } else if (pseudonym == pseudonyms[mid]) {
      return mid;
    } else if (mid == 0) {
      return 0;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

std::optional<std::size_t> KavoriServer::registered_position(const Curvepoint& pseudonym) const {
  const std::size_t position = binary_search(pseudonym);
  if (position < pseudonyms.size() && pseudonyms[position] == pseudonym) return position;
  return std::nullopt;
}

std::vector<CurveBipoint> KavoriServer::get_current_votes_by(std::string& proof,
                                                             const Curvepoint& shortTermPublicKey) const {
  proof = make_placeholder_proof();
  const auto position = registered_position(shortTermPublicKey);
  return position ? voteMatrix->row(*position) : std::vector<CurveBipoint>();
}

void KavoriServer::get_current_votes_by(std::string& proof, const Curvepoint& shortTermPublicKey,
                                        VoteRowStore& out) const {
  proof = make_placeholder_proof();
  const auto position = registered_position(shortTermPublicKey);
  if (position)
    out.take_row(*voteMatrix, *position);
  else
    out.set_cells({});
  // Zero-knowledge mode: the row's path in the tree of the state the last
  // epoch ended with (a row changed since is not the one in the tree).
  if (proofSettings.zero_knowledge())
    proof = position && stateTree && *position < stateTree->participants() ? stateTree->row_path(*position)
                                                                           : std::string();
}

std::vector<std::size_t> KavoriServer::sorting_order(const std::vector<Curvepoint>& points) {
  std::vector<SortingType> order;
  order.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) order.push_back({points[i], i});
  std::sort(order.begin(), order.end());
  std::vector<std::size_t> permutation;
  permutation.reserve(points.size());
  for (const auto& entry : order) permutation.push_back(entry.index);
  return permutation;
}

std::vector<std::size_t> KavoriServer::order_data() {
  const std::size_t n = pseudonyms.size();
  const std::vector<std::size_t> permutation = sorting_order(pseudonyms);

  voteMatrix->rebuild(permutation, CurveBipoint());
  pseudonyms = permuted(pseudonyms, permutation);
  sortedPrefix = n;
  previousTallies = permuted(previousTallies, permutation);
  return permutation;
}

void KavoriServer::receive_vote(const std::string& proof, const std::vector<CurveBipoint>& votes,
                                const Curvepoint& shortTermPublicKey) {
  receive_vote(proof, LocalVoteRowStore(get_bgn_public_key(), votes), shortTermPublicKey);
}

void KavoriServer::receive_vote(const std::string& proof, const VoteRowStore& votes, const Curvepoint& shortTermPublicKey) {
  const SentVoteRow row{proof, votes, shortTermPublicKey};
  receive_votes(std::span(&row, 1));
}

std::vector<bool> KavoriServer::receive_votes(std::span<const SentVoteRow> rows) {
  refusals.begin();
  std::vector<bool> stored(rows.size(), false);
  for (std::size_t begin = 0; begin < rows.size();) {
    // A batch up to the first sender seen twice.
    std::set<Curvepoint> senders;
    std::size_t end = begin;
    while (end < rows.size() && senders.insert(rows[end].pseudonym).second) ++end;
    const std::vector<bool> holds = vote_rows_hold(rows.subspan(begin, end - begin));
    for (std::size_t i = begin; i < end; ++i) stored[i] = store_vote(holds[i - begin], rows[i]);
    begin = end;
  }
  return stored;
}

bool KavoriServer::store_vote(bool holds, const SentVoteRow& row) {
  if (!holds) {
    refusals.refuse(RefusalKind::votes_proof, "Could not verify votes.");
    return false;
  }
  const auto position = registered_position(row.pseudonym);
  if (!position) {
    refusals.refuse(RefusalKind::unregistered_voter, "Vote row not stored: its pseudonym is not registered.");
    return false;
  }
  if (row.votes.size() != pseudonyms.size()) {
    refusals.refuse(RefusalKind::vote_row_length, "Vote row not stored: it has " + std::to_string(row.votes.size()) +
                                                      " votes for " + std::to_string(pseudonyms.size()) +
                                                      " participants.");
    return false;
  }
  voteMatrix->replace_row_from(*position, row.votes);
  return true;
}

// Every column is one sum of products of its votes with the previous
// tallies (in the store, on the library's threads), re-randomised once in
// placeholder mode, and decrypted. Zero-knowledge mode decrypts the plain
// sums, which its proof is about (the sums never leave the server).
std::vector<Scalar> KavoriServer::tally_scores(std::string& proof, PhaseObserver* progress) {
  const std::size_t n = voteMatrix->participants();
  require_one_per_participant(previousTallies.size(), n, "tally_scores: previous tallies");
  // The key's tables lock themselves, so the sums decrypt in parallel: the
  // values, and the operation counts (which do not count the tables'
  // search steps), are the same whichever thread grows a table first, and
  // if several sums lie beyond the limit, the lowest column's error
  // surfaces.
  std::vector<Quadripoint> sums = voteMatrix->column_sums(previousTallies, progress);
  std::vector<Scalar> scores(n);
  kavori::parallel_for(n, [&](std::size_t c) {
    if (!proofSettings.zero_knowledge()) sums[c] = bgnDetails.get_public_key().rerandomize(sums[c]);
    try {
      scores[c] = bgnDetails.decrypt(sums[c]);
    } catch (const DecryptionLimitError& error) {
      throw TallyDecryptionError(error, c);
    }
  });
  proof = tally_proof(sums, scores);
  return scores;
}

void KavoriServer::rerandomize_vote_matrix() { voteMatrix->rerandomize(); }

Curvepoint KavoriServer::add_seed_to_generator(std::string& proof, const Curvepoint& generator) const {
  if (proofSettings.zero_knowledge()) return add_generator_link(proof, generator, true);
  proof = generate_valid_fresh_generator_proof(proof);
  // The generator cheat: a point of the server's own making.
  return cheats.fires(Cheat::generator, malicious_server) ? generator * ScalarModN::random_nonzero().to_scalar() : generator * currentSeed;
}

void KavoriServer::epoch_part_one(std::string& proof, Curvepoint& nextGenerator, std::vector<Scalar>& scores) {
  require_one_per_participant(scores.size(), pseudonyms.size(), "epoch_part_one: scores");
  if (proofSettings.zero_knowledge()) {
    proof = shuffle_first_half(nextGenerator, scores);
    return;
  }
  nextSeed = ScalarModN::random_nonzero().to_scalar();
  nextGenerator = nextGenerator * nextSeed;
  kavori::parallel_for(pseudonyms.size(),
                       [&](std::size_t i) { pseudonyms[i] = affine_multiple(pseudonyms[i], nextSeed); });
  const auto permutation = order_data();
  rerandomize_vote_matrix();
  scores = permuted(scores, permutation);
  proof = generate_proof_of_shuffle(permutation);
}

void KavoriServer::epoch_part_two(std::string& proof, std::vector<EGCiphertext>& encryptedScores) {
  require_one_per_participant(encryptedScores.size(), pseudonyms.size(), "epoch_part_two: score ciphertexts");
  if (nextSeed == Scalar()) throw std::logic_error("epoch_part_two: no first half has drawn the next seed");
  if (proofSettings.zero_knowledge()) {
    proof = shuffle_second_half(encryptedScores);
    currentSeed = nextSeed;
    ++epochNumber;
    return;
  }
  const Scalar seedRemoval = ScalarModN(currentSeed).inverse().value().to_scalar();
  kavori::parallel_for(pseudonyms.size(), [&](std::size_t i) {
    pseudonyms[i] = affine_multiple(pseudonyms[i], seedRemoval);
    encryptedScores[i].keyPart = encryptedScores[i].keyPart * seedRemoval;
  });
  const auto permutation = order_data();
  rerandomize_vote_matrix();
  encryptedScores = permuted(encryptedScores, permutation);
  proof = generate_proof_of_shuffle(permutation);
  currentSeed = nextSeed;
  ++epochNumber;
}

void KavoriServer::export_updates(std::vector<TwistBipoint>& previousTallies, std::vector<Curvepoint>& pseudonyms,
                                  VoteMatrix& voteMatrix) const {
  export_updates(previousTallies, pseudonyms);
  voteMatrix = this->voteMatrix->cells();
}

void KavoriServer::export_updates(std::vector<TwistBipoint>& previousTallies,
                                  std::vector<Curvepoint>& pseudonyms) const {
  previousTallies = this->previousTallies;
  pseudonyms = this->pseudonyms;
}

void KavoriServer::import_updates(const std::string& proof, const std::vector<TwistBipoint>& previousTallies,
                                  const std::vector<Curvepoint>& pseudonyms, const VoteMatrix& voteMatrix) {
  const std::size_t participants = pseudonyms.size();
  const bool square = std::all_of(voteMatrix.begin(), voteMatrix.end(),
                                  [&](const auto& row) { return row.size() == participants; });
  // Zero-knowledge updates are checked on a store, as the store form checks
  // them; a matrix that is not square holds no such update.
  if (proofSettings.zero_knowledge()) {
    if (!square || voteMatrix.size() != participants) {
      refusals.begin();
      refuse_update_proof();
      return;
    }
    LocalVoteMatrixStore store(bgnDetails.get_public_key());
    store.set_cells(voteMatrix);
    import_updates(proof, previousTallies, pseudonyms, store);
    return;
  }
  refusals.begin();
  if (!verify_update_proof(proof, previousTallies, pseudonyms, voteMatrix)) {
    refuse_update_proof();
    return;
  }
  if (previousTallies.size() != participants || voteMatrix.size() != participants || !square) {
    refuse_mismatched_update();
    return;
  }
  this->voteMatrix->set_cells(voteMatrix);
  take_over(previousTallies, pseudonyms);
}

void KavoriServer::import_updates(const std::string& proof, const std::vector<TwistBipoint>& previousTallies,
                                  const std::vector<Curvepoint>& pseudonyms, const VoteMatrixStore& voteMatrix) {
  refusals.begin();
  if (!update_accepted(proof, previousTallies, pseudonyms, voteMatrix)) {
    refuse_update_proof();
    return;
  }
  const std::size_t participants = pseudonyms.size();
  if (previousTallies.size() != participants || voteMatrix.participants() != participants) {
    refuse_mismatched_update();
    return;
  }
  if (&voteMatrix != &*this->voteMatrix) this->voteMatrix->assign(voteMatrix);
  take_over(previousTallies, pseudonyms);
  if (proofSettings.zero_knowledge() && detail::is_half_update(proof)) {
    follow_half(proof);
    if (checkedTree) stateTree = std::exchange(checkedTree, std::nullopt);
  }
}

void KavoriServer::restore_state(const std::vector<TwistBipoint>& previousTallies,
                                 const std::vector<Curvepoint>& pseudonyms, const VoteMatrix& voteMatrix) {
  const std::size_t participants = pseudonyms.size();
  if (previousTallies.size() != participants || voteMatrix.size() != participants ||
      !std::all_of(voteMatrix.begin(), voteMatrix.end(), [&](const auto& row) { return row.size() == participants; }))
    throw std::invalid_argument("restore_state: the tallies, pseudonyms and vote matrix do not describe one set of "
                                "participants");
  this->voteMatrix->set_cells(voteMatrix);
  take_over(previousTallies, pseudonyms);
}

void KavoriServer::refuse_update_proof() {
  refusals.refuse(RefusalKind::update_proof, "Could not verify valid update.");
}

void KavoriServer::refuse_mismatched_update() {
  refusals.refuse(RefusalKind::mismatched_update,
                  "Update not imported: its tallies, pseudonyms and vote matrix do not describe one set of "
                  "participants.");
}

void KavoriServer::set_refusal_reporter(RefusalReporter* reporter, std::size_t index) {
  refusals.set_reporter(reporter);
  refusals.set_index(index);
}

void KavoriServer::take_over(const std::vector<TwistBipoint>& previousTallies,
                             const std::vector<Curvepoint>& pseudonyms) {
  this->previousTallies = previousTallies;
  this->pseudonyms = pseudonyms;
  sortedPrefix = static_cast<std::size_t>(std::is_sorted_until(pseudonyms.begin(), pseudonyms.end()) - pseudonyms.begin());
}

}  // namespace kavori
