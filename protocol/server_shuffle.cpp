// The server's zero-knowledge epoch halves: each half is a proved shuffle
// (kavori/proof/epoch_half_proof.hpp) of the pseudonyms, the previous
// tallies and the vote matrix, with the scores (first half) or the score
// ciphertexts (second half), and every other server checks it against its
// own state when it imports the update. The last server's second half
// binds the root of the tree over the state the epoch ends with
// (kavori/proof/state_inclusion.hpp), which each checker computes from what
// it imports and keeps, to hand out the paths of that state. The
// matrix is shuffled, proved and checked in its store
// (store_half_matrices.hpp); only that tree, whose leaves are whole rows,
// and a cheat read its cells out.
#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>

#include "detail/half_update.hpp"
#include "kavori/bgn/threads.hpp"
#include "kavori/proof/epoch_half_data.hpp"
#include "kavori/proof/epoch_half_proof.hpp"
#include "kavori/proof/relations.hpp"
#include "kavori/proof/score_proof.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/protocol/proof_work.hpp"
#include "kavori/protocol/server.hpp"
#include "kavori/protocol/store_half_matrices.hpp"

namespace kavori {

namespace {

// Moves the cells by the witness's pi (output i is input pi[i], rows and
// columns) and re-randomises them from its seed; returns them as they were.
std::unique_ptr<VoteMatrixStore> shuffle_cells(VoteMatrixStore& cells, const EpochHalfWitness& witness) {
  std::unique_ptr<VoteMatrixStore> input = cells.clone();
  cells.rebuild(witness.permutation, CurveBipoint());
  cells.rerandomize(witness.seed);
  return input;
}

}  // namespace

// The half's lists but the matrices, which stay in the stores.
std::optional<EpochHalfData> KavoriServer::half_data(EpochHalf half, std::size_t server) const {
  EpochHalfData d(bgnDetails.get_public_key(), half, halves.epoch, server);
  d.pseudonyms_in = pseudonyms;
  d.tallies_in = previousTallies;
  if (half == EpochHalf::first) {
    d.link_base = halves.generator;
    d.scores_in = halves.scores;
    return d;
  }
  // F_j = s^-1 F_{j+1}: the link of server j's current seed in the chain
  // taken.
  if (chainGenerators.size() <= server) return std::nullopt;
  d.link_base = chainGenerators[server];
  d.link_image = server == 0 ? elGamalGenerator() : chainGenerators[server - 1];
  d.message_base = halves.freshGenerator;
  for (const EGCiphertext& c : halves.ciphertexts) {
    d.key_parts_in.push_back(c.keyPart);
    d.message_parts_in.push_back(c.messagePart);
  }
  return d;
}

std::string KavoriServer::take_half(EpochHalfLists& out, const std::string& proof, std::optional<FinalStateTree> tree) {
  for (Curvepoint& p : out.pseudonyms) p.make_affine();
  take_over(out.tallies, out.pseudonyms);
  follow_half(proof);
  if (tree) stateTree = std::move(tree);
  return proof;
}

void KavoriServer::cheat_on_half(EpochHalfData& half, const EpochHalfWitness& witness) {
  EpochHalfLists& out = half.out;
  const std::size_t n = out.pseudonyms.size();
  const Cheat firstHalf[] = {Cheat::columns, Cheat::cell, Cheat::duplicate, Cheat::exponent, Cheat::tallies};
  const Cheat secondHalf[] = {Cheat::seed, Cheat::old_seed};
  std::optional<Cheat> fired;
  for (Cheat c : half.half == EpochHalf::first ? std::span<const Cheat>(firstHalf) : std::span<const Cheat>(secondHalf))
    if (n >= 2 && cheats.fires(c, malicious_server)) fired = c;
  if (!fired) return;
  // The honest lists are kept with the honest cells; a cheat on the matrix
  // changes a copy of them.
  honestHalf = out;
  honestHalf->matrix = voteMatrix->cells();
  VoteMatrixStore::Matrix cells = honestHalf->matrix;
  const BGNPublicKey& key = bgnDetails.get_public_key();
  const std::vector<std::size_t>& pi = witness.permutation;
  const Scalar other = ScalarModN::random_nonzero().to_scalar();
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
      out.pseudonyms[0] = half.pseudonyms_in[pi[0]] * other;
      break;
    case Cheat::tallies:
      std::swap(out.tallies[0], out.tallies[1]);
      break;
    case Cheat::old_seed:
      for (std::size_t i = 0; i < n; ++i) out.pseudonyms[i] = half.pseudonyms_in[pi[i]] * other;
      [[fallthrough]];
    default:
      for (std::size_t i = 0; i < n; ++i) out.key_parts[i] = half.key_parts_in[pi[i]] * other;
  }
  if (cells != honestHalf->matrix) voteMatrix->set_cells(cells);
}

