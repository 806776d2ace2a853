/*
 * Proves and checks that one half of an epoch permuted and re-randomised its lists and vote matrix
 * with one permutation and one exponent. Each round's encoded bytes enter a transcript that yields
 * the next challenges: lambda after the first message, e and kappa after the compressed rows, v
 * after the chain and the commitments. Layout fixes where witnesses, equations and byte sections
 * lie, and half_relation builds the same linear relation for both sides. The verifier then folds
 * all equations into one sum per group. Both sides must absorb the same bytes in the same order,
 * or their challenges differ.
 */
#include "kavori/proof/epoch_half_proof.hpp"

#include <exception>
#include <stdexcept>

#include "detail/epoch_half_deviation.hpp"
#include "detail/shuffle_proof.hpp"
#include "detail/sigma_equations.hpp"
#include "kavori/bgn/multi_scalar.hpp"
#include "kavori/bgn/threads.hpp"
#include "kavori/proof/encoding.hpp"
#include "kavori/proof/linear_relation.hpp"
#include "kavori/proof/permutation_commitment.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

namespace {

constexpr std::string_view kind = "epoch-half";

// The witnesses: eight scalars, then b (N), e' (N), lambda' (N) and, in the
// second half, g_i = e'_i rho_i (N) and h_i = e'_i tau_i (N).
struct Layout {
  static constexpr std::size_t a = 0, c = 1, d = 2, exponent = 3, tallies = 4, rows = 5, columns = 6,
                               weights_opening = 7, fixed = 8;
  std::size_t n;
  bool second;

  Layout(std::size_t size, EpochHalf half) : n(size), second(half == EpochHalf::second) {}
  std::size_t chain() const { return fixed; }
  std::size_t permuted() const { return fixed + n; }
  std::size_t permuted_weights() const { return fixed + 2 * n; }
  std::size_t products() const { return fixed + 3 * n; }
  std::size_t blindings() const { return fixed + 4 * n; }
  std::size_t witnesses() const { return fixed + (second ? 5 : 3) * n; }
  detail::PermutationWitnesses permutation() const { return {a, c, d, chain(), permuted()}; }

  // The group of each equation of the relation, in order: the permutation
  // part (N + 3), the opening of the column weights, the link, the
  // pseudonyms, the two tally components, then the scores (first half) or
  // K, M and the N R_i (second half).
  std::vector<Group> groups() const {
    std::vector<Group> g(n + 6, Group::g1);
    g.push_back(Group::g2);
    g.push_back(Group::g2);
    g.insert(g.end(), second ? n + 2 : 1, Group::g1);
    return g;
  }

