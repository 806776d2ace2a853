#include "kavori/proof/vote_row_proof.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

#include "detail/g1_fold.hpp"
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
// A branch: its commitment and its response.
constexpr std::size_t branch_size = g1_encoded_size + scalar_size;

// A cell's OR proof over `branches` branches, then all challenges but the
// last.
std::size_t cell_size(std::size_t branches) { return branches * branch_size + (branches - 1) * scalar_size; }

std::size_t header_size() {
  static const std::size_t size = ProofWriter(kind).bytes().size();
  return size;
}

// The header, the given count, the Schnorr proof.
std::size_t cells_offset() { return header_size() + scalar_size + schnorr_size; }

const curvepoint_fp_struct& part(const CurveBipoint& c, std::size_t k) { return c[k][0]; }

// Every component of the bipoints, in order.
std::vector<GroupElement> components(std::span<const CurveBipoint> bipoints) {
  std::vector<GroupElement> out;
  out.reserve(2 * bipoints.size());
  for (const CurveBipoint& b : bipoints)
    for (std::size_t k = 0; k < 2; ++k) out.emplace_back(part(b, k));
  return out;
}

// The row's transcript: the context, the key, V, F, P, the count of cells
// given and every cell sent. Each cell's challenge continues it.
Transcript row_transcript(const BGNPublicKey& key, std::uint64_t vote_values, const Curvepoint& fresh_generator,
                          const Curvepoint& pseudonym, std::span<const CurveBipoint> row, std::uint64_t given,
                          const VoteRowContext& context) {
  Transcript t(kind);
  t.append_u64("epoch", context.epoch).append_u64("participants", context.participants);
  t.append_bytes("order", context.order);
  t.append("key", key.get_bipoint_curvegen())
      .append("key", key.get_bipoint_twistgen())
      .append("key", key.get_bipoint_curve_subgroup_gen())
      .append("key", key.get_bipoint_twist_subgroup_gen());
  t.append_u64("vote-values", vote_values);
  t.append("fresh-generator", fresh_generator).append("pseudonym", pseudonym);
  t.append_u64("given", given).append("cells", components(row));
  return t;
}

// rho, from the row's transcript: every cell is fixed before it is drawn.
ScalarModN combining_weight(const Transcript& row) { return row.weights("combine", 1)[0]; }

Transcript secret_transcript(Transcript t) {
  t.append_bytes("part", std::string_view("pseudonym-secret"));
  return t;
}

// A cell's transcript before its commitments: its position and the old
// cell its keep branch refers to, if it has one.
Transcript cell_transcript(Transcript t, std::size_t position, const CurveBipoint* previous) {
  t.append_bytes("part", std::string_view("cell")).append_u64("position", position);
  if (previous) t.append("previous", *previous);
  return t;
}

LinearRelation secret_relation(const Curvepoint& fresh_generator, const Curvepoint& pseudonym) {
  return schnorr_relation(GroupElement(fresh_generator), GroupElement(pseudonym));
}

// a + rho b for a bipoint (a, b), Jacobian (the multi-scalar
// multiplications it enters normalise their points themselves).
curvepoint_fp_struct combined(const CurveBipoint& c, const ScalarModN& rho) {
  const curvepoint_fp_struct points[2] = {part(c, 0), part(c, 1)};
  const detail::ScalarWords scalars[2] = {detail::words_of(ScalarModN(1)), detail::words_of(rho)};
  return detail::g1_sum_of_multiples(points, scalars, MsmThreads::caller);
}

// The prover's side of a row: H = A1 + rho B1 and E = G0 + rho G1, the
// combined subgroup and encryption generators, and m E for m = 0 ... V.
struct ProverBases {
  ScalarModN rho;
  curvepoint_fp_struct subgroup;
  std::vector<curvepoint_fp_struct> votes;

