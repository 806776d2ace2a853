/*
 * Builds a key pair, a vote row and a tally from small constants, proves the last two, and
 * verifies given bytes against the same statements. keys(), vote_row() and tally() keep them in
 * function-local statics made on first use, the latter two from keys(), so prover and verifier
 * share one statement and context. Each check first makes sure that the fixed statement's own
 * proof verifies and aborts if not, so that a broken fixture is not mistaken for refused input.
 */
#include "fuzz/statement_proofs.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kavori/bgn/prepared_twist_bipoint.hpp"
#include "kavori/bgn/private_key.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/proof/generators.hpp"
#include "kavori/proof/tally_proof.hpp"
#include "kavori/proof/vote_row_proof.hpp"

using namespace kavori;

namespace fuzz {

namespace {

Scalar value(unsigned long v) { return Scalar(mpz_class(v)); }

// Scales the pair (P, P) by a and by b and takes one half of each, giving (a P, b P).
template <class Bipoint, class Point>
Bipoint multiples(const Point* generator, unsigned long a, unsigned long b) {
  const Bipoint g(generator, generator);
  Bipoint r = g * value(a);
  const Bipoint s = g * value(b);
  return Bipoint(r[0], s[1]);
}

// Two participants, V = 4: a new vote 3 and a kept cell.
struct VoteRow {
  Curvepoint fresh_generator = hash_to_g1("fuzz/vote-row", 0);
  Scalar secret = value(12345);
  // Members are initialised in the order declared, so fresh_generator and secret must stay above
  // this line.
  Curvepoint pseudonym = fresh_generator * secret;
  std::vector<CurveBipoint> previous = std::vector<CurveBipoint>(2), row = std::vector<CurveBipoint>(2);
  std::vector<VoteCellOpening> openings{{false, 3, value(201)}, {true, 0, value(202)}};
  VoteRowContext context{1, 2, {}};

  VoteRow() {
    const BGNPublicKey& key = keys().pub;
    key.encrypt(previous[0], value(1), value(101));
    key.encrypt(previous[1], value(2), value(102));
    // The row takes its randomness from openings because the prover is handed those same values;
    // with other numbers the openings would not match the cells. Cell 0 is a new encryption, cell
    // 1 the previous one rerandomised.
    key.encrypt(row[0], value(3), openings[0].randomness);
    row[1] = key.rerandomize(previous[1], openings[1].randomness);
    const Curvepoint order[] = {pseudonym, pseudonym + fresh_generator};
    context.order = pseudonym_order_digest(order);
  }
  VoteRowStatement statement() const { return {keys().pub, 4, fresh_generator, pseudonym, row, previous}; }
};

const VoteRow& vote_row() {
  static const VoteRow v;
  return v;
}

// Two participants with scores 1, 2 and votes (r + c) mod 4.
struct Tally {
  std::vector<TwistBipoint> tallies = std::vector<TwistBipoint>(2);
  std::vector<std::vector<CurveBipoint>> votes = std::vector<std::vector<CurveBipoint>>(2, std::vector<CurveBipoint>(2));
  std::vector<Quadripoint> sums;
  std::vector<Scalar> scores;
  TallyContext context{1, 0};

  Tally() {
    const BGNPublicKey& key = keys().pub;
    // keys() gives a const reference, so decrypt works on a copy.
    BGNPrivateKey priv = keys().priv;
    std::vector<PreparedTwistBipoint> prepared;
    for (unsigned long r = 0; r < 2; ++r) {
      // An encryption of 1 + r in the twist group, written out with the fixed randomness 301 + r.
      tallies[r] = key.get_bipoint_twistgen() * value(1 + r) + key.get_bipoint_twist_subgroup_gen() * value(301 + r);
      prepared.emplace_back(tallies[r]);
      for (unsigned long c = 0; c < 2; ++c) key.encrypt(votes[r][c], value((r + c) % 4), value(401 + 2 * r + c));
    }
    for (std::size_t c = 0; c < 2; ++c) {
      const CurveBipoint column[] = {votes[0][c], votes[1][c]};
      sums.push_back(key.homomorphic_sum_of_products_no_rerandomize(column, prepared));
      // The vote rows are (0, 1) and (1, 2). Weighted by 1 and 2, the columns sum to 1 * 0 + 2 * 1
      // = 2 and 1 * 1 + 2 * 2 = 5.
      scores.push_back(priv.decrypt(sums.back()));
    }
  }
  TallyStatement statement() const { return {keys().pub, tallies, VoteMatrixView::of_rows(votes), scores}; }
};

const Tally& tally() {
  static const Tally t;
  return t;
}

[[noreturn]] void fail(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

}  // namespace

// G = (5 g1, 7 g1), H = (11 g2, 13 g2), G' = (2 g1, 3 g1), H' = (3 g2, 5 g2)
// with the private scalars (a1, b1, c1, d1) = (2, 3, 1, 2) and (a2, b2, c2,
// d2) = (3, 5, 1, 2), both of determinant 1.
FixedKeys::FixedKeys() {
  // pub must be set first, as priv.set takes it. The first private scalars project a pair (x, y)
  // to 2 y - 3 x: G' gives 2 * 3 - 3 * 2 = 0, so the blinding part vanishes, while G gives 2 * 7 -
  // 3 * 5 = -1 and stays.
  pub.set(multiples<CurveBipoint>(bn_curvegen, 5, 7), multiples<TwistBipoint>(bn_twistgen, 11, 13),
          multiples<CurveBipoint>(bn_curvegen, 2, 3), multiples<TwistBipoint>(bn_twistgen, 3, 5));
  priv.set(pub, value(2), value(3), value(1), value(2), value(3), value(5), value(1), value(2));
}

const FixedKeys& keys() {
  static const FixedKeys k;
  return k;
}

std::string prove_vote_row_statement() {
  const VoteRow& v = vote_row();
  return prove_vote_row(v.statement(), {v.secret, v.openings}, v.context);
}

std::string prove_tally_statement() {
  const Tally& t = tally();
  return prove_tally(t.statement(), {keys().priv, t.sums}, t.context);
}

bool check_vote_row_proof(std::string_view bytes) {
  const VoteRow& v = vote_row();
  // Made and verified once, on the first call; later calls reuse the same proof in their batches.
  static const std::string valid = [] {
    std::string proof = prove_vote_row_statement();
    if (!verify_vote_row(vote_row().statement(), proof, vote_row().context)) fail("the fixed vote row's proof fails");
    return proof;
  }();
  const bool alone = verify_vote_row(v.statement(), bytes, v.context);
  // The first proof in the batch is known to verify, so the batch's answer should depend on bytes
  // alone.
  VoteRowBatchVerifier batch;
  batch.add(v.statement(), valid, v.context);
  batch.add(v.statement(), bytes, v.context);
  if (batch.verify() != alone) fail("vote-row batch and single verification disagree");
  return alone;
}

bool check_tally_proof(std::string_view bytes) {
  const Tally& t = tally();
  // Runs on the first call only. fail does not return; the comma and false just give the
  // expression a bool value.
  static const bool checked = verify_tally(t.statement(), prove_tally_statement(), t.context) ||
                              (fail("the fixed tally's proof fails"), false);
  (void)checked;
  return verify_tally(t.statement(), bytes, t.context);
}

}  // namespace fuzz