  // Byte offsets of the proof string's sections.
  std::size_t header() const { return 6 + kind.size(); }
  // The second half sends R along with u, hence two points per entry instead of one.
  std::size_t first_message() const { return (second ? 2 : 1) * n * g1_encoded_size; }
  std::size_t compressed_rows() const { return 2 * n * g1_encoded_size; }
  std::size_t chain_bytes() const { return n * g1_encoded_size; }
};

// lambda after the first message, e and kappa after the compressed rows.
struct Challenges {
  std::vector<ScalarModN> lambda, e, kappa;
};

GroupElement element(const Curvepoint& p) { return GroupElement(p); }
template <class P>
GroupElement component(const Bipoint<P>& b, std::size_t i) {
  return GroupElement(b[i][0]);
}

void append_points(Transcript& t, std::string_view label, std::span<const Curvepoint> points) {
  std::vector<GroupElement> e;
  e.reserve(points.size());
  for (const Curvepoint& p : points) e.push_back(element(p));
  t.append(label, e);
}

template <class P>
void append_bipoints(Transcript& t, std::string_view label, std::span<const Bipoint<P>> bipoints) {
  std::vector<GroupElement> e;
  e.reserve(2 * bipoints.size());
  for (const Bipoint<P>& b : bipoints) {
    e.push_back(component(b, 0));
    e.push_back(component(b, 1));
  }
  t.append(label, e);
}

void append_digests(Transcript& t, std::string_view label, std::span<const Transcript::Digest> digests) {
  for (const Transcript::Digest& d : digests) t.append_bytes(label, d);
}

// The transcript of the statement: context, then every list, the matrices
// as their column digests.
Transcript statement_transcript(const EpochHalfStatement& s, const EpochHalfMatrices& m) {
  Transcript t(kind);
  t.append_u64("epoch", s.epoch)
      .append_u64("server", s.server)
      .append_u64("half", static_cast<std::uint64_t>(s.half))
      .append_u64("size", s.size())
      .append("curve subgroup", s.curve_subgroup)
      .append("twist subgroup", s.twist_subgroup)
      .append("link base", s.link_base)
      .append("link image", s.link_image);
  append_points(t, "pseudonym in", s.pseudonyms_in);
  append_points(t, "pseudonym out", s.pseudonyms_out);
  append_bipoints(t, "tally in", s.tallies_in);
  append_bipoints(t, "tally out", s.tallies_out);
  append_digests(t, "column in", m.column_digests(HalfMatrix::in));
  append_digests(t, "column out", m.column_digests(HalfMatrix::out));
  // The loop variable m hides the matrices parameter here, so the column digests have to be taken
  // outside these loops.
  for (const Scalar& m : s.scores_in) t.append("score in", ScalarModN(m));
  for (const Scalar& m : s.scores_out) t.append("score out", ScalarModN(m));
  if (s.half == EpochHalf::second) {
    t.append("message base", s.message_base);
    append_points(t, "key part in", s.key_parts_in);
    append_points(t, "message part in", s.message_parts_in);
    append_points(t, "key part out", s.key_parts_out);
    append_points(t, "message part out", s.message_parts_out);
    // The final state enters the proof only through the transcript: no equation uses it, but
    // another value gives other challenges.
    t.append_bytes("final state", s.final_state);
  }
  return t;
}

// `count` of the prover's random values: challenges of the transcript so far
// with the witness's seed appended (the transcript goes on unchanged).
// Uniform for a uniform secret seed, and never the same for two transcripts.
std::vector<ScalarModN> prover_randomness(const Transcript& t, const ScalarModN& seed, std::string_view label,
                                          std::size_t count) {
  // Working on a copy keeps the seed out of the public transcript, which the verifier must be able
  // to rebuild. Draws made from the same transcript state are told apart only by their label, so
  // each use needs a label of its own.
  Transcript secret(t);
  secret.append("prover seed", seed);
  std::vector<ScalarModN> r;
  r.reserve(count);
  for (std::size_t i = 0; i < count; ++i) r.push_back(secret.challenge(label));
  return r;
}

std::vector<ScalarModN> column_weights(Transcript& t, std::string_view first_message, std::size_t n) {
  t.append_bytes("first message", first_message);
  return t.weights("columns", n);
}

// lambda must already be set, because its length gives the number of weights drawn. The order of
// the two draws is part of the protocol.
void row_challenges(Transcript& t, std::string_view compressed_rows, Challenges& ch) {
  t.append_bytes("compressed rows", compressed_rows);
  ch.e = t.weights("permutation", ch.lambda.size());
  ch.kappa = t.weights("rows", ch.lambda.size());
}

// sum e'_i L'_i - f B = sum e_k L_k for the two components of a bipoint list
// re-randomised with the one base B.
template <class P>
void rerandomised_equations(LinearRelation& relation, const Layout& at, std::size_t f,
                            std::span<const Bipoint<P>> in, std::span<const Bipoint<P>> out,
                            const Bipoint<P>& base, std::span<const ScalarModN> e) {
  // Since L'_i is the input at the permuted place plus rho_i B, weighting with e'_i gives the
  // input sum plus f B, where f = sum e'_i rho_i. Both components share the single witness f,
  // which forces the same re-randomiser on them.
  const Bipoint<P> image = detail::sum_of_multiples(in, e);
  for (std::size_t c = 0; c < 2; ++c) {
    std::vector<LinearTerm> terms;
    for (std::size_t i = 0; i < out.size(); ++i) terms.push_back({at.permuted() + i, component(out[i], c)});
    terms.push_back({f, -component(base, c)});
    relation.equation(component(image, c), std::move(terms));
  }
}

// The relation of a half (Layout::groups gives its equations), without the
// matrix steps.
LinearRelation half_relation(const EpochHalfStatement& s, const Layout& at, const ShuffleBases& bases,
                             const EpochHalfProof& p, const Challenges& ch) {
  const std::size_t n = at.n;
  LinearRelation relation(at.witnesses());
  detail::permutation_equations(relation, at.permutation(), bases, p.permutation_commitment, ch.e, p.chain);
  detail::opening_equation(relation, Layout::weights_opening, at.permuted_weights(), bases, p.permutation_commitment,
                           ch.lambda);

  // Ties the exponent to the public link. The same witness x is used again for the pseudonyms and,
  // in the second half, for the key parts, so one x has to serve them all.
  relation.equation(element(s.link_image), {{Layout::exponent, element(s.link_base)}});

  // sum e'_i P'_i - x sum e_k P_k = 0.
  std::vector<LinearTerm> terms;
  for (std::size_t i = 0; i < n; ++i) terms.push_back({at.permuted() + i, element(s.pseudonyms_out[i])});
  // The sum over the inputs is public and is computed once, so the equation has n + 1 terms and
  // its only secret factors are the e'_i and x.
  terms.push_back({Layout::exponent, -element(detail::sum_of_multiples(s.pseudonyms_in, ch.e))});
  relation.equation(GroupElement::identity(Group::g1), std::move(terms));

  rerandomised_equations(relation, at, Layout::tallies, s.tallies_in, s.tallies_out, s.twist_subgroup, ch.e);

  const GroupElement g = GroupElement::generator(Group::g1);
  if (!at.second) {
    // sum e'_i m'_i = sum e_k m_k, as multiples of g.
    ScalarModN image;
    terms.clear();
    for (std::size_t i = 0; i < n; ++i) {
      image += ch.e[i] * ScalarModN(s.scores_in[i]);
      // Scores are plain scalars, so they are lifted to multiples of the generator to fit a
      // relation between group elements. There is no re-randomiser term, because scores are only
      // permuted.
      terms.push_back({at.permuted() + i, g * ScalarModN(s.scores_out[i])});
    }
    relation.equation(g * image, std::move(terms));
    return relation;
  }

  // sum e'_i K'_i - x sum e_k K_k - sum g_i P'_i = 0.
  terms.clear();
  // Follows from K'_i = x K + rho_i P'_i for the input K at the permuted place. The product e'_i
  // rho_i of two secrets is not linear, which is why it has its own witness g_i.
  for (std::size_t i = 0; i < n; ++i) {
    terms.push_back({at.permuted() + i, element(s.key_parts_out[i])});
    terms.push_back({at.products() + i, -element(s.pseudonyms_out[i])});
  }
  terms.push_back({Layout::exponent, -element(detail::sum_of_multiples(s.key_parts_in, ch.e))});
  relation.equation(GroupElement::identity(Group::g1), std::move(terms));

  // sum e'_i M'_i - (sum g_i) F' = sum e_k M_k.
  terms.clear();
  const GroupElement message_base = -element(s.message_base);
  // The base is the same for each i, so this equation fixes only the sum of the g_i. The equations
  // on R_i below fix them one by one.
  for (std::size_t i = 0; i < n; ++i) {
    terms.push_back({at.permuted() + i, element(s.message_parts_out[i])});
    terms.push_back({at.products() + i, message_base});
  }
  relation.equation(element(detail::sum_of_multiples(s.message_parts_in, ch.e)), std::move(terms));

  // e'_i R_i - g_i Q - h_i H = 0.
  const GroupElement q = -element(bases.blinding), h = -element(bases.randomness);
  // R_i = rho_i Q + tau_i H was sent before e was drawn, so rho_i could not be chosen to suit the
  // challenge. Multiplied by e'_i it gives g_i = e'_i rho_i for each entry separately.
  for (std::size_t i = 0; i < n; ++i)
    relation.equation(GroupElement::identity(Group::g1), {{at.permuted() + i, element(p.randomness_commitments[i])},
                                                          {at.products() + i, q},
                                                          {at.blindings() + i, h}});
  return relation;
}

// The challenge v after the matrix steps' commitments and the relation's.
ScalarModN sigma_challenge(Transcript& t, const LinearRelation& relation, const EpochHalfProof& p) {
  t.append("rows commitment", p.rows_commitment).append("columns commitment", p.columns_commitment);
  return detail::linear_challenge(relation, p.commitments, t);
}


void require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

template <class T>
bool square(std::span<const std::vector<T>> m, std::size_t n) {
  if (m.size() != n) return false;
  for (const auto& row : m)
    if (row.size() != n) return false;
  return true;
}

// Whether the folded equations hold: the G2 equations of the relation, each
// with its weight, in one multi-scalar multiplication; its G1 equations and
// both components of the two matrix steps in another, the matrices' terms
// through their folds.
bool folded_equations_hold(const EpochHalfStatement& s, const EpochHalfMatrices& m, const Layout& at,
                           const LinearRelation& relation, const EpochHalfProof& p, const Challenges& ch,
                           const ScalarModN& v, std::span<const ScalarModN> weights) {
  std::vector<GroupElement> bases;
  std::vector<ScalarModN> scalars;
  std::vector<Curvepoint> g1_bases;
  std::vector<ScalarModN> g1_scalars;
  std::vector<twistpoint_fp2_struct> g2_bases;
  std::vector<ScalarModN> g2_scalars;
  // Each equation should sum to the identity. Multiplied by random weights they can be added up,
  // and a false one then cancels against the others only with negligible probability. Terms are
  // sorted by group because points of G1 and G2 cannot be added together.
  for (std::size_t k = 0; k < relation.equations().size(); ++k) {
    bases.clear();
    scalars.clear();
    // sum_j z_j B_kj - v Y_k - T_k.
    detail::equation_terms(relation, p.responses, k, v, bases, scalars);
    // The commitment is one more base with scalar -1, so the whole equation is compared with the
    // identity.
    bases.push_back(p.commitments[k]);
    scalars.push_back(-ScalarModN(1));
    for (std::size_t t = 0; t < bases.size(); ++t) {
      const ScalarModN scalar = scalars[t] * weights[k];
      if (bases[t].group() == Group::g1) {
        g1_bases.push_back(bases[t].curvepoint());
        g1_scalars.push_back(scalar);
      } else {
        g2_bases.push_back(bases[t].g2());
        g2_scalars.push_back(scalar);
      }
    }
  }
  // The G2 part holds just the two tally equations, and its failure spares the work of the matrix
  // folds.
  if (!GroupElement(detail::sum_of_multiples(g2_bases, g2_scalars)).is_identity()) return false;

  // Component c of the rows step, weight w_rows[c]:
  //   sum_i z(e'_i) Y_i - z(f) G' - v F_in - T_rows,
  //   F_in = sum_{r,k} e_r lambda_k V_rk;
  // of the columns step, weight w_columns[c]:
  //   F_out + z(y) G' - v sum_i kappa_i Y_i - T_columns,
  //   F_out = sum_{i,k} kappa_i z(lambda'_k) V'_ik.
  const std::size_t n = at.n;
  // The last four weights belong to the matrix steps. For n = 4 in the first half, weights 0 to 12
  // serve the relation, 13 and 14 the rows step, 15 and 16 the columns step.
  const std::span<const ScalarModN> w_rows = weights.subspan(relation.equations().size(), 2);
  const std::span<const ScalarModN> w_columns = weights.subspan(relation.equations().size() + 2, 2);
  // The rows step shows that the Y_i, weighted with e', give the input matrix folded with e and
  // lambda. The columns step shows that the same Y_i were made from the output matrix with
  // lambda'. Together they link input and output without sending the permuted weights.
  const CurveBipoint fold_in = m.fold(HalfMatrix::in, ch.e, ch.lambda);
  const CurveBipoint fold_out =
      m.fold(HalfMatrix::out, ch.kappa, std::span<const ScalarModN>(p.responses).subspan(at.permuted_weights(), n));
  auto put = [&](const Curvepoint& base, const ScalarModN& scalar) {
    g1_bases.push_back(base);
    g1_scalars.push_back(scalar);
  };
  auto component = [](const CurveBipoint& b, std::size_t c) { return Curvepoint(b[c]); };
  for (std::size_t c = 0; c < 2; ++c) {
    // Y_i occurs in both steps, so its two scalars are merged into one term; G' is treated the
    // same way below. This keeps the multiplication at n + 5 extra points per component.
    for (std::size_t i = 0; i < n; ++i)
      put(component(p.compressed_rows[i], c),
          w_rows[c] * p.responses[at.permuted() + i] - w_columns[c] * v * ch.kappa[i]);
    put(component(s.curve_subgroup, c),
        w_columns[c] * p.responses[Layout::columns] - w_rows[c] * p.responses[Layout::rows]);
    put(component(fold_in, c), -(w_rows[c] * v));
    put(component(fold_out, c), w_columns[c]);
    put(component(p.rows_commitment, c), -w_rows[c]);
    put(component(p.columns_commitment, c), -w_columns[c]);
  }
  return detail::sum_of_multiples(g1_bases, g1_scalars) == Curvepoint();
}

void put_points(ProofWriter& w, std::span<const Curvepoint> points) {
  std::vector<GroupElement> e;
  e.reserve(points.size());
  for (const Curvepoint& p : points) e.push_back(element(p));
  w.put(e);
}

void put_bipoints(ProofWriter& w, std::span<const CurveBipoint> bipoints) {
  std::vector<GroupElement> e;
  e.reserve(2 * bipoints.size());
  for (const CurveBipoint& b : bipoints) {
    e.push_back(component(b, 0));
    e.push_back(component(b, 1));
  }
  w.put(e);
}

// u and R.
void put_first_message(ProofWriter& out, const EpochHalfProof& p) {
  put_points(out, p.permutation_commitment);
  put_points(out, p.randomness_commitments);
}

// The commitments, then the responses.
void put_answers(ProofWriter& out, const EpochHalfProof& p) {
  out.put(p.commitments);
  const CurveBipoint steps[] = {p.rows_commitment, p.columns_commitment};
  put_bipoints(out, steps);
  out.put(p.responses);
}

}  // namespace

