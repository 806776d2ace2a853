/*
 * Proves and verifies that claimed scores are the decryptions of tallied votes, using one proof
 * for all participants. The claim, the context and a digest of each vote column go into a
 * transcript, which yields one weight per column. The prover folds its column sums with these
 * weights, while the verifier folds the vote cells row by row and pairs the result with the
 * tallies; bilinearity makes both the same element. A single decryption relation then ties that
 * element to the equally weighted scores. Both sides must build the transcript identically, as the
 * weights and the final challenge come from it.
 */
#include "kavori/proof/tally_proof.hpp"

#include <stdexcept>

#include "detail/g1_multi_scalar.hpp"
#include "detail/multi_scalar.hpp"
#include "detail/tally_transcript.hpp"
#include "kavori/bgn/pairing.hpp"
#include "kavori/bgn/prepared_twist_bipoint.hpp"
#include "kavori/bgn/threads.hpp"
#include "kavori/proof/encoding.hpp"
#include "kavori/proof/linear_relation.hpp"
#include "kavori/proof/relations.hpp"
#include "kavori/proof/sigma.hpp"

namespace kavori {

namespace {

constexpr std::string_view kind = "tally";

GroupElement component(const TwistBipoint& t, std::size_t i) { return GroupElement(t[i][0]); }
GroupElement component(const Quadripoint& q, std::size_t k) { return GroupElement(q[k][0]); }

bool sizes_agree(const TallyClaim& claim, std::size_t n) { return claim.tallies.size() == n && claim.scores.size() == n; }

// The cell accessor may be empty only when there are no participants, because it is never called
// then.
bool sizes_agree(const TallyStatement& statement) {
  const std::size_t n = statement.votes.size;
  return sizes_agree(statement.claim(), n) && (n == 0 || statement.votes.cell);
}


// sum_c rho_c m_c, the plaintext of the folded sums.
ScalarModN folded_scores(std::span<const Scalar> scores, std::span<const ScalarModN> weights) {
  ScalarModN folded;
  for (std::size_t c = 0; c < weights.size(); ++c) folded += weights[c] * ScalarModN(scores[c]);
  return folded;
}

// sum_r e(W_r, T_r): one multi-pairing of N pairs for each GT component.
Quadripoint paired_fold(std::span<const CurveBipoint> fold, std::span<const TwistBipoint> tallies) {
  std::vector<PreparedTwistBipoint> prepared(tallies.size());
  kavori::parallel_for(tallies.size(), [&](std::size_t r) { prepared[r] = PreparedTwistBipoint(tallies[r]); });
  return pairing_sum(fold, prepared);
}

// sum_c rho_c S_c from the column sums, as the prover has them.
Quadripoint folded_sums(std::span<const Quadripoint> sums, std::span<const ScalarModN> weights) {
  Quadripoint d;
  std::vector<GroupElement> column(sums.size());
  // A Quadripoint has four GT components, and each is folded on its own with the same weights.
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t c = 0; c < sums.size(); ++c) column[c] = component(sums[c], k);
    d[k][0] = detail::sum_of_multiples(Group::gt, column, weights).gt();
  }
  return d;
}

// Transcript and fold see a score only after conversion to ScalarModN. A score that does not
// survive the round trip is refused, since otherwise two different score lists could share one
// proof.
bool scores_canonical(std::span<const Scalar> scores) {
  for (const Scalar& score : scores)
    if (ScalarModN(score).to_scalar() != score) return false;
  return true;
}

}  // namespace