  ProverBases(const BGNPublicKey& key, std::uint64_t vote_values, const Transcript& row)
      : rho(combining_weight(row)), subgroup(combined(key.get_bipoint_curve_subgroup_gen(), rho)) {
    curvepoint_fp_struct generator = combined(key.get_bipoint_curvegen(), rho);
    curvepoint_fp_makeaffine_all(&subgroup, 1);
    curvepoint_fp_makeaffine_all(&generator, 1);
    votes.resize(vote_values + 1);
    curvepoint_fp_setneutral(&votes[0]);
    for (std::size_t m = 1; m <= vote_values; ++m) curvepoint_fp_add_vartime(&votes[m], &votes[m - 1], &generator);
    curvepoint_fp_makeaffine_all(votes.data(), votes.size());
  }

  // e E + d D_old for small e and d in {-1, 0, 1}.
  curvepoint_fp_struct small_combination(std::int64_t e, std::int64_t d, const curvepoint_fp_struct& old) const {
    curvepoint_fp_struct out = votes[static_cast<std::size_t>(e < 0 ? -e : e)], term;
    if (e < 0) curvepoint_fp_neg(&out, &out);
    if (d != 0) {
      curvepoint_fp_set(&term, &old);
      if (d < 0) curvepoint_fp_neg(&term, &term);
      curvepoint_fp_add_vartime(&out, &out, &term);
    }
    return out;
  }
};

// The OR proof of one cell, in the proof's byte layout. The cell, combined,
// is D = a E + r H + delta D_old (a new vote a: delta = 0; a kept cell: a =
// 0, delta = 1), so every branch image X_b = D - b E, or D - D_old for keep,
// is r H + Y_b with Y_b = e_b E + d_b D_old for small e_b, d_b; a simulated
// branch's commitment z_b H - c_b X_b = (z_b - c_b r) H - c_b Y_b is then a
// two-term multi-scalar multiplication, and the known one's is k H. Only a
// cell with an old cell pays for one more, D_old.
std::string prove_cell(const ProverBases& bases, std::size_t branches, const VoteCellOpening& opening,
                       const CurveBipoint* previous, Transcript t) {
  const std::size_t keep = branches - 1;
  const std::size_t known = opening.kept ? keep : opening.vote;
  const std::int64_t a = opening.kept ? 0 : static_cast<std::int64_t>(opening.vote);
  const std::int64_t delta = opening.kept ? 1 : 0;
  const ScalarModN r(opening.randomness);
  curvepoint_fp_struct old;
  curvepoint_fp_setneutral(&old);
  if (previous) old = combined(*previous, bases.rho);

  std::vector<ScalarModN> challenges(branches), responses(branches);
  std::vector<GroupElement> commitments(branches);
  const ScalarModN nonce = ScalarModN::random();
  for (std::size_t b = 0; b < branches; ++b) {
    curvepoint_fp_struct t_b;
    if (b == known) {
      const detail::ScalarWords k = detail::words_of(nonce);
      t_b = detail::g1_sum_of_multiples(std::span(&bases.subgroup, 1), std::span(&k, 1), MsmThreads::caller);
    } else {
      challenges[b] = ScalarModN::random();
      responses[b] = ScalarModN::random();
      const std::int64_t e = b == keep ? a : a - static_cast<std::int64_t>(b);
      const std::int64_t d = b == keep ? delta - 1 : delta;
      const curvepoint_fp_struct points[2] = {bases.subgroup, bases.small_combination(e, d, old)};
      const detail::ScalarWords scalars[2] = {detail::words_of(responses[b] - challenges[b] * r),
                                              detail::words_of(-challenges[b])};
      t_b = detail::g1_sum_of_multiples(points, scalars, MsmThreads::caller);
    }
    commitments[b] = GroupElement(t_b);
  }
  std::string bytes;
  encode(bytes, commitments);
  t.append_bytes("commitments", bytes);
  ScalarModN rest = t.challenge("challenge");
  for (std::size_t b = 0; b < branches; ++b)
    if (b != known) rest -= challenges[b];
  challenges[known] = rest;
  responses[known] = nonce + rest * r;

  std::string out;
  out.reserve(cell_size(branches));
  for (std::size_t b = 0; b < branches; ++b) {
    out.append(bytes, b * g1_encoded_size, g1_encoded_size);
    encode(out, responses[b]);
  }
  for (std::size_t b = 0; b + 1 < branches; ++b) encode(out, challenges[b]);
  return out;
}