// Scores belong to the first half and the ElGamal lists to the second, so the lists of the other
// half must be empty. The half itself is checked too, since an enum can hold a value outside its
// named ones. The matrices are left out because they may come from an EpochHalfMatrices instead of
// the statement.
bool EpochHalfStatement::lists_well_formed() const {
  const std::size_t n = size();
  const bool first = half == EpochHalf::first;
  const std::size_t scores = first ? n : 0, elgamal = first ? 0 : n;
  return (half == EpochHalf::first || half == EpochHalf::second) && pseudonyms_out.size() == n &&
         tallies_in.size() == n && tallies_out.size() == n && scores_in.size() == scores &&
         scores_out.size() == scores && key_parts_in.size() == elgamal && message_parts_in.size() == elgamal &&
         key_parts_out.size() == elgamal && message_parts_out.size() == elgamal;
}

bool EpochHalfStatement::well_formed() const {
  return lists_well_formed() && square(matrix_in, size()) && square(matrix_out, size());
}

std::string prove_epoch_half(const EpochHalfStatement& s, const EpochHalfWitness& w) {
  // The detail functions compare only the length of the permutation, so this is where repeated or
  // out-of-range entries are refused.
  require(is_permutation(w.permutation), "prove_epoch_half: the witness does not fit the statement");
  return detail::prove_epoch_half(s, w, {});
}