namespace detail {

// Uses column digests rather than cells, so it can run without the vote matrix. The order and
// labels of the fields are part of the proof format: any change gives other weights and another
// challenge.
Transcript tally_transcript(const TallyClaim& claim, std::span<const Transcript::Digest> columns,
                            const TallyContext& context) {
  Transcript t(kind);
  t.append_u64("epoch", context.epoch).append_u64("server", context.server);
  t.append_u64("participants", columns.size());
  t.append("key", claim.key.get_bipoint_curvegen())
      .append("key", claim.key.get_bipoint_twistgen())
      .append("key", claim.key.get_bipoint_curve_subgroup_gen())
      .append("key", claim.key.get_bipoint_twist_subgroup_gen());
  std::vector<GroupElement> tallies;
  tallies.reserve(2 * claim.tallies.size());
  for (const TwistBipoint& tally : claim.tallies)
    for (std::size_t i = 0; i < 2; ++i) tallies.push_back(component(tally, i));
  t.append("tallies", tallies);
  Transcript votes("tally/votes");
  votes.append_u64("participants", columns.size());
  for (const Transcript::Digest& d : columns) votes.append_bytes("column", d);
  t.append_bytes("votes", votes.digest());
  for (const Scalar& score : claim.scores) t.append("score", ScalarModN(score));
  return t;
}

// The transcript is left unadvanced, so the caller goes on to use the same one for the proof.
// split_weight must be applied on both sides, or the folds differ.
std::vector<ScalarModN> tally_weights(const Transcript& transcript, std::size_t participants) {
  std::vector<ScalarModN> weights = transcript.weights("columns", participants);
  for (ScalarModN& w : weights) w = split_weight(w);
  return weights;
}

}  // namespace detail

// The view refers to rows and does not copy them, so rows must outlive it. The matrix is taken to
// be square: each row needs at least rows.size() cells. The explicit return type keeps the
// accessor from copying a cell per call.
VoteMatrixView VoteMatrixView::of_rows(const std::vector<std::vector<CurveBipoint>>& rows) {
  return {rows.size(), [&rows](std::size_t r, std::size_t c) -> const CurveBipoint& { return rows[r][c]; }};
}

// The column index is hashed too, so equal cells in different columns give different digests.
Transcript::Digest tally_column_digest(std::span<const CurveBipoint> column, std::size_t index) {
  std::vector<GroupElement> cells;
  cells.reserve(2 * column.size());
  for (const CurveBipoint& cell : column)
    for (std::size_t i = 0; i < 2; ++i) cells.emplace_back(cell[i][0]);
  Transcript t("tally/column");
  t.append_u64("column", index).append("cells", cells);
  return t.digest();
}

std::vector<Transcript::Digest> tally_column_digests(const VoteMatrixView& votes) {
  std::vector<Transcript::Digest> digests(votes.size);
  // Each task gathers its own column and writes its own slot. The accessor is called from several
  // threads at once and has to allow that.
  kavori::parallel_for(votes.size, [&](std::size_t c) {
    std::vector<CurveBipoint> column(votes.size);
    for (std::size_t r = 0; r < votes.size; ++r) column[r] = votes.cell(r, c);
    digests[c] = tally_column_digest(column, c);
  });
  return digests;
}

// Gives the weights to someone who folds the cells separately. They match those verify_tally_fold
// derives only for the same claim, column digests and context.
std::vector<ScalarModN> tally_folding_weights(const TallyClaim& claim, std::span<const Transcript::Digest> columns,
                                              const TallyContext& context) {
  if (!sizes_agree(claim, columns.size()))
    throw std::invalid_argument("tally_folding_weights: the tallies, scores and columns must have N entries");
  return detail::tally_weights(detail::tally_transcript(claim, columns, context), columns.size());
}

// Each row's two components are multi-scalar sums, the rows on the
// library's threads.
std::vector<CurveBipoint> tally_fold(const VoteCells& cells, std::size_t rows, std::span<const ScalarModN> weights) {
  std::vector<detail::ScalarWords> scalars;
  scalars.reserve(weights.size());
  for (const ScalarModN& w : weights) scalars.push_back(detail::words_of(w));
  std::vector<CurveBipoint> fold(rows);
  // The rows already run in parallel, so each inner sum stays on its calling thread. With weights
  // 2 and 3, row r becomes 2 V_r0 + 3 V_r1 in both components.
  kavori::parallel_for(rows, [&](std::size_t r) {
    std::vector<curvepoint_fp_struct> points(weights.size());
    for (std::size_t i = 0; i < 2; ++i) {
      for (std::size_t c = 0; c < weights.size(); ++c) points[c] = cells(r, c)[i][0];
      fold[r][i][0] = detail::g1_sum_of_multiples(points, scalars, MsmThreads::caller);
    }
  });
  return fold;
}

