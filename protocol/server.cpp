#include "kavori/protocol/server.hpp"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <utility>

#include "kavori/bgn/threads.hpp"
#include "kavori/protocol/group_order.hpp"
#include "kavori/protocol/tally_error.hpp"
#include "protocol/detail/report.hpp"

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

// Row chunks per tally column: one while there are a few columns per thread;
// otherwise enough to give every thread a few pieces, but no piece under
// eight rows, since each piece costs four final exponentiations of its own.
std::size_t tally_chunks(std::size_t participants, std::size_t threads) {
  constexpr std::size_t pieces_per_thread = 4, min_rows = 8;
  const std::size_t wanted = threads * pieces_per_thread;
  if (participants == 0 || participants >= wanted) return 1;
  return std::max<std::size_t>(1, std::min((wanted + participants - 1) / participants, participants / min_rows));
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

const Scalar& KavoriServer::scalarN() { return group_order(); }

const Scalar& KavoriServer::defaultTally() {
  static const Scalar zero;
  return zero;
}

const Scalar& KavoriServer::defaultVote() {
  static const Scalar zero;
  return zero;
}

KavoriServer::KavoriServer()
    : blindingGenerator(elGamalGenerator() * random_nonzero_scalar()), currentSeed(random_nonzero_scalar()) {}

KavoriServer::KavoriServer(const BGN& bgn, const Curvepoint& blindingGenerator)
    : bgnDetails(bgn), blindingGenerator(blindingGenerator), currentSeed(random_nonzero_scalar()) {}

BGNPublicKey KavoriServer::get_bgn_public_key() const { return bgnDetails.get_public_key(); }

Curvepoint KavoriServer::get_blinding_generator() const { return blindingGenerator; }

const BGN& KavoriServer::get_bgn_details() const { return bgnDetails; }

void KavoriServer::add_new_client(const std::string& proof, std::string& proofOut,
                                  const Curvepoint& shortTermPublicKey, const Scalar& startingScore) {
  if (!verify_valid_key_proof(proof, shortTermPublicKey)) {
    report("Could not verify proof of valid key.");
    return;
  }
  pseudonyms.push_back(shortTermPublicKey);
  TwistBipoint tally;
  bgnDetails.encrypt(tally, startingScore);
  previousTallies.push_back(tally);

  // Every one of the 2R + 1 new cells is its own re-randomisation of one
  // encryption of the default vote, so no two cells can be told apart. Each
  // adds independent uniform randomness to that encryption, which gives the
  // cells the same joint distribution as re-randomising one after another
  // (the partial sums of independent uniform exponents are again independent
  // and uniform), so they are drawn in parallel: cell 2r is r's vote about
  // the newcomer, cell 2r + 1 the newcomer's about r, cell 2R its self-vote.
  CurveBipoint vote;
  bgnDetails.encrypt(vote, defaultVote());
  const std::size_t existing = voteMatrix.size();
  std::vector<CurveBipoint> cells(2 * existing + 1);
  kavori::parallel_for(cells.size(), [&](std::size_t k) { cells[k] = bgnDetails.rerandomize(vote); });
  std::vector<CurveBipoint> newRow;
  newRow.reserve(existing + 1);
  for (std::size_t r = 0; r < existing; ++r) {
    voteMatrix[r].push_back(cells[2 * r]);
    newRow.push_back(cells[2 * r + 1]);
  }
  newRow.push_back(cells[2 * existing]);
  voteMatrix.push_back(std::move(newRow));

  // The newcomer stays last until the next epoch re-sorts everyone, so every
  // other participant keeps its position and the rows delivered since the
  // last epoch still hold each vote at the position of its participant.
  if (sortedPrefix == existing && (existing == 0 || !(shortTermPublicKey < pseudonyms[existing - 1])))
    sortedPrefix = existing + 1;
  proofOut = generate_proof_of_added_user(shortTermPublicKey);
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
  return position ? voteMatrix[*position] : std::vector<CurveBipoint>();
}

std::vector<std::size_t> KavoriServer::order_data() {
  const std::size_t n = pseudonyms.size();
  std::vector<SortingType> order;
  order.reserve(n);
  for (std::size_t i = 0; i < n; ++i) order.push_back({pseudonyms[i], i});
  std::sort(order.begin(), order.end());

  std::vector<std::size_t> permutation;
  permutation.reserve(n);
  for (const auto& entry : order) permutation.push_back(entry.index);

  VoteMatrix matrix;
  matrix.reserve(n);
  for (std::size_t from : permutation) matrix.push_back(permuted(voteMatrix[from], permutation));

  pseudonyms = permuted(pseudonyms, permutation);
  sortedPrefix = n;
  previousTallies = permuted(previousTallies, permutation);
  voteMatrix = std::move(matrix);
  return permutation;
}

void KavoriServer::receive_vote(const std::string& proof, const std::vector<CurveBipoint>& votes,
                                const Curvepoint& shortTermPublicKey) {
  if (!verify_vote_proof(proof, votes, shortTermPublicKey)) {
    report("Could not verify votes.");
    return;
  }
  const auto position = registered_position(shortTermPublicKey);
  if (!position) {
    report("Vote row not stored: its pseudonym is not registered.");
    return;
  }
  if (votes.size() != pseudonyms.size()) {
    report("Vote row not stored: it has " + std::to_string(votes.size()) + " votes for " +
           std::to_string(pseudonyms.size()) + " participants.");
    return;
  }
  voteMatrix[*position] = votes;
}

// Every column is one sum of products of its votes with the prepared
// previous tallies, re-randomised once and decrypted. The sums are spread
// over the threads by column, and columns are cut into row chunks (whose GT
// sums are then added) when there are too few of them to keep every thread
// busy. The sums, and so the scores, do not depend on the chunks or on the
// thread count.
std::vector<Scalar> KavoriServer::tally_scores(std::string& proof, PhaseObserver* progress) {
  const std::size_t n = voteMatrix.size();
  require_one_per_participant(previousTallies.size(), n, "tally_scores: previous tallies");
  std::vector<PreparedTwistBipoint> prepared(n);
  kavori::parallel_for(n, [&](std::size_t r) { prepared[r] = PreparedTwistBipoint(previousTallies[r]); });

  const std::size_t chunks = tally_chunks(n, kavori::thread_limit());
  std::vector<Quadripoint> partial(n * chunks);
  kavori::parallel_for(n * chunks, [&](std::size_t k) {
    const std::size_t c = k / chunks, begin = k % chunks * n / chunks, end = (k % chunks + 1) * n / chunks;
    std::vector<CurveBipoint> votes;
    votes.reserve(end - begin);
    for (std::size_t r = begin; r < end; ++r) votes.push_back(voteMatrix[r][c]);
    partial[k] = bgnDetails.homomorphic_sum_of_products_no_rerandomize(
        votes, std::span<const PreparedTwistBipoint>(prepared).subspan(begin, end - begin));
    if (progress) progress->tally_progress(end - begin);
  });

  // The key's tables lock themselves, so the columns decrypt in parallel too;
  // if several sums lie beyond the limit, the lowest column's error surfaces.
  std::vector<Quadripoint> sums(n);
  std::vector<Scalar> scores(n);
  kavori::parallel_for(n, [&](std::size_t c) {
    Quadripoint sum = partial[c * chunks];
    for (std::size_t part = 1; part < chunks; ++part)
      sum = bgnDetails.homomorphic_addition_no_rerandomize(sum, partial[c * chunks + part]);
    sums[c] = bgnDetails.rerandomize(sum);
    try {
      scores[c] = bgnDetails.decrypt(sums[c]);
    } catch (const DecryptionLimitError& error) {
      throw TallyDecryptionError(error, c);
    }
  });
  proof = generate_proof_of_correct_tally(sums, scores);
  return scores;
}

// One cell per index, row by row; the matrix is square.
void KavoriServer::rerandomize_vote_matrix() {
  const std::size_t n = voteMatrix.size();
  kavori::parallel_for(n * n, [&](std::size_t k) {
    CurveBipoint& vote = voteMatrix[k / n][k % n];
    vote = bgnDetails.rerandomize(vote);
  });
}

Curvepoint KavoriServer::add_seed_to_generator(std::string& proof, const Curvepoint& generator) const {
  proof = generate_valid_fresh_generator_proof(proof);
  return generator * currentSeed;
}

void KavoriServer::epoch_part_one(std::string& proof, Curvepoint& nextGenerator, std::vector<Scalar>& scores) {
  require_one_per_participant(scores.size(), pseudonyms.size(), "epoch_part_one: scores");
  nextSeed = random_nonzero_scalar();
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
  const Scalar seedRemoval = inverse_modulo_order(currentSeed);
  kavori::parallel_for(pseudonyms.size(), [&](std::size_t i) {
    pseudonyms[i] = affine_multiple(pseudonyms[i], seedRemoval);
    encryptedScores[i].keyPart = encryptedScores[i].keyPart * seedRemoval;
  });
  const auto permutation = order_data();
  rerandomize_vote_matrix();
  encryptedScores = permuted(encryptedScores, permutation);
  proof = generate_proof_of_shuffle(permutation);
  currentSeed = nextSeed;
}

void KavoriServer::export_updates(std::vector<TwistBipoint>& previousTallies, std::vector<Curvepoint>& pseudonyms,
                                  VoteMatrix& voteMatrix) const {
  previousTallies = this->previousTallies;
  pseudonyms = this->pseudonyms;
  voteMatrix = this->voteMatrix;
}

void KavoriServer::import_updates(const std::string& proof, const std::vector<TwistBipoint>& previousTallies,
                                  const std::vector<Curvepoint>& pseudonyms, const VoteMatrix& voteMatrix) {
  if (!verify_update_proof(proof, previousTallies, pseudonyms, voteMatrix)) {
    report("Could not verify valid update.");
    return;
  }
  const std::size_t participants = pseudonyms.size();
  const bool square = std::all_of(voteMatrix.begin(), voteMatrix.end(),
                                  [&](const auto& row) { return row.size() == participants; });
  if (previousTallies.size() != participants || voteMatrix.size() != participants || !square) {
    report("Update not imported: its tallies, pseudonyms and vote matrix do not describe one set of participants.");
    return;
  }
  this->previousTallies = previousTallies;
  this->pseudonyms = pseudonyms;
  this->voteMatrix = voteMatrix;
  sortedPrefix = static_cast<std::size_t>(std::is_sorted_until(pseudonyms.begin(), pseudonyms.end()) - pseudonyms.begin());
}