std::string prove_epoch_half(const EpochHalfStatement& s, const EpochHalfWitness& w, const EpochHalfMatrices& m) {
  require(is_permutation(w.permutation), "prove_epoch_half: the witness does not fit the statement");
  return detail::prove_epoch_half(s, w, m, {});
}

std::string detail::prove_epoch_half(const EpochHalfStatement& s, const EpochHalfWitness& w,
                                     const EpochHalfDeviation& deviation) {
  require(s.well_formed(), "prove_epoch_half: the statement is not well formed");
  // The re-randomisers are checked here because the general prover sees them only through
  // randomness_fold.
  require(square<ScalarModN>(w.matrix_randomness, s.size()), "prove_epoch_half: the witness does not fit the statement");
  return prove_epoch_half(s, w, RowsHalfMatrices(s.matrix_in, s.matrix_out, w.matrix_randomness), deviation);
}

// Runs the rounds in their fixed order, absorbing each message before drawing what depends on it.
// The deviation changes the witness on the way: `scales` goes into the commitment and the permuted
// weights, `columns` replaces the permutation for lambda alone, and product_shift moves weight
// between two products.
std::string detail::prove_epoch_half(const EpochHalfStatement& s, const EpochHalfWitness& w,
                                     const EpochHalfMatrices& m, const EpochHalfDeviation& deviation) {
  require(s.lists_well_formed() && m.size() == s.size(), "prove_epoch_half: the statement is not well formed");
  const std::size_t n = s.size();
  const Layout at(n, s.half);
  require(w.permutation.size() == n && w.tally_randomness.size() == n &&
              w.elgamal_randomness.size() == (at.second ? n : 0),
          "prove_epoch_half: the witness does not fit the statement");

  const ShuffleBases bases = ShuffleBases::make(n);
  Transcript t = statement_transcript(s, m);
  EpochHalfProof p;
  // Both draws use the transcript of the bare statement, as the first message that they blind does
  // not exist yet.
  const std::vector<ScalarModN> r = prover_randomness(t, w.seed, "commitment randomness", n);
  p.permutation_commitment = detail::commit_rows(bases, w.permutation, deviation.scales, r);
  // Empty in the first half, which leaves R empty as well.
  const std::vector<ScalarModN> tau = prover_randomness(t, w.seed, "randomness blindings", at.second ? n : 0);
  p.randomness_commitments.resize(tau.size());
  parallel_for(tau.size(), [&](std::size_t i) {
    p.randomness_commitments[i] =
        bases.blinding * w.elgamal_randomness[i].to_scalar() + bases.randomness * tau[i].to_scalar();
  });
  ProofWriter out(kind);
  put_first_message(out, p);
  Challenges ch;
  // Skips the header, so that exactly the bytes of u and R are absorbed, the same slice that the
  // verifier cuts from the proof.
  ch.lambda = column_weights(t, std::string_view(out.bytes()).substr(at.header()), n);

  // Y_i = sum_k lambda'_k V'_ik + y_i G'.
  const std::vector<ScalarModN> lambda_permuted =
      detail::permuted(ch.lambda, deviation.columns.empty() ? w.permutation : deviation.columns, deviation.scales);
  const std::vector<ScalarModN> y = prover_randomness(t, w.seed, "row blindings", n);
  p.compressed_rows = m.row_folds(lambda_permuted);
  // The blinding y_i G' hides the fold, which would otherwise reveal a combination of output cells
  // under the secret order of lambda.
  for (std::size_t i = 0; i < n; ++i) p.compressed_rows[i] = p.compressed_rows[i] + s.curve_subgroup * y[i].to_scalar();
  // Marks where this section begins before it is written, so that only its own bytes are absorbed.
  // The same is done for the chain.
  std::size_t start = out.bytes().size();
  put_bipoints(out, p.compressed_rows);
  row_challenges(t, std::string_view(out.bytes()).substr(start), ch);

  const std::vector<ScalarModN> e_permuted = detail::permuted(ch.e, w.permutation, deviation.scales);
  const std::vector<ScalarModN> b = prover_randomness(t, w.seed, "chain randomness", n);
  p.chain = detail::product_chain(bases, e_permuted, b);
  start = out.bytes().size();
  put_points(out, p.chain);
  // No challenge is drawn directly after the chain, but v must depend on it, and so do the nonces
  // below.
  t.append_bytes("chain", std::string_view(out.bytes()).substr(start));

  const LinearRelation relation = half_relation(s, at, bases, p, ch);
  // The sums below are accumulated in place, so the entries have to start at zero.
  std::vector<ScalarModN> witness(at.witnesses());
  const std::vector<ScalarModN> acd = detail::permutation_witness(r, ch.e, e_permuted, b);
  witness[Layout::a] = acd[0];
  witness[Layout::c] = acd[1];
  witness[Layout::d] = acd[2];
  witness[Layout::exponent] = w.exponent;
  // Y_i = sum_c lambda_c V_{pi i, c} + (sum_k lambda'_k sigma_ik + y_i) G'.
  witness[Layout::rows] = m.randomness_fold(e_permuted, lambda_permuted);
  for (std::size_t i = 0; i < n; ++i) {
    witness[Layout::tallies] += e_permuted[i] * w.tally_randomness[i];
    witness[Layout::rows] += e_permuted[i] * y[i];
    // The columns step weights the Y_i with kappa, so its blinding is the sum of kappa_i y_i.
    witness[Layout::columns] += ch.kappa[i] * y[i];
    witness[Layout::weights_opening] += r[i] * ch.lambda[i];
    witness[at.chain() + i] = b[i];
    witness[at.permuted() + i] = e_permuted[i];
    witness[at.permuted_weights() + i] = lambda_permuted[i];
    if (at.second) {
      witness[at.products() + i] = e_permuted[i] * w.elgamal_randomness[i];
      witness[at.blindings() + i] = e_permuted[i] * tau[i];
    }
  }
  // Moves the same amount from the first product to the second. Their sum, and with it the message
  // equation, stays as it was, while the equations on the single R_i see a nonzero change. It
  // needs two entries.
  if (at.second && n >= 2) {
    witness[at.products()] -= deviation.product_shift * e_permuted[0];
    witness[at.products() + 1] += deviation.product_shift * e_permuted[0];
  }

  // One nonce per witness, shared by all equations in which the witness occurs, including the two
  // matrix steps. A nonce must never serve two different v: the difference of the two responses
  // would be (v - v') times the witness.
  const std::vector<ScalarModN> nonces = prover_randomness(t, w.seed, "nonces", at.witnesses());
  p.commitments = relation.evaluate(nonces);
  // T_rows = sum_i nonce(e'_i) Y_i - nonce(f) G'.
  std::vector<CurveBipoint> step_bases(p.compressed_rows);
  // Takes the nonces of e'_i, in the order of the Y_i, so that the appended G' pairs with the
  // appended -nonce(f).
  std::vector<ScalarModN> step_scalars(nonces.begin() + at.permuted(), nonces.begin() + at.permuted() + n);
  step_bases.push_back(s.curve_subgroup);
  step_scalars.push_back(-nonces[Layout::rows]);
  p.rows_commitment = detail::sum_of_multiples(std::span<const CurveBipoint>(step_bases), step_scalars);
  // T_columns = sum_{i,k} kappa_i nonce(lambda'_k) V'_ik + nonce(y) G'.
  p.columns_commitment =
      m.fold(HalfMatrix::out, ch.kappa,
             std::span<const ScalarModN>(nonces).subspan(at.permuted_weights(), n)) +
      s.curve_subgroup * nonces[Layout::columns].to_scalar();
  const ScalarModN v = sigma_challenge(t, relation, p);
  p.responses.resize(nonces.size());
  // Every equation is linear, so it holds for the responses as commitment plus v times image; this
  // is what the verifier tests.
  for (std::size_t j = 0; j < nonces.size(); ++j) p.responses[j] = nonces[j] + v * witness[j];
  put_answers(out, p);
  return std::move(out).take();
}