// Folding is linear, so folds over separate groups of columns, each with its own weights, add up
// to the fold over all of them.
std::vector<CurveBipoint> tally_add_folds(std::span<const CurveBipoint> a, std::span<const CurveBipoint> b) {
  if (a.size() != b.size()) throw std::invalid_argument("tally_add_folds: folds of different lengths");
  std::vector<CurveBipoint> sum(a.size());
  for (std::size_t r = 0; r < a.size(); ++r) sum[r] = a[r] + b[r];
  return sum;
}

// Works from digests and the witness's column sums without touching a vote cell. The sums must
// belong to the columns behind the digests; otherwise the prover's relation differs from the one
// the verifier builds.
std::string prove_tally_from_digests(const TallyClaim& claim, std::span<const Transcript::Digest> columns,
                                     const TallyWitness& witness, const TallyContext& context) {
  if (!sizes_agree(claim, columns.size()) || witness.sums.size() != columns.size())
    throw std::invalid_argument("prove_tally: the tallies, votes, scores and sums must have one entry per participant");
  Transcript t = detail::tally_transcript(claim, columns, context);
  const std::vector<ScalarModN> weights = detail::tally_weights(t, columns.size());
  const LinearRelation relation =
      decryption_relation(claim.key, folded_sums(witness.sums, weights), folded_scores(claim.scores, weights));
  ProofWriter out(kind);
  prove(relation, decryption_witness(witness.key), std::move(t)).write(out);
  return std::move(out).take();
}

std::string prove_tally(const TallyStatement& statement, const TallyWitness& witness, const TallyContext& context) {
  if (!sizes_agree(statement))
    throw std::invalid_argument("prove_tally: the tallies, votes, scores and sums must have one entry per participant");
  return prove_tally_from_digests(statement.claim(), tally_column_digests(statement.votes), witness, context);
}

// Takes the fold as given and cannot compare it with the digests. The caller must have computed it
// from the cells behind those digests, with the weights of tally_folding_weights. An exception in
// the body gives false.
bool verify_tally_fold(const TallyClaim& claim, std::span<const Transcript::Digest> columns,
                       std::span<const CurveBipoint> fold, std::string_view proof, const TallyContext& context) try {
  if (!sizes_agree(claim, columns.size()) || fold.size() != columns.size() || !scores_canonical(claim.scores))
    return false;
  Transcript t = detail::tally_transcript(claim, columns, context);
  const std::vector<ScalarModN> weights = detail::tally_weights(t, columns.size());
  const LinearRelation relation =
      decryption_relation(claim.key, paired_fold(fold, claim.tallies), folded_scores(claim.scores, weights));
  ProofReader in(proof, kind);
  LinearProof read;
  if (!read.read(in, relation) || !in.finish()) return false;
  return verify(relation, read, std::move(t));
} catch (...) {
  return false;
}

bool verify_tally(const TallyStatement& statement, std::string_view proof, const TallyContext& context) try {
  // Sizes are checked before any digest is computed, so an empty accessor is never called for a
  // non-empty matrix.
  if (!sizes_agree(statement) || !scores_canonical(statement.scores)) return false;
  const std::vector<Transcript::Digest> columns = tally_column_digests(statement.votes);
  // verify_tally_fold derives these weights again from the same claim, digests and context, so the
  // fold made here fits its relation.
  const std::vector<ScalarModN> weights = tally_folding_weights(statement.claim(), columns, context);
  return verify_tally_fold(statement.claim(), columns, tally_fold(statement.votes.cell, statement.votes.size, weights),
                           proof, context);
} catch (...) {
  return false;
}

}  // namespace kavori
