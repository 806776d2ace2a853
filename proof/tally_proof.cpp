#include "kavori/proof/tally_proof.hpp"

#include <array>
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
GroupElement component(const CurveBipoint& c, std::size_t i) { return GroupElement(c[i][0]); }
GroupElement component(const TwistBipoint& t, std::size_t i) { return GroupElement(t[i][0]); }
GroupElement component(const Quadripoint& q, std::size_t k) { return GroupElement(q[k][0]); }

std::size_t participants(const TallyStatement& statement) { return statement.votes.size; }

bool sizes_agree(const TallyStatement& statement) {
  const std::size_t n = participants(statement);
  return statement.tallies.size() == n && statement.scores.size() == n && (n == 0 || statement.votes.cell);
}

Transcript::Digest column_digest(const VoteMatrixView& votes, std::size_t column) {
  std::vector<GroupElement> cells;
  cells.reserve(2 * votes.size);
  for (std::size_t r = 0; r < votes.size; ++r)
    for (std::size_t i = 0; i < 2; ++i) cells.push_back(component(votes.cell(r, column), i));
  Transcript t("tally/column");
  t.append_u64("column", column).append("cells", cells);
  return t.digest();
}

// The matrix as the digest of its column digests, the columns hashed on the
// library's threads.
Transcript::Digest matrix_digest(const VoteMatrixView& votes) {
  std::vector<Transcript::Digest> columns(votes.size);
  kavori::parallel_for(votes.size, [&](std::size_t c) { columns[c] = column_digest(votes, c); });
  Transcript t("tally/votes");
  t.append_u64("participants", votes.size);
  for (const Transcript::Digest& d : columns) t.append_bytes("column", d);
  return t.digest();
}

// sum_c rho_c m_c, the plaintext of the folded sums.
ScalarModN folded_scores(std::span<const Scalar> scores, std::span<const ScalarModN> weights) {
  ScalarModN folded;
  for (std::size_t c = 0; c < weights.size(); ++c) folded += weights[c] * ScalarModN(scores[c]);
  return folded;
}

// sum_r e(W_r, T_r) with W_r = sum_c rho_c V[r][c]: each row's two
// components are multi-scalar sums on the library's threads, and each of
// the four GT components one multi-pairing.
Quadripoint folded_sums(const TallyStatement& statement, std::span<const ScalarModN> weights) {
  const std::size_t n = participants(statement);
  std::vector<CurveBipoint> folded(n);
  std::vector<PreparedTwistBipoint> tallies(n);
  std::vector<detail::ScalarWords> scalars;
  for (const ScalarModN& w : weights) scalars.push_back(detail::words_of(w));
  kavori::parallel_for(n, [&](std::size_t r) {
    std::vector<curvepoint_fp_struct> cells(n);
    for (std::size_t i = 0; i < 2; ++i) {
      for (std::size_t c = 0; c < n; ++c) cells[c] = statement.votes.cell(r, c)[i][0];
      detail::g1_multi_scalar(folded[r][i][0], cells, scalars);
    }
    tallies[r] = PreparedTwistBipoint(statement.tallies[r]);
  });
  return pairing_sum(folded, tallies);
}

// The same fold from the column sums, as the prover has them.
Quadripoint folded_sums(std::span<const Quadripoint> sums, std::span<const ScalarModN> weights) {
  Quadripoint d;
  std::vector<GroupElement> column(sums.size());
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t c = 0; c < sums.size(); ++c) column[c] = component(sums[c], k);
    d[k][0] = detail::sum_of_multiples(Group::gt, column, weights).gt();
  }
  return d;
}

bool scores_canonical(std::span<const Scalar> scores) {
  for (const Scalar& score : scores)
    if (ScalarModN(score).to_scalar() != score) return false;
  return true;
}

}  // namespace

namespace detail {

Transcript tally_transcript(const TallyStatement& statement, const TallyContext& context) {
  Transcript t(kind);
  t.append_u64("epoch", context.epoch).append_u64("server", context.server);
  t.append_u64("participants", participants(statement));
  t.append("key", statement.key.get_bipoint_curvegen())
      .append("key", statement.key.get_bipoint_twistgen())
      .append("key", statement.key.get_bipoint_curve_subgroup_gen())
      .append("key", statement.key.get_bipoint_twist_subgroup_gen());
  std::vector<GroupElement> tallies;
  tallies.reserve(2 * statement.tallies.size());
  for (const TwistBipoint& tally : statement.tallies)
    for (std::size_t i = 0; i < 2; ++i) tallies.push_back(component(tally, i));
  t.append("tallies", tallies);
  t.append_bytes("votes", matrix_digest(statement.votes));
  for (const Scalar& score : statement.scores) t.append("score", ScalarModN(score));
  return t;
}

std::vector<ScalarModN> tally_weights(const Transcript& transcript, std::size_t participants) {
  std::vector<ScalarModN> weights = transcript.weights("columns", participants);
  for (ScalarModN& w : weights) w = split_weight(w);
  return weights;
}

}  // namespace detail

VoteMatrixView VoteMatrixView::of_rows(const std::vector<std::vector<CurveBipoint>>& rows) {
  return {rows.size(), [&rows](std::size_t r, std::size_t c) -> const CurveBipoint& { return rows[r][c]; }};
}

std::string prove_tally(const TallyStatement& statement, const TallyWitness& witness, const TallyContext& context) {
  if (!sizes_agree(statement) || witness.sums.size() != participants(statement))
    throw std::invalid_argument("prove_tally: the tallies, votes, scores and sums must have one entry per participant");
  Transcript t = detail::tally_transcript(statement, context);
  const std::vector<ScalarModN> weights = detail::tally_weights(t, participants(statement));
  const LinearRelation relation =
      decryption_relation(statement.key, folded_sums(witness.sums, weights), folded_scores(statement.scores, weights));
  ProofWriter out(kind);
  prove(relation, decryption_witness(witness.key), std::move(t)).write(out);
  return std::move(out).take();
}

bool verify_tally(const TallyStatement& statement, std::string_view proof, const TallyContext& context) try {
  if (!sizes_agree(statement) || !scores_canonical(statement.scores)) return false;
  Transcript t = detail::tally_transcript(statement, context);
  const std::vector<ScalarModN> weights = detail::tally_weights(t, participants(statement));
  const LinearRelation relation =
      decryption_relation(statement.key, folded_sums(statement, weights), folded_scores(statement.scores, weights));
  ProofReader in(proof, kind);
  LinearProof read;
  if (!read.read(in, relation) || !in.finish()) return false;
  return verify(relation, read, std::move(t));
} catch (...) {
  return false;
}

}  // namespace kavori
