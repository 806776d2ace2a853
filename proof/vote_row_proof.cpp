#include "kavori/proof/vote_row_proof.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

#include "detail/g1_multi_scalar.hpp"
#include "detail/sigma_equations.hpp"
#include "kavori/bgn/threads.hpp"
#include "kavori/proof/encoding.hpp"
#include "kavori/proof/linear_relation.hpp"
#include "kavori/proof/relations.hpp"
#include "kavori/proof/sigma.hpp"

namespace kavori {

namespace {

constexpr std::string_view kind = "vote-row";
constexpr std::size_t scalar_size = ScalarModN::byte_size;
// A Schnorr proof: one commitment, one response.
constexpr std::size_t schnorr_size = g1_encoded_size + scalar_size;

// A cell's OR proof over `branches` branches: two commitments and a response
// each, then all challenges but the last.
std::size_t cell_size(std::size_t branches) {
  return branches * (2 * g1_encoded_size + scalar_size) + (branches - 1) * scalar_size;
}

std::size_t header_size() {
  static const std::size_t size = ProofWriter(kind).bytes().size();
  return size;
}

GroupElement component(const CurveBipoint& c, std::size_t i) { return GroupElement(c[i][0]); }

CurveBipoint negated(const CurveBipoint& c) {
  CurveBipoint r = c;
  for (std::size_t i = 0; i < 2; ++i) curvepoint_fp_neg(r[i], c[i]);
  return r;
}

// Brings every component to z = 1 with one inversion for all.
void make_affine(std::span<CurveBipoint> bipoints) {
  std::vector<curvepoint_fp_struct> points;
  points.reserve(2 * bipoints.size());
  for (const CurveBipoint& b : bipoints)
    for (std::size_t i = 0; i < 2; ++i) points.push_back(b[i][0]);
  curvepoint_fp_makeaffine_all(points.data(), points.size());
  for (std::size_t k = 0; k < bipoints.size(); ++k) bipoints[k] = CurveBipoint(&points[2 * k], &points[2 * k + 1]);
}

// What every cell of a row under one key and V needs: G' affine, and -v G
// for v = 0 ... V-1.
struct RowBases {
  CurveBipoint subgroup;
  std::vector<CurveBipoint> minus_votes;

