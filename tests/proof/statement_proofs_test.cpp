// The protocol's statements of keys, fresh-generator links, defaults and
// scores: every honest proof verifies, and flipping any byte,
// changing any statement element or the context, or handing over "PROOF"
// makes it fail.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/bgn/kit.hpp"
#include "kavori/proof/defaults_proof.hpp"
#include "kavori/proof/generator_link_proof.hpp"
#include "kavori/proof/key_proof.hpp"
#include "kavori/proof/score_proof.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "tests/bgn/key_fixture.hpp"

namespace kavori {
namespace {

// Goes through ScalarModN, so the value is already reduced mod n, while the curve operators below
// take a plain Scalar.
Scalar random_scalar() { return ScalarModN::random().to_scalar(); }

// A proof and its verifier over (the proof bytes, a variant of the
// statement: 0 honest, 1 ... variants - 1 each with one element changed).
struct Case {
  const char* name;
  std::string proof;
  // Counts the honest statement too: 4 means changes 1 to 3 are tried, and 1 means no changed
  // statement at all.
  int variants;
  std::function<bool(const std::string&, int)> verifies;
};

// Runs the same table of refusals for every kind of proof. The honest check comes first: without
// it, a verifier that refuses everything would pass all the checks below.
void expect_sound(const Case& c) {
  SCOPED_TRACE(c.name);
  EXPECT_TRUE(c.verifies(c.proof, 0));
  EXPECT_FALSE(c.verifies("PROOF", 0));
  EXPECT_FALSE(c.verifies("", 0));
  // One byte too many and one byte too few: the verifier has to account for the exact length, not
  // just read the fields it needs.
  EXPECT_FALSE(c.verifies(c.proof + '\0', 0));
  EXPECT_FALSE(c.verifies(c.proof.substr(0, c.proof.size() - 1), 0));
  // One byte is changed at a time and the statement stays honest, so a failure names the byte that
  // the verifier ignores.
  for (std::size_t i = 0; i < c.proof.size(); ++i) {
    std::string flipped = c.proof;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
    EXPECT_FALSE(c.verifies(flipped, 0)) << "byte " << i;
  }
  for (int v = 1; v < c.variants; ++v) EXPECT_FALSE(c.verifies(c.proof, v)) << "variant " << v;
}

class StatementProofs : public kavori_test::OneKeyPerSuite<> {
 protected:
  const Curvepoint g{bn_curvegen};
  // Must be declared after g, since members are initialised in order and this one reads g. It is a
  // proper multiple of g, so where it replaces a statement element the refusal comes from the
  // mismatch and not from a malformed point.
  const Curvepoint other = g * random_scalar();
};

TEST_F(StatementProofs, KeyProofShowsOneSecretForTheLongTermKeyAndThePseudonym) {
  const Scalar x = random_scalar();
  const Curvepoint f = g * random_scalar();
  const std::string proof = prove_key(g, f, x, 3);
  EXPECT_EQ(proof.size(), key_proof_size);
  // The verifier is given g, f and f * x but not g * x. It hands back the long-term key g * x,
  // which shows that the same x stands behind both points.
  EXPECT_EQ(verify_key(proof, g, f, f * x, 3), g * x);
  expect_sound({"key", proof, 4, [&](const std::string& p, int v) {
                  // Variant 1 replaces f while the pseudonym stays f * x, variant 2 replaces the
                  // pseudonym, and variant 3 checks a proof made for 3 against 4.
                  return verify_key(p, g, v == 1 ? other : f, v == 2 ? other : f * x, v == 3 ? 4 : 3).has_value();
                }});
}

TEST_F(StatementProofs, GeneratorChainLeadsFromTheBaseLinkByLink) {
  const Scalar s0 = random_scalar(), s1 = random_scalar();
  // Each link starts where the one before ended: f1 = g * s0, then f2 = f1 * s1. A chain is the
  // plain concatenation of its link proofs, here both for epoch 5 with positions 0 and 1.
  const Curvepoint f1 = g * s0, f2 = f1 * s1;
  const std::string chain = prove_generator_link(g, f1, s0, 5, 0) + prove_generator_link(f1, f2, s1, 5, 1);
  const auto verified = verify_generator_chain(g, chain);
  // Has to stop the test on failure, because the next lines dereference the result.
  ASSERT_TRUE(verified);
  EXPECT_EQ(verified->epoch, 5u);
  EXPECT_EQ(verified->generators, (std::vector<Curvepoint>{f1, f2}));
  // Each of these chains breaks one rule. In swapped, both links are good but stand in the wrong
  // order; in mixed, the second link is made for epoch 6 after a first for epoch 5; in foreign,
  // the second link claims f1 * s0 but is proved with s1.
  const std::string swapped = prove_generator_link(f1, f2, s1, 5, 1) + prove_generator_link(g, f1, s0, 5, 0);
  const std::string mixed = prove_generator_link(g, f1, s0, 5, 0) + prove_generator_link(f1, f2, s1, 6, 1);
  const std::string foreign = prove_generator_link(g, f1, s0, 5, 0) + prove_generator_link(f1, f1 * s0, s1, 5, 1);
  // There is one variant only, as the sole statement element, the base g, is changed separately at
  // the end of the test.
  expect_sound({"chain", chain, 1, [&](const std::string& p, int) { return verify_generator_chain(g, p).has_value(); }});
  for (const std::string* bad : {&swapped, &mixed, &foreign}) EXPECT_FALSE(verify_generator_chain(g, *bad));
  EXPECT_FALSE(verify_generator_chain(other, chain));
}

TEST_F(StatementProofs, DefaultsProofFoldsEveryCellAndTally) {
  const BGNPublicKey& key = keys->get_public_key();
  std::vector<CurveBipoint> cells(6);
  for (auto& c : cells) key.encrypt(c, Scalar());
  std::vector<TwistBipoint> tallies(2);
  for (auto& t : tallies) key.encrypt(t, Scalar(mpz_class(7)));
  std::vector<CurveBipoint> oneOff = cells;
  // Only the fifth of six cells differs, so a verifier that folds the cells has to give that
  // single one weight in the result.
  key.encrypt(oneOff[4], Scalar(mpz_class(1)));
  const DefaultsStatement honest{key, cells, Scalar(), tallies, Scalar(mpz_class(7)), 2, 0, "registration"};
  const std::string proof = prove_defaults(honest, keys->get_private_key());
  expect_sound({"defaults", proof, 6, [&](const std::string& p, int v) {
                  DefaultsStatement s = honest;
                  if (v == 1) s.cells = oneOff;
                  if (v == 2) s.score = Scalar(mpz_class(8));
                  if (v == 3) s.epoch = 3;
                  if (v == 4) s.purpose = "row";
                  // The tally that remains still encrypts 7, so the shorter list is true in
                  // itself. It is refused because the proof was made for two tallies.
                  if (v == 5) s.tallies = std::span<const TwistBipoint>(tallies).first(1);
                  return verify_defaults(s, p);
                }});
  // A cell that is not the default cannot be proved.
  DefaultsStatement wrong = honest;
  // Unlike variant 1, the proof is now made for the wrong statement itself and with the right
  // private key, so prover and verifier agree on every input and only the false claim is left to
  // refuse.
  wrong.cells = oneOff;
  EXPECT_FALSE(verify_defaults(wrong, prove_defaults(wrong, keys->get_private_key())));
}

TEST_F(StatementProofs, ScoreProofsTieTheCiphertextToItsScoreAndTally) {
  const BGNPublicKey& key = keys->get_public_key();
  const Curvepoint h = g * random_scalar(), f = g * random_scalar(), p = f * random_scalar();
  const Scalar m(mpz_class(9)), lambda = random_scalar(), rho = random_scalar();
  const ScoreRecipient to{p, f, h, 4};
  // The score is hidden under the pseudonym p = f * x: whoever knows x gets f * lambda from k by
  // dividing by x, and subtracting it from msg leaves h * m.
  const Curvepoint k = p * lambda, msg = f * lambda + h * m;
  // Holds the same m as msg but under its own randomness rho, which is why the prover needs both
  // lambda and rho.
  const TwistBipoint tally = key.get_bipoint_twistgen() * m + key.get_bipoint_twist_subgroup_gen() * rho;
  const std::string score = prove_score(key, to, k, msg, tally, m, lambda, rho);
  expect_sound({"score", score, 4, [&](const std::string& pr, int v) {
                  ScoreRecipient r = to;
                  if (v == 1) r.epoch = 5;
                  if (v == 2) r.pseudonym = other;
                  // Adding h turns f * lambda + h * 9 into f * lambda + h * 10, a well-formed
                  // ciphertext of score 10 that the proof for 9 must not cover.
                  return verify_score(key, r, k, v == 3 ? msg + h : msg, pr).has_value();
                }});
  // Takes neither a tally nor rho. The verifier learns the score from the proof and returns it,
  // here 9.
  const std::string initial = prove_default_tally(to, k, msg, m, lambda);
  EXPECT_EQ(verify_default_tally(to, k, msg, initial), m);
  expect_sound({"default tally", initial, 3, [&](const std::string& pr, int v) {
                  ScoreRecipient r = to;
                  if (v == 1) r.freshGenerator = other;
                  return verify_default_tally(r, k, v == 2 ? msg + h : msg, pr).has_value();
                }});
}

}  // namespace
}  // namespace kavori