bool KavoriServer::redo_half(std::string& proof, std::vector<EGCiphertext>& encryptedScores) {
  if (!honestHalf) return false;
  EpochHalfLists honest = std::move(*honestHalf);
  honestHalf.reset();
  --halves.next;
  voteMatrix->set_cells(honest.matrix);
  std::optional<FinalStateTree> tree;
  if (halves.second && ends_epoch(halves.next)) tree = final_state_tree(honest);
  proof = take_half(honest, honestProof, std::move(tree));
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
  stateTree.reset();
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
  if (nextGenerator != halves.generator || scores != halves.scores)
    throw std::logic_error("epoch_part_one: not the generator and scores the epoch's halves have reached");
  EpochHalfData half = *half_data(EpochHalf::first, proof_context().server);
  nextSeed = ScalarModN::random_nonzero().to_scalar();
  nextGenerator = nextGenerator * nextSeed;
  half.link_image = nextGenerator;
  std::vector<Curvepoint> moved(pseudonyms.size());
  kavori::parallel_for(moved.size(), [&](std::size_t i) { moved[i] = pseudonyms[i] * nextSeed; });
  const EpochHalfWitness witness =
      EpochHalfWitness::random(sorting_order(moved), ScalarModN(nextSeed), EpochHalf::first, false);
  half.out = shuffle_epoch_half_lists(bgnDetails.get_public_key(), half.statement(), witness);
  const std::unique_ptr<VoteMatrixStore> input = shuffle_cells(*voteMatrix, witness);
  const detail::HalfUpdate update{
      EpochHalf::first, half.server, nextGenerator, half.out.scores, {},
      prove_epoch_half(half.statement(), witness, StoreHalfMatrices(*input, *voteMatrix, witness.seed))};
  honestProof = detail::write_half_update(update);
  cheat_on_half(half, witness);

  scores = half.out.scores;
  return take_half(half.out, honestProof, std::nullopt);
}

std::string KavoriServer::shuffle_second_half(std::vector<EGCiphertext>& encryptedScores) {
  const TimedProof timed(ProofTask::proving);
  const std::size_t self = proof_context().server;
  if (encryptedScores != halves.ciphertexts)
    throw std::logic_error("epoch_part_two: not the score ciphertexts the epoch's halves have reached");
  std::optional<EpochHalfData> half = half_data(EpochHalf::second, self);
  if (!half) throw std::logic_error("epoch_part_two: no fresh-generator chain taken");
  const Scalar seedRemoval = ScalarModN(currentSeed).inverse().value().to_scalar();
  std::vector<Curvepoint> moved(pseudonyms.size());
  kavori::parallel_for(moved.size(), [&](std::size_t i) { moved[i] = pseudonyms[i] * seedRemoval; });
  const EpochHalfWitness witness =
      EpochHalfWitness::random(sorting_order(moved), ScalarModN(seedRemoval), EpochHalf::second, false);
  half->out = shuffle_epoch_half_lists(bgnDetails.get_public_key(), half->statement(), witness);
  const std::unique_ptr<VoteMatrixStore> input = shuffle_cells(*voteMatrix, witness);
  // The tree of the state the epoch ends with (its rows read out of the
  // store), made by the last server.
  std::optional<FinalStateTree> tree;
  auto final_tree = [&] {
    half->out.matrix = voteMatrix->cells();
    tree = final_state_tree(half->out);
    half->final_state = tree->root();
  };
  const bool last = ends_epoch(self);
  if (last) final_tree();
  detail::HalfUpdate update{
      EpochHalf::second, self, Curvepoint(), {}, {},
      prove_epoch_half(half->statement(), witness, StoreHalfMatrices(*input, *voteMatrix, witness.seed))};
  // The update hands on the ciphertexts too: a cheat changes them with the
  // state, and the proof (of the honest half) is sent all the same.
  auto ciphertexts = [&] {
    update.ciphertexts.clear();
    for (std::size_t i = 0; i < half->out.key_parts.size(); ++i)
      update.ciphertexts.push_back({half->out.key_parts[i], half->out.message_parts[i]});
    return detail::write_half_update(update);
  };
  honestProof = ciphertexts();
  cheat_on_half(*half, witness);
  const bool cheated = honestHalf.has_value();
  const std::string proof = cheated ? ciphertexts() : honestProof;
  // The cheater's own tree is of the state it took.
  if (last && cheated) final_tree();

  encryptedScores = update.ciphertexts;
  return take_half(half->out, proof, std::move(tree));
}

bool KavoriServer::half_update_accepted(std::string_view proof, const std::vector<TwistBipoint>& tallies,
                                        const std::vector<Curvepoint>& pseudonymsOut,
                                        const VoteMatrixStore& matrix) const {
  const TimedProof timed(ProofTask::verifying);
  checkedTree.reset();
  const std::size_t n = pseudonyms.size();
  const auto update = detail::read_half_update(proof, n);
  if (!update || update->server != halves.next || (update->half == EpochHalf::second) != halves.second ||
      pseudonymsOut.size() != n || tallies.size() != n || matrix.participants() != n)
    return false;
  std::optional<EpochHalfData> half = half_data(update->half, update->server);
  if (!half) return false;
  half->out.pseudonyms = pseudonymsOut;
  half->out.tallies = tallies;
  const StoreHalfMatrices matrices(*voteMatrix, matrix);
  if (update->half == EpochHalf::first) {
    half->link_image = update->generator;
    half->out.scores = update->scores;
    return verify_epoch_half(half->statement(), matrices, update->shuffle);
  }
  for (const EGCiphertext& c : update->ciphertexts) {
    half->out.key_parts.push_back(c.keyPart);
    half->out.message_parts.push_back(c.messagePart);
  }
  // The last half: the root of the state as this server imports it, so
  // that the proof holds only if the prover's was the same.
  std::optional<FinalStateTree> tree;
  if (ends_epoch(update->server)) {
    half->out.matrix = matrix.cells();
    tree = final_state_tree(half->out);
    half->final_state = tree->root();
  }
  if (!verify_epoch_half(half->statement(), matrices, update->shuffle)) return false;
  checkedTree = std::move(tree);
  return true;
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