// One row (or a part of its cells) as the batch keeps it.
struct RowItem {
  BGNPublicKey key;
  std::uint64_t vote_values;
  Curvepoint fresh_generator, pseudonym;
  std::vector<CurveBipoint> row, previous;
  std::string proof;
  VoteRowContext context;
  VoteRowPart part;
};

// The count of cells given, read from the proof, once its size fits.
std::optional<std::uint64_t> given_count(const RowItem& item) {
  if (item.vote_values == 0 || item.row.size() != item.context.participants) return std::nullopt;
  const VoteRowPart& part = item.part;
  const std::size_t n = item.row.size();
  if (part.first > n || part.count > n - part.first || part.stored > n) return std::nullopt;
  // The sizes are compared by division, so no product can overflow: a
  // cell's proof is longer than V, and the cells fill the proof's rest.
  const std::size_t size = item.proof.size(), fixed = cells_offset();
  if (item.vote_values >= size || size < fixed) return std::nullopt;
  const std::size_t cell = cell_size(item.vote_values + 1);
  if (n == 0 ? size != fixed : (size - fixed) % n != 0 || (size - fixed) / n != cell) return std::nullopt;
  ProofReader header(std::string_view(item.proof).substr(0, header_size()), kind);
  if (!header.finish()) return std::nullopt;
  const auto given = decode_scalar(std::string_view(item.proof).substr(header_size(), scalar_size));
  if (!given) return std::nullopt;
  const scalar_t& w = given->to_scalar_t();
  if (w[1] != 0 || w[2] != 0 || w[3] != 0 || w[0] > part.stored) return std::nullopt;
  // The old cells of the part's positions below the given count.
  const std::size_t old = std::min<std::size_t>(part.count, w[0] > part.first ? w[0] - part.first : 0);
  if (item.previous.size() < old) return std::nullopt;
  return w[0];
}

// What the batch learns of a row before the weights are drawn.
struct RowCheck {
  bool ok = false;
  std::uint64_t given = 0;
  Transcript transcript{kind};
  ScalarModN rho, secret_challenge;
  LinearProof secret;
  Transcript::Digest binding{};
};

RowCheck check_row(const RowItem& item) {
  RowCheck check;
  const auto given = given_count(item);
  if (!given) return check;
  check.given = *given;
  check.transcript = row_transcript(item.key, item.vote_values, item.fresh_generator, item.pseudonym, item.row,
                                    check.given, item.context);
  check.rho = combining_weight(check.transcript);
  if (item.part.secret) {
    const std::string_view bytes = std::string_view(item.proof).substr(header_size() + scalar_size, schnorr_size);
    const auto commitment = decode(Group::g1, bytes.substr(0, g1_encoded_size));
    const auto response = decode_scalar(bytes.substr(g1_encoded_size, scalar_size));
    if (!commitment || !response) return check;
    check.secret.commitments = {*commitment};
    check.secret.responses = {*response};
    Transcript t = secret_transcript(check.transcript);
    check.secret_challenge = detail::linear_challenge(secret_relation(item.fresh_generator, item.pseudonym),
                                                      check.secret.commitments, t);
  }
  // What binds the row into the batch: its statement (the transcript's
  // digest), the part checked and every byte of its proof.
  Transcript b("vote-row/binding");
  b.append_bytes("row", check.transcript.digest())
      .append_u64("first", item.part.first)
      .append_u64("count", item.part.count)
      .append_u64("secret", item.part.secret ? 1 : 0)
      .append_bytes("proof", item.proof);
  check.binding = b.digest();
  check.ok = true;
  return check;
}

