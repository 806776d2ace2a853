// The server's zero-knowledge epoch halves: each half is a proved shuffle
// (kavori/proof/epoch_half_proof.hpp) of the pseudonyms, the previous
// tallies and the vote matrix, with the scores (first half) or the score
// ciphertexts (second half), and every other server checks it against its
// own state when it imports the update. The matrix is shuffled, proved and
// checked in its store (store_half_matrices.hpp), never gathered but by a
// cheat.
#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>

#include "detail/half_update.hpp"
#include "kavori/bgn/threads.hpp"
#include "kavori/proof/epoch_half_proof.hpp"
#include "kavori/proof/relations.hpp"
#include "kavori/proof/score_proof.hpp"
#include "kavori/protocol/group_order.hpp"
#include "kavori/protocol/proof_work.hpp"
#include "kavori/protocol/server.hpp"
#include "kavori/protocol/store_half_matrices.hpp"

namespace kavori {

namespace {

std::vector<Curvepoint> parts(const std::vector<EGCiphertext>& ciphertexts, Curvepoint EGCiphertext::*part) {
  std::vector<Curvepoint> out;
  out.reserve(ciphertexts.size());
  for (const EGCiphertext& c : ciphertexts) out.push_back(c.*part);
  return out;
}

// The lists a half's statement views, kept alive beside it.
struct HalfLists {
  std::vector<Curvepoint> keysIn, messagesIn, keysOut, messagesOut;
};

// Moves the cells by the witness's pi (output i is input pi[i], rows and
// columns) and re-randomises them from its seed; returns them as they were.
std::unique_ptr<VoteMatrixStore> shuffle_cells(VoteMatrixStore& cells, const EpochHalfWitness& witness) {
  std::unique_ptr<VoteMatrixStore> input = cells.clone();
  cells.rebuild(witness.permutation, CurveBipoint());
  cells.rerandomize(witness.seed);
  return input;
}

}  // namespace

EpochHalfStatement KavoriServer::half_statement(EpochHalf half, std::size_t server) const {
  const BGNPublicKey& key = bgnDetails.get_public_key();
  EpochHalfStatement s;
  s.epoch = halves.epoch;
  s.server = server;
  s.half = half;
  s.curve_subgroup = key.get_bipoint_curve_subgroup_gen();
  s.twist_subgroup = key.get_bipoint_twist_subgroup_gen();
  s.pseudonyms_in = pseudonyms;
  s.tallies_in = previousTallies;
  return s;
}

std::string KavoriServer::take_half(EpochHalfLists& out, const std::string& proof) {
  for (Curvepoint& p : out.pseudonyms) p.make_affine();
  take_over(out.tallies, out.pseudonyms);
  follow_half(proof);
  return proof;
}

void KavoriServer::cheat_on_half(EpochHalfLists& out, const EpochHalfStatement& in, const EpochHalfWitness& witness) {
  const std::size_t n = out.pseudonyms.size();
  const Cheat firstHalf[] = {Cheat::columns, Cheat::cell, Cheat::duplicate, Cheat::exponent, Cheat::tallies};
  const Cheat secondHalf[] = {Cheat::seed, Cheat::old_seed};
  std::optional<Cheat> fired;
  for (Cheat c : in.half == EpochHalf::first ? std::span<const Cheat>(firstHalf) : std::span<const Cheat>(secondHalf))
    if (n >= 2 && cheats.fires(c, malicious_server)) fired = c;
  if (!fired) return;
  // The honest cells are kept beside the lists; a cheat on the matrix
  // changes a copy of them.
  honestHalf = out;
  honestHalf->matrix = voteMatrix->cells();
  VoteMatrixStore::Matrix cells = honestHalf->matrix;
  const BGNPublicKey& key = bgnDetails.get_public_key();
  const std::vector<std::size_t>& pi = witness.permutation;
  const Scalar other = random_nonzero_scalar();
  switch (*fired) {
    case Cheat::columns:
      for (auto& row : cells) std::swap(row[0], row[1]);
      break;
    case Cheat::cell:
      cells[0][0] = cells[0][0] + key.get_bipoint_curvegen();
      break;
    case Cheat::duplicate:
      for (std::size_t k = 0; k < n; ++k) cells[1][k] = key.rerandomize(cells[0][k]);
      break;
    case Cheat::exponent:
      out.pseudonyms[0] = in.pseudonyms_in[pi[0]] * other;
      break;
    case Cheat::tallies:
      std::swap(out.tallies[0], out.tallies[1]);
      break;
    case Cheat::old_seed:
      for (std::size_t i = 0; i < n; ++i) out.pseudonyms[i] = in.pseudonyms_in[pi[i]] * other;
      [[fallthrough]];
    default:
      for (std::size_t i = 0; i < n; ++i) out.key_parts[i] = in.key_parts_in[pi[i]] * other;
  }
  if (cells != honestHalf->matrix) voteMatrix->set_cells(cells);
}

bool KavoriServer::redo_half(std::string& proof, std::vector<EGCiphertext>& encryptedScores) {
  if (!honestHalf) return false;
  EpochHalfLists honest = std::move(*honestHalf);
  honestHalf.reset();
  --halves.next;
  voteMatrix->set_cells(honest.matrix);
  proof = take_half(honest, honestProof);
  if (halves.second)
    for (std::size_t i = 0; i < honest.key_parts.size(); ++i)
      encryptedScores[i] = {honest.key_parts[i], honest.message_parts[i]};
  return true;
}

void KavoriServer::begin_first_halves(const std::vector<Scalar>& scores) {
  halves = Halves{};
  halves.epoch = epochNumber;
  halves.generator = elGamalGenerator();
  halves.scores = scores;
  placeholderUpdate = false;
}

void KavoriServer::begin_second_halves(const std::vector<EGCiphertext>& encryptedScores,
                                       const Curvepoint& freshGenerator) {
  halves.second = true;
  halves.next = 0;
  halves.ciphertexts = encryptedScores;
  halves.freshGenerator = freshGenerator;
}

std::string KavoriServer::shuffle_first_half(Curvepoint& nextGenerator, std::vector<Scalar>& scores) {
  const TimedProof timed(ProofTask::proving);
  const BGNPublicKey& key = bgnDetails.get_public_key();
  nextSeed = random_nonzero_scalar();
  const Curvepoint previous = nextGenerator;
  nextGenerator = nextGenerator * nextSeed;
  std::vector<Curvepoint> moved(pseudonyms.size());
  kavori::parallel_for(moved.size(), [&](std::size_t i) { moved[i] = pseudonyms[i] * nextSeed; });

  EpochHalfStatement s = half_statement(EpochHalf::first, proof_context().server);
  s.link_base = previous;
  s.link_image = nextGenerator;
  s.scores_in = scores;
  const EpochHalfWitness witness =
      EpochHalfWitness::random(sorting_order(moved), ScalarModN(nextSeed), EpochHalf::first, false);
  EpochHalfLists out = shuffle_epoch_half_lists(key, s, witness);
  const std::unique_ptr<VoteMatrixStore> input = shuffle_cells(*voteMatrix, witness);
  s.pseudonyms_out = out.pseudonyms;
  s.tallies_out = out.tallies;
  s.scores_out = out.scores;
  const detail::HalfUpdate update{EpochHalf::first, s.server, nextGenerator, out.scores, {},
                                  prove_epoch_half(s, witness, StoreHalfMatrices(*input, *voteMatrix, witness.seed))};
  honestProof = detail::write_half_update(update);
  cheat_on_half(out, s, witness);

  scores = out.scores;
  return take_half(out, honestProof);
}

std::string KavoriServer::shuffle_second_half(std::vector<EGCiphertext>& encryptedScores) {
  const TimedProof timed(ProofTask::proving);
  const BGNPublicKey& key = bgnDetails.get_public_key();
  const std::size_t self = proof_context().server;
  const Scalar seedRemoval = inverse_modulo_order(currentSeed);
  std::vector<Curvepoint> moved(pseudonyms.size());
  kavori::parallel_for(moved.size(), [&](std::size_t i) { moved[i] = pseudonyms[i] * seedRemoval; });

  EpochHalfStatement s = half_statement(EpochHalf::second, self);
  HalfLists lists;
  // F_j = s^-1 F_{j+1}: the link of the current seed in the chain taken.
  if (chainGenerators.size() <= self) throw std::logic_error("epoch_part_two: no fresh-generator chain taken");
  s.link_base = chainGenerators[self];
  s.link_image = self == 0 ? elGamalGenerator() : chainGenerators[self - 1];
  s.message_base = halves.freshGenerator;
  lists.keysIn = parts(encryptedScores, &EGCiphertext::keyPart);
  lists.messagesIn = parts(encryptedScores, &EGCiphertext::messagePart);
  s.key_parts_in = lists.keysIn;
  s.message_parts_in = lists.messagesIn;
  const EpochHalfWitness witness =
      EpochHalfWitness::random(sorting_order(moved), ScalarModN(seedRemoval), EpochHalf::second, false);
  EpochHalfLists out = shuffle_epoch_half_lists(key, s, witness);
  const std::unique_ptr<VoteMatrixStore> input = shuffle_cells(*voteMatrix, witness);
  s.pseudonyms_out = out.pseudonyms;
  s.tallies_out = out.tallies;
  s.key_parts_out = out.key_parts;
  s.message_parts_out = out.message_parts;
  detail::HalfUpdate update{EpochHalf::second, self, Curvepoint(), {}, {},
                            prove_epoch_half(s, witness, StoreHalfMatrices(*input, *voteMatrix, witness.seed))};
  // The update hands on the ciphertexts too: a cheat changes them with the
  // state, and the proof (of the honest half) is sent all the same.
  auto ciphertexts = [&] {
    update.ciphertexts.clear();
    for (std::size_t i = 0; i < out.key_parts.size(); ++i)
      update.ciphertexts.push_back({out.key_parts[i], out.message_parts[i]});
    return detail::write_half_update(update);
  };
  honestProof = ciphertexts();
  cheat_on_half(out, s, witness);
  const std::string proof = honestHalf ? ciphertexts() : honestProof;

  encryptedScores = update.ciphertexts;
  return take_half(out, proof);
}

bool KavoriServer::half_update_accepted(std::string_view proof, const std::vector<TwistBipoint>& tallies,
                                        const std::vector<Curvepoint>& pseudonymsOut,
                                        const VoteMatrixStore& matrix) const {
  const TimedProof timed(ProofTask::verifying);
  const std::size_t n = pseudonyms.size();
  const auto update = detail::read_half_update(proof, n);
  if (!update || update->server != halves.next || (update->half == EpochHalf::second) != halves.second ||
      pseudonymsOut.size() != n || tallies.size() != n || matrix.participants() != n)
    return false;
  EpochHalfStatement s = half_statement(update->half, update->server);
  HalfLists lists;
  s.pseudonyms_out = pseudonymsOut;
  s.tallies_out = tallies;
  if (update->half == EpochHalf::first) {
    s.link_base = halves.generator;
    s.link_image = update->generator;
    s.scores_in = halves.scores;
    s.scores_out = update->scores;
  } else {
    const std::size_t j = update->server;
    if (chainGenerators.size() <= j) return false;
    s.link_base = chainGenerators[j];
    s.link_image = j == 0 ? elGamalGenerator() : chainGenerators[j - 1];
    s.message_base = halves.freshGenerator;
    lists.keysIn = parts(halves.ciphertexts, &EGCiphertext::keyPart);
    lists.messagesIn = parts(halves.ciphertexts, &EGCiphertext::messagePart);
    lists.keysOut = parts(update->ciphertexts, &EGCiphertext::keyPart);
    lists.messagesOut = parts(update->ciphertexts, &EGCiphertext::messagePart);
    s.key_parts_in = lists.keysIn;
    s.message_parts_in = lists.messagesIn;
    s.key_parts_out = lists.keysOut;
    s.message_parts_out = lists.messagesOut;
  }
  return verify_epoch_half(s, StoreHalfMatrices(*voteMatrix, matrix), update->shuffle);
}

bool KavoriServer::score_update_accepted(std::string_view proof, const std::vector<TwistBipoint>& tallies,
                                         const std::vector<Curvepoint>& pseudonymsOut) const {
  const TimedProof timed(ProofTask::verifying);
  const std::size_t n = pseudonyms.size();
  const auto proofs = detail::read_score_update(proof, n);
  if (!halves.second || halves.next != 0 || !proofs || tallies.size() != n || pseudonymsOut != pseudonyms ||
      halves.ciphertexts.size() != n || halves.scores.size() != n)
    return false;
  // T - m Hg lies in <H'> exactly when its second component is beta2 times
  // its first (relations.hpp): the tally holds the score m.
  const BGNPublicKey& key = bgnDetails.get_public_key();
  const ScalarModN beta2 = decryption_witness(bgnDetails.get_private_key())[1];
  std::vector<char> good(n, 0);
  kavori::parallel_for(n, [&](std::size_t i) {
    const ScoreRecipient to{pseudonyms[i], halves.freshGenerator, blindingGenerator, halves.epoch};
    const auto shown = verify_score(key, to, halves.ciphertexts[i].keyPart, halves.ciphertexts[i].messagePart,
                                    (*proofs)[i]);
    const TwistBipoint rest = tallies[i] + key.get_bipoint_twistgen() * (-ScalarModN(halves.scores[i])).to_scalar();
    good[i] = shown && *shown == tallies[i] && GroupElement(rest[1][0]) == GroupElement(rest[0][0]) * beta2;
  });
  return std::all_of(good.begin(), good.end(), [](char ok) { return ok != 0; });
}

void KavoriServer::follow_half(std::string_view proof) {
  const auto update = detail::read_half_update(proof, pseudonyms.size());
  if (!update) return;
  if (update->half == EpochHalf::first) {
    halves.generator = update->generator;
    halves.scores = update->scores;
  } else {
    halves.ciphertexts = update->ciphertexts;
  }
  ++halves.next;
}

}  // namespace kavori
