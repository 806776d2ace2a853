// The tally proof: completeness for several sizes, and a soundness table:
// a score shifted by one for each participant, re-randomised sums, every
// byte flipped, every statement element changed, non-canonical and invalid
// fields.
#include "kavori/proof/tally_proof.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/bgn/prepared_twist_bipoint.hpp"
#include "kavori/proof/encoding.hpp"
#include "tests/bgn/key_pair.hpp"
#include "tests/proof/malformed_elements.hpp"

using namespace kavori;

namespace {

using malformed_elements::be32;

using kavori_test::key_pair;

Scalar value(std::uint64_t v) { return Scalar(mpz_class(v)); }

// N participants with previous scores 1, 2, 3, 1, ... and the vote of r
// about c (r + 2c) mod 4; the plain column sums and their decryptions.
struct Tally {
  std::vector<TwistBipoint> tallies;
  std::vector<std::vector<CurveBipoint>> votes;
  std::vector<Quadripoint> sums;
  std::vector<Scalar> scores;

  explicit Tally(std::size_t n) : tallies(n), votes(n, std::vector<CurveBipoint>(n)) {
    BGN& bgn = key_pair();
    std::vector<PreparedTwistBipoint> prepared;
    for (std::size_t r = 0; r < n; ++r) {
      bgn.encrypt(tallies[r], value(1 + r % 3));
      prepared.emplace_back(tallies[r]);
      for (std::size_t c = 0; c < n; ++c) bgn.encrypt(votes[r][c], value((r + 2 * c) % 4));
    }
    for (std::size_t c = 0; c < n; ++c) {
      std::vector<CurveBipoint> column;
      std::uint64_t expected = 0;
      for (std::size_t r = 0; r < n; ++r) {
        column.push_back(votes[r][c]);
        expected += ((r + 2 * c) % 4) * (1 + r % 3);
      }
      sums.push_back(bgn.get_public_key().homomorphic_sum_of_products_no_rerandomize(column, prepared));
      scores.push_back(bgn.decrypt(sums.back()));
      EXPECT_EQ(scores.back(), value(expected));
    }
  }