// A cell's proof as read, with the challenge of every branch.
struct CellProof {
  const CurveBipoint* previous = nullptr;
  std::vector<GroupElement> commitments;
  std::vector<ScalarModN> responses, challenges;
};

// Reads the cell's proof and recomputes its challenges; nullopt if it does
// not read.
std::optional<CellProof> read_cell(const RowItem& item, const RowCheck& check, std::size_t position) {
  const std::size_t branches = item.vote_values + 1;
  std::string_view bytes =
      std::string_view(item.proof).substr(cells_offset() + position * cell_size(branches), cell_size(branches));
  CellProof cell;
  if (position < check.given) cell.previous = &item.previous[position - item.part.first];
  std::string commitment_bytes;
  commitment_bytes.reserve(branches * g1_encoded_size);
  for (std::size_t b = 0; b < branches; ++b) {
    const std::string_view commitment = bytes.substr(b * branch_size, g1_encoded_size);
    const auto point = decode(Group::g1, commitment);
    const auto response = decode_scalar(bytes.substr(b * branch_size + g1_encoded_size, scalar_size));
    if (!point || !response) return std::nullopt;
    commitment_bytes.append(commitment);
    cell.commitments.push_back(*point);
    cell.responses.push_back(*response);
  }
  bytes.remove_prefix(branches * branch_size);
  for (std::size_t b = 0; b + 1 < branches; ++b) {
    const auto challenge = decode_scalar(bytes.substr(b * scalar_size, scalar_size));
    if (!challenge) return std::nullopt;
    cell.challenges.push_back(*challenge);
  }
  // The commitments enter as read: a form that decodes is the one
  // canonical form of its point.
  Transcript t = cell_transcript(check.transcript, position, cell.previous);
  t.append_bytes("commitments", commitment_bytes);
  ScalarModN last = t.challenge("challenge");
  for (const ScalarModN& c : cell.challenges) last -= c;
  cell.challenges.push_back(last);
  return cell;
}

// The weighted equations of one cell into fold: for every branch b,
// w_b (z_b H - c_b X_b - T_b) with H = A1 + rho B1 and X_b = D - b E or D -
// D_old, D = C0 + rho C1, E = G0 + rho G1: the cell's and the old cell's
// terms and the commitments' (short weights) into fold; the coefficients
// of A1 and G0 (common to the row, B1's and G1's being rho times theirs)
// added to generators.
void fold_cell(const CellProof& cell, const CurveBipoint& sent, const ScalarModN& rho,
               std::span<const ScalarModN> weights, detail::G1Fold& fold, std::array<ScalarModN, 2>& generators) {
  const std::size_t branches = cell.commitments.size();
  ScalarModN on_cell, on_previous;
  for (std::size_t b = 0; b < branches; ++b) {
    const ScalarModN wc = weights[b] * cell.challenges[b];
    generators[0] += weights[b] * cell.responses[b];
    on_cell -= wc;
    if (b + 1 == branches)
      on_previous += wc;
    else
      generators[1] += wc * ScalarModN(b);
    fold.add_short(cell.commitments[b].g1(), -weights[b]);
  }
  fold.add(part(sent, 0), on_cell);
  fold.add(part(sent, 1), rho * on_cell);
  if (cell.previous) {
    fold.add(part(*cell.previous, 0), on_previous);
    fold.add(part(*cell.previous, 1), rho * on_previous);
  }
}

// The rows of a batch once read: their checks and their cells' proofs.
struct ReadRows {
  std::vector<RowCheck> checks;
  std::vector<std::vector<CellProof>> cells;
  // Whether each row read.
  std::vector<char> read;
};