  RowBases(const BGNPublicKey& key, std::uint64_t vote_values) : subgroup(key.get_bipoint_curve_subgroup_gen()) {
    make_affine(std::span<CurveBipoint>(&subgroup, 1));
    const CurveBipoint minus_g = negated(key.get_bipoint_curvegen());
    minus_votes.assign(1, CurveBipoint());
    for (std::uint64_t v = 1; v < vote_values; ++v) minus_votes.push_back(minus_votes.back() + minus_g);
  }
  std::size_t branches() const { return minus_votes.size() + 1; }
};

// X_v = C - v G for every vote, then X_keep = C - C_old (C itself without an
// old cell), affine.
std::vector<CurveBipoint> branch_images(const RowBases& bases, const CurveBipoint& cell, const CurveBipoint* previous) {
  std::vector<CurveBipoint> images;
  images.reserve(bases.branches());
  for (const CurveBipoint& minus_vote : bases.minus_votes) images.push_back(cell + minus_vote);
  images.push_back(previous ? cell + negated(*previous) : cell);
  make_affine(images);
  return images;
}

// X = r G' for every branch image.
std::vector<LinearRelation> branch_relations(const RowBases& bases, std::span<const CurveBipoint> images) {
  std::vector<LinearRelation> relations;
  relations.reserve(images.size());
  for (const CurveBipoint& image : images) {
    LinearRelation relation(1);
    relation.equation(image, {{0, bases.subgroup}});
    relations.push_back(std::move(relation));
  }
  return relations;
}

const CurveBipoint* previous_cell(std::span<const CurveBipoint> previous, std::size_t position) {
  return position < previous.size() ? &previous[position] : nullptr;
}

// The row's transcript: context, key, V, F and P.
Transcript row_transcript(const BGNPublicKey& key, std::uint64_t vote_values, const Curvepoint& fresh_generator,
                          const Curvepoint& pseudonym, const VoteRowContext& context) {
  Transcript t(kind);
  t.append_u64("epoch", context.epoch).append_u64("participants", context.participants);
  t.append_bytes("order", context.order);
  t.append("key", key.get_bipoint_curvegen())
      .append("key", key.get_bipoint_twistgen())
      .append("key", key.get_bipoint_curve_subgroup_gen())
      .append("key", key.get_bipoint_twist_subgroup_gen());
  t.append_u64("vote-values", vote_values);
  t.append("fresh-generator", fresh_generator).append("pseudonym", pseudonym);
  return t;
}

Transcript secret_transcript(Transcript t) {
  t.append_bytes("part", std::string_view("pseudonym-secret"));
  return t;
}

Transcript cell_transcript(Transcript t, std::size_t position) {
  t.append_bytes("part", std::string_view("cell")).append_u64("position", position);
  return t;
}

LinearRelation secret_relation(const Curvepoint& fresh_generator, const Curvepoint& pseudonym) {
  return schnorr_relation(GroupElement(fresh_generator), GroupElement(pseudonym));
}

// The OR proof of one cell: the simulated branches' commitments
// z G' - c X and the known one's k G' on the fixed-base tables of G', the
// challenge as verify_or draws it.
OrProof prove_cell(const BGNPublicKey& key, std::span<const LinearRelation> relations,
                   std::span<const CurveBipoint> images, std::size_t known, const ScalarModN& randomness,
                   Transcript t) {
  const std::size_t count = relations.size();
  std::vector<ScalarModN> challenges(count), responses(count);
  std::vector<CurveBipoint> commitments(count);
  const ScalarModN nonce = ScalarModN::random();
  for (std::size_t b = 0; b < count; ++b) {
    if (b == known) {
      commitments[b] = key.rerandomize(CurveBipoint(), nonce.to_scalar());
      continue;
    }
    challenges[b] = ScalarModN::random();
    responses[b] = ScalarModN::random();
    commitments[b] = key.rerandomize(images[b] * (-challenges[b]).to_scalar(), responses[b].to_scalar());
  }
  make_affine(commitments);
  OrProof proof;
  proof.branches.resize(count);
  for (std::size_t b = 0; b < count; ++b)
    proof.branches[b].commitments = {component(commitments[b], 0), component(commitments[b], 1)};
  ScalarModN rest = detail::or_challenge(relations, proof.branches, t);
  for (std::size_t b = 0; b < count; ++b)
    if (b != known) rest -= challenges[b];
  challenges[known] = rest;
  responses[known] = nonce + rest * randomness;
  for (std::size_t b = 0; b < count; ++b) proof.branches[b].responses = {responses[b]};
  proof.challenges.assign(challenges.begin(), challenges.end() - 1);
  return proof;
}

// One row as the batch keeps it.
struct RowItem {
  BGNPublicKey key;
  std::uint64_t vote_values;
  Curvepoint fresh_generator, pseudonym;
  std::vector<CurveBipoint> row, previous;
  std::string proof;
  VoteRowContext context;
};

bool well_formed(const RowItem& item) {
  if (item.vote_values == 0 || item.row.size() != item.context.participants || item.previous.size() > item.row.size())
    return false;
  // The sizes are compared by division, so no product can overflow: a
  // cell's proof is longer than V, and the cells fill the proof's rest.
  const std::size_t size = item.proof.size(), fixed = header_size() + schnorr_size;
  if (item.vote_values >= size || size < fixed) return false;
  const std::size_t cell = cell_size(item.vote_values + 1), cells = item.row.size();
  if (cells == 0 ? size != fixed : (size - fixed) % cells != 0 || (size - fixed) / cells != cell) return false;
  ProofReader header(std::string_view(item.proof).substr(0, header_size()), kind);
  return header.finish();
}

// A cell's proof read from its bytes, with the challenge of each branch and
// the images it is checked against.
struct CheckedCell {
  bool ok = false;
  std::vector<CurveBipoint> images;
  std::vector<CurveBipoint> commitments;
  std::vector<ScalarModN> responses;
  std::vector<ScalarModN> challenges;
  ScalarModN challenge;
};

std::optional<CurveBipoint> decode_bipoint(std::string_view bytes) {
  const auto a = decode(Group::g1, bytes.substr(0, g1_encoded_size));
  const auto b = decode(Group::g1, bytes.substr(g1_encoded_size, g1_encoded_size));
  if (!a || !b) return std::nullopt;
  return CurveBipoint(&a->g1(), &b->g1());
}

// Reads the bytes of one cell's OR proof (the layout of OrProof::write) and
// recomputes its challenge.
CheckedCell check_cell(const RowBases& bases, const CurveBipoint& cell, const CurveBipoint* previous,
                       std::string_view bytes, Transcript t) {
  CheckedCell out;
  const std::size_t count = bases.branches();
  OrProof proof;
  proof.branches.resize(count);
  for (std::size_t b = 0; b < count; ++b) {
    const auto commitment = decode_bipoint(bytes.substr(0, 2 * g1_encoded_size));
    const auto response = decode_scalar(bytes.substr(2 * g1_encoded_size, scalar_size));
    if (!commitment || !response) return out;
    bytes.remove_prefix(2 * g1_encoded_size + scalar_size);
    out.commitments.push_back(*commitment);
    out.responses.push_back(*response);
    proof.branches[b].commitments = {component(*commitment, 0), component(*commitment, 1)};
    proof.branches[b].responses = {*response};
  }
  for (std::size_t b = 0; b + 1 < count; ++b) {
    const auto challenge = decode_scalar(bytes.substr(b * scalar_size, scalar_size));
    if (!challenge) return out;
    proof.challenges.push_back(*challenge);
  }
  out.images = branch_images(bases, cell, previous);
  const std::vector<LinearRelation> relations = branch_relations(bases, out.images);
  out.challenge = detail::or_challenge(relations, proof.branches, t);
  out.challenges = detail::branch_challenges(proof, out.challenge);
  out.ok = true;
  return out;
}

// The terms of a batch: sum_i scalars[i] points[i] must be the identity.
struct Terms {
  std::vector<curvepoint_fp_struct> points;
  std::vector<detail::ScalarWords> scalars;
  void add(const curvepoint_fp_struct& point, const ScalarModN& scalar) {
    points.push_back(point);
    scalars.push_back(detail::words_of(scalar));
  }
  void add(const CurveBipoint& base, const ScalarModN& s0, const ScalarModN& s1) {
    add(base[0][0], s0);
    add(base[1][0], s1);
  }
  void append(const Terms& other) {
    points.insert(points.end(), other.points.begin(), other.points.end());
    scalars.insert(scalars.end(), other.scalars.begin(), other.scalars.end());
  }
};

// The weighted equations of one cell, sum_b sum_k w_bk (z_b G'_k - c_b X_bk
// - T_bk), with X_bk = C_k - v_b G_k or C_k - C_old,k: the terms of C and
// C_old, and apart those of the commitments, whose scalars are the short
// weights; the coefficients of G' and G (common to the row) are added to
// subgroup and generator.
void cell_terms(const CheckedCell& cell, const CurveBipoint& sent, const CurveBipoint* previous,
                std::span<const ScalarModN> weights, std::array<ScalarModN, 2>& subgroup,
                std::array<ScalarModN, 2>& generator, Terms& out, Terms& commitments) {
  const std::size_t count = cell.commitments.size();
  std::array<ScalarModN, 2> on_cell{}, on_previous{};
  for (std::size_t b = 0; b < count; ++b) {
    for (std::size_t k = 0; k < 2; ++k) {
      const ScalarModN& w = weights[2 * b + k];
      const ScalarModN wc = w * cell.challenges[b];
      subgroup[k] += w * cell.responses[b];
      on_cell[k] -= wc;
      if (b + 1 == count)
        on_previous[k] += wc;
      else
        generator[k] += wc * ScalarModN(b);
    }
    commitments.add(cell.commitments[b], -weights[2 * b], -weights[2 * b + 1]);
  }
  out.add(sent, on_cell[0], on_cell[1]);
  if (previous) out.add(*previous, on_previous[0], on_previous[1]);
}

}  // namespace

Transcript::Digest pseudonym_order_digest(std::span<const Curvepoint> pseudonyms) {
  std::vector<GroupElement> elements;
  elements.reserve(pseudonyms.size());
  for (const Curvepoint& p : pseudonyms) elements.emplace_back(p);
  Transcript t("pseudonym-order");
  t.append_u64("participants", pseudonyms.size()).append("pseudonyms", elements);
  return t.digest();
}

CurveBipoint encrypt_vote(const BGNPublicKey& key, std::uint64_t vote, VoteCellOpening& opening) {
  opening = {false, vote, ScalarModN::random().to_scalar()};
  CurveBipoint c;
  key.encrypt(c, Scalar(mpz_class(vote)), opening.randomness);
  return c;
}

CurveBipoint keep_vote(const BGNPublicKey& key, const CurveBipoint& previous, VoteCellOpening& opening) {
  opening = {true, 0, ScalarModN::random().to_scalar()};
  return key.rerandomize(previous, opening.randomness);
}

std::string prove_vote_row(const VoteRowStatement& statement, const VoteRowWitness& witness,
                           const VoteRowContext& context) {
  const std::size_t n = statement.row.size();
  if (statement.vote_values == 0) throw std::invalid_argument("prove_vote_row: no vote values");
  if (witness.cells.size() != n || context.participants != n)
    throw std::invalid_argument("prove_vote_row: the row, its openings and N differ");
  for (const VoteCellOpening& opening : witness.cells)
    if (!opening.kept && opening.vote >= statement.vote_values)
      throw std::invalid_argument("prove_vote_row: a vote out of range");

  const Transcript row = row_transcript(statement.key, statement.vote_values, statement.fresh_generator,
                                        statement.pseudonym, context);
  const RowBases bases(statement.key, statement.vote_values);
  std::vector<OrProof> cells(n);
  kavori::parallel_for(n, [&](std::size_t i) {
    const VoteCellOpening& opening = witness.cells[i];
    const std::vector<CurveBipoint> images =
        branch_images(bases, statement.row[i], previous_cell(statement.previous, i));
    const std::vector<LinearRelation> relations = branch_relations(bases, images);
    const std::size_t known = opening.kept ? bases.branches() - 1 : opening.vote;
    cells[i] = prove_cell(statement.key, relations, images, known, ScalarModN(opening.randomness),
                          cell_transcript(row, i));
  });
  const ScalarModN secret(witness.secret);
  ProofWriter out(kind);
  prove(secret_relation(statement.fresh_generator, statement.pseudonym), std::span(&secret, 1),
        secret_transcript(row))
      .write(out);
  for (const OrProof& cell : cells) cell.write(out);
  return std::move(out).take();
}

bool verify_vote_row(const VoteRowStatement& statement, std::string_view proof, const VoteRowContext& context) {
  VoteRowBatchVerifier batch;
  batch.add(statement, proof, context);
  return batch.verify();
}

struct VoteRowBatchVerifier::Rows {
  std::vector<RowItem> items;
};

VoteRowBatchVerifier::VoteRowBatchVerifier() : rows(std::make_unique<Rows>()) {}
VoteRowBatchVerifier::~VoteRowBatchVerifier() = default;
VoteRowBatchVerifier::VoteRowBatchVerifier(VoteRowBatchVerifier&&) noexcept = default;
VoteRowBatchVerifier& VoteRowBatchVerifier::operator=(VoteRowBatchVerifier&&) noexcept = default;

void VoteRowBatchVerifier::add(const VoteRowStatement& statement, std::string_view proof,
                               const VoteRowContext& context) {
  rows->items.push_back({statement.key, statement.vote_values, statement.fresh_generator, statement.pseudonym,
                         std::vector<CurveBipoint>(statement.row.begin(), statement.row.end()),
                         std::vector<CurveBipoint>(statement.previous.begin(), statement.previous.end()),
                         std::string(proof), context});
}

std::size_t VoteRowBatchVerifier::size() const { return rows->items.size(); }

// Two passes over all cells of all rows, each on the library's threads:
// read every proof and recompute its challenges; then, with weights drawn
// from every row's proof and challenges, fold every equation into one sum.
bool VoteRowBatchVerifier::verify() const try {
  const std::vector<RowItem>& items = rows->items;
  struct RowCheck {
    std::optional<RowBases> bases;
    Transcript transcript{kind};
    LinearProof secret;
    ScalarModN secret_challenge;
    std::size_t first_cell = 0;
  };
  std::vector<RowCheck> checks(items.size());
  std::vector<std::pair<std::size_t, std::size_t>> cells;
  for (std::size_t r = 0; r < items.size(); ++r) {
    const RowItem& item = items[r];
    if (!well_formed(item)) return false;
    checks[r].first_cell = cells.size();
    for (std::size_t i = 0; i < item.row.size(); ++i) cells.emplace_back(r, i);
  }

  std::vector<char> rows_ok(items.size(), 0);
  kavori::parallel_for(items.size(), [&](std::size_t r) {
    const RowItem& item = items[r];
    RowCheck& check = checks[r];
    check.bases.emplace(item.key, item.vote_values);
    check.transcript = row_transcript(item.key, item.vote_values, item.fresh_generator, item.pseudonym, item.context);
    const std::string_view bytes = std::string_view(item.proof).substr(header_size(), schnorr_size);
    const auto commitment = decode(Group::g1, bytes.substr(0, g1_encoded_size));
    const auto response = decode_scalar(bytes.substr(g1_encoded_size, scalar_size));
    if (!commitment || !response) return;
    check.secret.commitments = {*commitment};
    check.secret.responses = {*response};
    Transcript t = secret_transcript(check.transcript);
    check.secret_challenge = detail::linear_challenge(secret_relation(item.fresh_generator, item.pseudonym),
                                                      check.secret.commitments, t);
    rows_ok[r] = 1;
  });
  if (std::find(rows_ok.begin(), rows_ok.end(), 0) != rows_ok.end()) return false;

  std::vector<CheckedCell> checked(cells.size());
  kavori::parallel_for(cells.size(), [&](std::size_t k) {
    const auto [r, i] = cells[k];
    const RowItem& item = items[r];
    const RowBases& bases = *checks[r].bases;
    const std::size_t size = cell_size(bases.branches());
    const std::string_view bytes =
        std::string_view(item.proof).substr(header_size() + schnorr_size + i * size, size);
    checked[k] = check_cell(bases, item.row[i], previous_cell(item.previous, i), bytes,
                            cell_transcript(checks[r].transcript, i));
  });
  for (const CheckedCell& cell : checked)
    if (!cell.ok) return false;

  // The weights: from the digest of every row's proof and challenges, a
  // stream per row (drawn on the threads), so that no weight is known
  // before every proof is fixed.
  std::vector<Transcript::Digest> bindings(items.size());
  kavori::parallel_for(items.size(), [&](std::size_t r) {
    Transcript t("vote-row/binding");
    t.append_bytes("proof", items[r].proof).append("challenge", checks[r].secret_challenge);
    for (std::size_t i = 0; i < items[r].row.size(); ++i)
      t.append("challenge", checked[checks[r].first_cell + i].challenge);
    bindings[r] = t.digest();
  });
  Transcript batch("vote-row/batch");
  batch.append_u64("rows", items.size());
  for (const Transcript::Digest& d : bindings) batch.append_bytes("row", d);
  const Transcript::Digest seed = batch.digest();

  Terms terms, commitment_terms;
  std::vector<Terms> cell_terms_of(cells.size()), cell_commitments(cells.size());
  std::vector<std::array<ScalarModN, 2>> subgroup(cells.size()), generator(cells.size());
  std::vector<std::vector<ScalarModN>> row_weights(items.size());
  kavori::parallel_for(items.size(), [&](std::size_t r) {
    Transcript t("vote-row/weights");
    t.append_bytes("batch", seed).append_u64("row", r);
    row_weights[r] = t.weights("equations", 1 + 2 * checks[r].bases->branches() * items[r].row.size());
    for (ScalarModN& w : row_weights[r]) w = detail::split_weight(w);
  });
  kavori::parallel_for(cells.size(), [&](std::size_t k) {
    const auto [r, i] = cells[k];
    const std::size_t per_cell = 2 * checks[r].bases->branches();
    const std::span<const ScalarModN> weights = std::span(row_weights[r]).subspan(1 + i * per_cell, per_cell);
    cell_terms(checked[k], items[r].row[i], previous_cell(items[r].previous, i), weights, subgroup[k], generator[k],
               cell_terms_of[k], cell_commitments[k]);
  });
  for (std::size_t r = 0; r < items.size(); ++r) {
    const RowItem& item = items[r];
    const RowCheck& check = checks[r];
    std::array<ScalarModN, 2> on_subgroup{}, on_generator{};
    for (std::size_t i = 0; i < item.row.size(); ++i)
      for (std::size_t k = 0; k < 2; ++k) {
        on_subgroup[k] += subgroup[check.first_cell + i][k];
        on_generator[k] += generator[check.first_cell + i][k];
      }
    terms.add(check.bases->subgroup, on_subgroup[0], on_subgroup[1]);
    terms.add(item.key.get_bipoint_curvegen(), on_generator[0], on_generator[1]);
    // The Schnorr equation z F - c P - T = 0.
    const ScalarModN& w = row_weights[r][0];
    terms.add(*item.fresh_generator.point(), w * check.secret.responses[0]);
    terms.add(*item.pseudonym.point(), -(w * check.secret_challenge));
    terms.add(check.secret.commitments[0].g1(), -w);
    for (std::size_t i = 0; i < item.row.size(); ++i) {
      terms.append(cell_terms_of[check.first_cell + i]);
      commitment_terms.append(cell_commitments[check.first_cell + i]);
    }
  }
  // The commitments' sum apart: its scalars split into halves of 64 bits,
  // which the kit's buckets take in half the windows.
  const GroupElement sum(detail::g1_sum_of_multiples(terms.points, terms.scalars));
  return (sum + GroupElement(detail::g1_sum_of_multiples(commitment_terms.points, commitment_terms.scalars)))
      .is_identity();
} catch (...) {
  return false;
}

}  // namespace kavori