  TallyStatement statement() const {
    return {key_pair().get_public_key(), tallies, VoteMatrixView::of_rows(votes), scores};
  }
  std::string proof(const TallyContext& context) const {
    return prove_tally(statement(), {key_pair().get_private_key(), sums}, context);
  }
  // The digest of every column of the vote matrix, as the column blocks of a
  // spread matrix make them.
  std::vector<Transcript::Digest> column_digests() const {
    std::vector<Transcript::Digest> columns;
    for (std::size_t c = 0; c < votes.size(); ++c) {
      std::vector<CurveBipoint> column;
      for (const auto& row : votes) column.push_back(row[c]);
      columns.push_back(tally_column_digest(column, c));
    }
    return columns;
  }
};

const TallyContext context{9, 0};

TEST(TallyProof, CompleteForEverySize) {
  for (std::size_t n : {0, 1, 2, 5}) {
    const Tally tally(n);
    const std::string proof = tally.proof(context);
    EXPECT_TRUE(verify_tally(tally.statement(), proof, context)) << "N = " << n;
    EXPECT_NE(proof, "PROOF");
  }
}

TEST(TallyProof, ProverRefusesListsOfOtherLengths) {
  const Tally tally(3);
  TallyStatement statement = tally.statement();
  statement.scores = std::span(tally.scores).first(2);
  EXPECT_THROW(prove_tally(statement, {key_pair().get_private_key(), tally.sums}, context), std::invalid_argument);
  EXPECT_THROW(prove_tally(tally.statement(), {key_pair().get_private_key(), std::span(tally.sums).first(2)}, context),
               std::invalid_argument);
}

// A server that shifts one participant's score by one, or that proves
// about re-randomised sums (which decrypt right but are no function of the
// public state), is caught; so is a proof under another key.
TEST(TallyProof, RefusesEveryCheat) {
  const Tally tally(4);
  for (std::size_t c = 0; c < tally.scores.size(); ++c)
    for (int shift : {1, -1}) {
      std::vector<Scalar> shifted = tally.scores;
      shifted[c] = shift > 0 ? shifted[c] + value(1) : shifted[c] - value(1);
      TallyStatement statement = tally.statement();
      statement.scores = shifted;
      const std::string proof = prove_tally(statement, {key_pair().get_private_key(), tally.sums}, context);
      EXPECT_FALSE(verify_tally(statement, proof, context)) << "participant " << c << " shift " << shift;
    }
  std::vector<Quadripoint> rerandomized;
  for (const Quadripoint& s : tally.sums) rerandomized.push_back(key_pair().get_public_key().rerandomize(s));
  EXPECT_FALSE(verify_tally(tally.statement(),
                            prove_tally(tally.statement(), {key_pair().get_private_key(), rerandomized}, context),
                            context));
  const BGN other;
  EXPECT_FALSE(verify_tally(tally.statement(),
                            prove_tally(tally.statement(), {other.get_private_key(), tally.sums}, context), context));
}

// Scores chosen against the weights of the honest scores so that the
// folded claim stays true: m_0 + 1 and m_1 - rho_0 / rho_1. Only because
// the weights are drawn after the scores are hashed do they move with them.
TEST(TallyProof, RefusesScoresFittedToTheWeights) {
  const Tally tally(3);
  const std::vector<Transcript::Digest> columns = tally.column_digests();
  const std::vector<ScalarModN> rho = tally_folding_weights(tally.statement().claim(), columns, context);
  std::vector<Scalar> fitted = tally.scores;
  fitted[0] = (ScalarModN(fitted[0]) + ScalarModN(1)).to_scalar();
  fitted[1] = (ScalarModN(fitted[1]) - rho[0] * *rho[1].inverse()).to_scalar();
  TallyStatement statement = tally.statement();
  statement.scores = fitted;
  EXPECT_FALSE(verify_tally(statement, prove_tally(statement, {key_pair().get_private_key(), tally.sums}, context),
                            context));
}

// The steps for a matrix spread by columns: two column blocks digest and
// fold their own columns; the proof from the digests verifies from the
// added folds, and a fold that misses a block or a block's weights does
// not.
TEST(TallyProof, VerifiesFromTheBlocksOfAMatrixSpreadByColumns) {
  const Tally tally(3);
  const TallyClaim claim = tally.statement().claim();
  const std::vector<Transcript::Digest> columns = tally.column_digests();
  const std::string proof = prove_tally_from_digests(claim, columns, {key_pair().get_private_key(), tally.sums}, context);
  EXPECT_TRUE(verify_tally(tally.statement(), proof, context));
  const std::vector<ScalarModN> rho = tally_folding_weights(claim, columns, context);
  // Block 0 holds column 0, block 1 columns 1 and 2.
  const auto block = [&](std::size_t first) {
    return [&, first](std::size_t r, std::size_t j) -> const CurveBipoint& { return tally.votes[r][first + j]; };
  };
  const std::vector<CurveBipoint> fold0 = tally_fold(block(0), 3, std::span(rho).first(1));
  const std::vector<CurveBipoint> fold1 = tally_fold(block(1), 3, std::span(rho).subspan(1));
  EXPECT_TRUE(verify_tally_fold(claim, columns, tally_add_folds(fold0, fold1), proof, context));
  EXPECT_FALSE(verify_tally_fold(claim, columns, fold1, proof, context)) << "a block missing";
  const std::vector<CurveBipoint> swapped = tally_fold(block(1), 3, std::vector<ScalarModN>{rho[2], rho[1]});
  EXPECT_FALSE(verify_tally_fold(claim, columns, tally_add_folds(fold0, swapped), proof, context)) << "weights swapped";
  EXPECT_FALSE(verify_tally_fold(claim, std::span(columns).first(2), tally_add_folds(fold0, fold1), proof, context));
  EXPECT_THROW(tally_add_folds(fold0, std::span(fold1).first(2)), std::invalid_argument);
}

TEST(TallyProof, RefusesEveryByteFlipped) {
  const Tally tally(2);
  const std::string proof = tally.proof(context);
  for (std::size_t at = 0; at < proof.size(); ++at) {
    std::string bad = proof;
    bad[at] = static_cast<char>(bad[at] ^ (1 << (at % 8)));
    EXPECT_FALSE(verify_tally(tally.statement(), bad, context)) << "byte " << at;
  }
}

TEST(TallyProof, RefusesEveryStatementElementChanged) {
  const Tally tally(3);
  const std::string proof = tally.proof(context);
  const BGN other;
  struct Case {
    std::string name;
    std::function<bool(Tally&)> check;
  };
  const auto checked = [&](Tally& t, const TallyContext& c = context) { return verify_tally(t.statement(), proof, c); };
  std::vector<Case> cases = {
      {"epoch", [&](Tally& t) { return checked(t, {context.epoch + 1, context.server}); }},
      {"server", [&](Tally& t) { return checked(t, {context.epoch, context.server + 1}); }},
      {"key",
       [&](Tally& t) {
         return verify_tally({other.get_public_key(), t.tallies, VoteMatrixView::of_rows(t.votes), t.scores}, proof,
                             context);
       }},
      {"a score not below n",
       [&](Tally& t) {
         t.scores[0] = Scalar(t.scores[0].value() + mpz_class("0x8fb501e34aa387f9aa6fecb86184dc212e8d8e12f82b39241a2ef45b57ac7261"));
         return checked(t);
       }},
      {"one score fewer", [&](Tally& t) {
         t.scores.pop_back();
         return checked(t);
       }},
      {"rows swapped", [&](Tally& t) {
         std::swap(t.votes[0], t.votes[1]);
         return checked(t);
       }},
  };
  for (std::size_t r = 0; r < 3; ++r) {
    cases.push_back({"tally " + std::to_string(r), [&, r](Tally& t) {
                       t.tallies[r] = key_pair().get_public_key().rerandomize(t.tallies[r]);
                       return checked(t);
                     }});
    cases.push_back({"score " + std::to_string(r), [&, r](Tally& t) {
                       t.scores[r] = t.scores[r] + value(1);
                       return checked(t);
                     }});
    for (std::size_t c = 0; c < 3; ++c)
      cases.push_back({"vote " + std::to_string(r) + "," + std::to_string(c), [&, r, c](Tally& t) {
                         t.votes[r][c] = key_pair().get_public_key().rerandomize(t.votes[r][c]);
                         return checked(t);
                       }});
  }
  for (const Case& c : cases) {
    Tally changed = tally;
    EXPECT_FALSE(c.check(changed)) << c.name;
  }
}

TEST(TallyProof, RefusesNonCanonicalAndInvalidFields) {
  const Tally tally(2);
  const std::string proof = tally.proof(context);
  // Header, then the commitments (G1, G2, two GT), then three responses.
  const std::size_t header = 11, g1 = header, g2 = g1 + 33, gt = g2 + 65, responses = gt + 2 * 384;
  ASSERT_EQ(proof.size(), responses + 3 * 32);
  const mpz_class& n = malformed_elements::group_order();
  const auto with = [&](std::size_t at, const std::string& bytes) { return malformed_elements::replaced(proof, at, bytes); };
  std::string off_g2, not_gt;
  encode(off_g2, GroupElement(malformed_elements::twist_point_outside_g2()));
  encode(not_gt, GroupElement(malformed_elements::cyclotomic_outside_gt()));
  std::vector<std::pair<std::string, std::string>> cases = malformed_elements::cut_and_padded(proof);
  cases.insert(cases.end(), {
      {"response n", with(responses, be32(n))},
      {"response n + 2", with(responses + 64, be32(n + 2))},
      {"G1 commitment off the curve", with(g1 + 1, be32(malformed_elements::x_with_square(false)))},
      {"G2 commitment outside G2", with(g2, off_g2)},
      {"GT commitment outside GT", with(gt + 384, not_gt)},
      {"GT coefficient p", with(gt, be32(fp_reference::p))},
      {"other kind", with(6, "tallx")},
  });
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(verify_tally(tally.statement(), bytes, context)) << name;
}

}  // namespace