// Every row and every cell read, on the library's threads.
ReadRows read_rows(const std::vector<RowItem>& items) {
  ReadRows out;
  out.checks.resize(items.size());
  out.cells.resize(items.size());
  out.read.assign(items.size(), 0);
  kavori::parallel_for(items.size(), [&](std::size_t r) {
    out.checks[r] = check_row(items[r]);
    out.read[r] = out.checks[r].ok;
    if (out.read[r]) out.cells[r].resize(items[r].part.count);
  });
  std::vector<std::pair<std::size_t, std::size_t>> cells;
  for (std::size_t r = 0; r < items.size(); ++r)
    for (std::size_t i = 0; i < out.cells[r].size(); ++i) cells.emplace_back(r, i);
  std::vector<char> cells_read(cells.size(), 0);
  kavori::parallel_for(cells.size(), [&](std::size_t k) {
    const auto [r, i] = cells[k];
    auto cell = read_cell(items[r], out.checks[r], items[r].part.first + i);
    if (!cell) return;
    out.cells[r][i] = std::move(*cell);
    cells_read[k] = 1;
  });
  for (std::size_t k = 0; k < cells.size(); ++k)
    if (!cells_read[k]) out.read[cells[k].first] = 0;
  return out;
}

// Whether the equations of the rows `which` (all read) hold together: one
// random linear combination with weights drawn from every one's binding, a
// stream per row (the Schnorr equation's weight, then V + 1 a cell).
bool rows_hold(const std::vector<RowItem>& items, const ReadRows& read, std::span<const std::size_t> which) {
  Transcript batch("vote-row/batch");
  batch.append_u64("rows", which.size());
  for (std::size_t r : which) batch.append_bytes("row", read.checks[r].binding);
  std::vector<std::pair<std::size_t, std::size_t>> cells;
  for (std::size_t j = 0; j < which.size(); ++j)
    for (std::size_t i = 0; i < items[which[j]].part.count; ++i) cells.emplace_back(j, i);

  std::vector<std::vector<ScalarModN>> weights(which.size());
  std::vector<detail::G1Fold> row_folds(which.size());
  kavori::parallel_for(which.size(), [&](std::size_t j) {
    const RowItem& item = items[which[j]];
    const RowCheck& check = read.checks[which[j]];
    Transcript t(batch);
    t.append_u64("row", j);
    weights[j] = t.weights("equations", 1 + (item.vote_values + 1) * item.part.count);
    for (ScalarModN& w : weights[j]) w = detail::split_weight(w);
    if (!item.part.secret) return;
    // The Schnorr equation z F - c P - T = 0.
    const ScalarModN& w = weights[j][0];
    row_folds[j].add_common(*item.fresh_generator.point(), w * check.secret.responses[0]);
    row_folds[j].add(*item.pseudonym.point(), -(w * check.secret_challenge));
    row_folds[j].add_short(check.secret.commitments[0].g1(), -w);
  });
  std::vector<detail::G1Fold> cell_folds(cells.size());
  std::vector<std::array<ScalarModN, 2>> generators(cells.size());
  kavori::parallel_for(cells.size(), [&](std::size_t k) {
    const auto [j, i] = cells[k];
    const std::size_t r = which[j], branches = items[r].vote_values + 1;
    fold_cell(read.cells[r][i], items[r].row[items[r].part.first + i], read.checks[r].rho,
              std::span(weights[j]).subspan(1 + i * branches, branches), cell_folds[k], generators[k]);
  });
  detail::G1Fold fold;
  for (std::size_t j = 0, k = 0; j < which.size(); ++j) {
    const RowItem& item = items[which[j]];
    std::array<ScalarModN, 2> on{};
    for (std::size_t end = k + item.part.count; k < end; ++k) {
      on[0] += generators[k][0];
      on[1] += generators[k][1];
      fold.append(cell_folds[k]);
    }
    // A1 and B1, G0 and G1: common to every row under the key.
    const ScalarModN& rho = read.checks[which[j]].rho;
    const CurveBipoint subgroup = item.key.get_bipoint_curve_subgroup_gen();
    const CurveBipoint generator = item.key.get_bipoint_curvegen();
    fold.add_common(part(subgroup, 0), on[0]);
    fold.add_common(part(subgroup, 1), rho * on[0]);
    fold.add_common(part(generator, 0), on[1]);
    fold.add_common(part(generator, 1), rho * on[1]);
    fold.append(row_folds[j]);
  }
  return fold.vanishes();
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
  if (statement.previous.size() > n) throw std::invalid_argument("prove_vote_row: more old cells than N");
  for (const VoteCellOpening& opening : witness.cells)
    if (!opening.kept && opening.vote >= statement.vote_values)
      throw std::invalid_argument("prove_vote_row: a vote out of range");

  const std::size_t given = statement.previous.size();
  const Transcript row = row_transcript(statement.key, statement.vote_values, statement.fresh_generator,
                                        statement.pseudonym, statement.row, given, context);
  const ProverBases bases(statement.key, statement.vote_values, row);
  const std::size_t branches = statement.vote_values + 1;
  std::vector<std::string> cells(n);
  kavori::parallel_for(n, [&](std::size_t i) {
    const CurveBipoint* previous = i < given ? &statement.previous[i] : nullptr;
    cells[i] = prove_cell(bases, branches, witness.cells[i], previous, cell_transcript(row, i, previous));
  });
  const ScalarModN secret(witness.secret);
  ProofWriter out(kind);
  out.put(ScalarModN(given));
  prove(secret_relation(statement.fresh_generator, statement.pseudonym), std::span(&secret, 1),
        secret_transcript(row))
      .write(out);
  std::string bytes = std::move(out).take();
  for (const std::string& cell : cells) bytes += cell;
  return bytes;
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
  // The whole row; a stored row longer than N cannot be the row given.
  const std::size_t stored = statement.previous.size();
  add(statement, proof, context, {0, statement.row.size(), stored > statement.row.size() ? ~std::size_t(0) : stored, true});
}