bool verify_epoch_half(const EpochHalfStatement& s, std::string_view proof) {
  // The shape is checked before the rows are wrapped, and no re-randomisers are passed, as
  // checking never asks for them.
  return s.well_formed() && verify_epoch_half(s, RowsHalfMatrices(s.matrix_in, s.matrix_out), proof);
}

bool verify_epoch_half(const EpochHalfStatement& s, const EpochHalfMatrices& m, std::string_view proof) {
  // A proof is untrusted input, so a standard exception raised while checking counts as a
  // rejection and does not reach the caller.
  try {
    if (!s.lists_well_formed() || m.size() != s.size()) return false;
    const std::size_t n = s.size();
    const Layout at(n, s.half);
    EpochHalfProof p;
    // Must come before the slicing below: read() accepts only the exact length for this half and
    // size, which keeps each substr within the string.
    if (!p.read(proof, s.half, n)) return false;
    const ShuffleBases bases = ShuffleBases::make(n);
    Transcript t = statement_transcript(s, m);
    Challenges ch;
    std::size_t offset = at.header();
    // Absorbs the received bytes themselves, not a new encoding, cut at the offsets that match the
    // prover's sections.
    ch.lambda = column_weights(t, proof.substr(offset, at.first_message()), n);
    offset += at.first_message();
    row_challenges(t, proof.substr(offset, at.compressed_rows()), ch);
    offset += at.compressed_rows();
    t.append_bytes("chain", proof.substr(offset, at.chain_bytes()));
    const LinearRelation relation = half_relation(s, at, bases, p, ch);
    const ScalarModN v = sigma_challenge(t, relation, p);
    // The responses are absorbed before the batch weights are drawn. Otherwise errors in several
    // equations could be chosen to cancel under known weights. The prover has no need of this
    // step.
    for (const ScalarModN& z : p.responses) t.append("response", z);
    const std::vector<ScalarModN> weights = t.weights("batch", relation.equations().size() + 4);
    return folded_equations_hold(s, m, at, relation, p, ch, v, weights);
  } catch (const std::exception&) {
    return false;
  }
}