void VoteRowBatchVerifier::add(const VoteRowStatement& statement, std::string_view proof,
                               const VoteRowContext& context, const VoteRowPart& part) {
  rows->items.push_back({statement.key, statement.vote_values, statement.fresh_generator, statement.pseudonym,
                         std::vector<CurveBipoint>(statement.row.begin(), statement.row.end()),
                         std::vector<CurveBipoint>(statement.previous.begin(), statement.previous.end()),
                         std::string(proof), context, part});
}

std::size_t VoteRowBatchVerifier::size() const { return rows->items.size(); }

bool VoteRowBatchVerifier::verify() const try {
  const ReadRows read = read_rows(rows->items);
  if (std::find(read.read.begin(), read.read.end(), 0) != read.read.end()) return false;
  std::vector<std::size_t> all(rows->items.size());
  for (std::size_t r = 0; r < all.size(); ++r) all[r] = r;
  return rows_hold(rows->items, read, all);
} catch (...) {
  return false;
}

// The rows that read are folded together; if that fails, each of them is
// folded alone (its cells are not read again), as verify_vote_row would.
std::vector<bool> VoteRowBatchVerifier::verify_each() const {
  const std::vector<RowItem>& items = rows->items;
  std::vector<bool> holds(items.size(), false);
  try {
    const ReadRows read = read_rows(items);
    std::vector<std::size_t> candidates;
    for (std::size_t r = 0; r < items.size(); ++r)
      if (read.read[r]) candidates.push_back(r);
    if (rows_hold(items, read, candidates)) {
      for (std::size_t r : candidates) holds[r] = true;
      return holds;
    }
    std::vector<char> alone(candidates.size(), 0);
    kavori::parallel_for(candidates.size(), [&](std::size_t j) {
      alone[j] = rows_hold(items, read, std::span(&candidates[j], 1));
    }, 1);
    for (std::size_t j = 0; j < candidates.size(); ++j) holds[candidates[j]] = alone[j] != 0;
  } catch (...) {
    holds.assign(items.size(), false);
  }
  return holds;
}

}  // namespace kavori