bool EpochHalfProof::read(std::string_view bytes, EpochHalf half, std::size_t size) {
  // Refused first, because Layout would treat any unknown value as the first half.
  if (half != EpochHalf::first && half != EpochHalf::second) return false;
  const Layout at(size, half);
  const std::vector<Group> groups = at.groups();
  std::size_t commitment_bytes = 0;
  for (Group g : groups) commitment_bytes += encoded_size(g);
  // The G1 points outside the relation's commitments: u, R, Y (two per
  // bipoint) and B, then the two step commitments (two each) after them.
  const std::size_t leading = (at.first_message() + at.compressed_rows() + at.chain_bytes()) / g1_encoded_size;
  const std::size_t points = leading + 4;
  const std::size_t total =
      at.header() + points * g1_encoded_size + commitment_bytes + at.witnesses() * ScalarModN::byte_size;
  // The length is compared first, so the later slices cannot run past the end and no trailing
  // bytes are accepted.
  if (bytes.size() != total || !ProofReader(bytes.substr(0, at.header()), kind).finish()) return false;

  const std::size_t steps_offset = at.header() + leading * g1_encoded_size + commitment_bytes;
  // Maps a running point number to its bytes and jumps over the relation's commitments. With 16
  // leading points, k = 15 is the last chain point and k = 16 the first step commitment.
  auto offset = [&](std::size_t k) {
    return k < leading ? at.header() + k * g1_encoded_size : steps_offset + (k - leading) * g1_encoded_size;
  };
  std::vector<Curvepoint> g1(points);
  // Elements of type char can be written by different threads at once, which the packed bits of
  // vector<bool> do not allow.
  std::vector<char> good(points, 0);
  parallel_for(points, [&](std::size_t k) {
    const auto e = decode(Group::g1, bytes.substr(offset(k), g1_encoded_size));
    if (!e) return;
    g1[k] = e->curvepoint();
    good[k] = 1;
  });
  for (char ok : good)
    if (!ok) return false;

  // The members are changed only from here on. A commitment or response that fails to decode below
  // leaves them partly filled, so the object is usable only after true.
  commitments.clear();
  responses.clear();
  std::string_view rest = bytes.substr(at.header() + leading * g1_encoded_size, commitment_bytes);
  // Walks forward instead of computing offsets, because encodings in G1 and G2 may differ in size.
  for (Group g : groups) {
    const auto e = decode(g, rest.substr(0, encoded_size(g)));
    if (!e) return false;
    commitments.push_back(*e);
    rest.remove_prefix(encoded_size(g));
  }
  rest = bytes.substr(steps_offset + 4 * g1_encoded_size);
  for (std::size_t j = 0; j < at.witnesses(); ++j) {
    const auto z = decode_scalar(rest.substr(j * ScalarModN::byte_size, ScalarModN::byte_size));
    if (!z) return false;
    responses.push_back(*z);
  }

  // Both helpers advance this one iterator, so the calls below must follow the order of the byte
  // string: u, R, Y, chain, then the two step commitments.
  auto next = g1.begin();
  auto points_of = [&](std::size_t count) {
    std::vector<Curvepoint> part(next, next + count);
    next += count;
    return part;
  };
  auto bipoints_of = [&](std::size_t count) {
    std::vector<CurveBipoint> part;
    for (std::size_t i = 0; i < count; ++i, next += 2) part.emplace_back(next[0].point(), next[1].point());
    return part;
  };
  permutation_commitment = points_of(size);
  randomness_commitments = points_of(at.second ? size : 0);
  compressed_rows = bipoints_of(size);
  chain = points_of(size);
  const std::vector<CurveBipoint> steps = bipoints_of(2);
  rows_commitment = steps[0];
  columns_commitment = steps[1];
  return true;
}

// Writes the sections in the order read() expects, through the same helpers that the prover uses.
std::string EpochHalfProof::write() const {
  ProofWriter out(kind);
  put_first_message(out, *this);
  put_bipoints(out, compressed_rows);
  put_points(out, chain);
  put_answers(out, *this);
  return std::move(out).take();
}

}  // namespace kavori
