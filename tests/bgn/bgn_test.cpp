// Key generation and the homomorphic identities of BGN through the facade.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/bgn/pairing.hpp"
#include "tests/bgn/key_fixture.hpp"
#include "tests/bgn/types_support.hpp"

using namespace kavori;

namespace {

using types_support::value;
using types_support::written;

// Tests on this fixture share a key pair, whose lookup tables may already have grown. Checks on
// untouched tables use a BGN of their own.
class BGNTest : public kavori_test::OneKeyPerSuite<> {};

// Decrypts encryptions of 0 in all three groups and expects pure lookups.
void expect_zero_decrypts_without_growth(BGN& keys) {
  CurveBipoint c;
  TwistBipoint t;
  keys.encrypt(c, t, value(0));
  EXPECT_EQ(keys.decrypt(c), value(0));
  EXPECT_EQ(keys.decrypt(t), value(0));
  EXPECT_EQ(keys.decrypt(keys.homomorphic_multiplication(c, t)), value(0));
  for (CiphertextKind kind : {CiphertextKind::curve, CiphertextKind::twist, CiphertextKind::gt}) {
    // A size of 1 and a maximum of 0 after the decryptions show that zero was found without
    // extending the table. This holds only for keys that have decrypted nothing larger before.
    EXPECT_EQ(keys.get_private_key().get_table_size(kind), 1u) << ciphertext_kind_name(kind);
    EXPECT_EQ(keys.get_private_key().get_max_checked(kind), value(0)) << ciphertext_kind_name(kind);
  }
}

TEST(BGNKeyGenerationTest, MatricesHaveDeterminantOneAndDefineTheSubgroupGenerators) {
  BGN keys;
  std::stringstream stream;
  stream << keys.get_private_key();
  // The private key is written as two 2x2 matrices, row by row, the curve matrix first. The reads
  // must keep that order.
  Scalar a1, b1, c1, d1, a2, b2, c2, d2;
  ASSERT_TRUE(stream >> a1 >> b1 >> c1 >> d1 >> a2 >> b2 >> c2 >> d2);
  EXPECT_NE(a1, value(0));
  EXPECT_NE(a2, value(0));
  EXPECT_EQ(a1 * d1 - b1 * c1, value(1));
  EXPECT_EQ(a2 * d2 - b2 * c2, value(1));

  const BGNPublicKey& pub = keys.get_public_key();
  // Each subgroup generator is the first matrix row times the group generator: (a1 g, b1 g) on the
  // curve and (a2 h, b2 h) on the twist. Recomputing both ties the private matrices to the public
  // key.
  CurveBipoint curve_subgroup;
  a1.mult(curve_subgroup[0], bn_curvegen);
  b1.mult(curve_subgroup[1], bn_curvegen);
  EXPECT_EQ(pub.get_bipoint_curve_subgroup_gen(), curve_subgroup);
  TwistBipoint twist_subgroup;
  a2.mult(twist_subgroup[0], bn_twistgen);
  b2.mult(twist_subgroup[1], bn_twistgen);
  EXPECT_EQ(pub.get_bipoint_twist_subgroup_gen(), twist_subgroup);

  expect_zero_decrypts_without_growth(keys);
}

TEST_F(BGNTest, SumsAndProductsOverSmallPlaintexts) {
  // Sums reach 20 and products 100. Each c1 and t1 is reused with eleven second operands, so an
  // operation that altered its inputs would spoil later results.
  for (long m1 = 0; m1 <= 10; ++m1) {
    CurveBipoint c1;
    TwistBipoint t1;
    keys->encrypt(c1, t1, value(m1));
    for (long m2 = 0; m2 <= 10; ++m2) {
      CurveBipoint c2;
      TwistBipoint t2;
      keys->encrypt(c2, t2, value(m2));
      EXPECT_EQ(keys->decrypt(keys->homomorphic_addition(c1, c2)), value(m1 + m2)) << m1 << " + " << m2;
      EXPECT_EQ(keys->decrypt(keys->homomorphic_addition(t1, t2)), value(m1 + m2)) << m1 << " + " << m2;
      EXPECT_EQ(keys->decrypt(keys->homomorphic_multiplication(c1, t2)), value(m1 * m2)) << m1 << " * " << m2;
    }
  }
}

TEST_F(BGNTest, SumsOfProductsInGT) {
  CurveBipoint one;
  TwistBipoint two, three;
  keys->encrypt(one, value(1));
  keys->encrypt(two, value(2));
  keys->encrypt(three, value(3));
  // Both products use the same encryption of 1, so the sum in GT is 1 * 2 + 1 * 3 = 5.
  const Quadripoint p2 = keys->homomorphic_multiplication(one, two);
  const Quadripoint p3 = keys->homomorphic_multiplication(one, three);
  EXPECT_EQ(keys->decrypt(keys->homomorphic_addition(p2, p3)), value(5));
  EXPECT_EQ(keys->decrypt(keys->homomorphic_addition_no_rerandomize(p2, p3)), value(5));
}

// Rows of (vote, score) plaintexts, summed as sum of products and as the
// step-by-step chain. Entries of G1 rows are sums of two encryptions (so in
// Jacobian form with z != 1) or, where the vote is -1, the bipoint at
// infinity; a score of -1 stands for the TwistBipoint at infinity. One
// prepared row serves two G1 rows.
TEST_F(BGNTest, SumOfProductsIsTheChainBitForBitAndItsReRandomisationDecryptsAlike) {
  // The expected sums are 0 for the empty row, 6 for the single pair, 0 + 6 + 1 + 0 + 4 = 11 for
  // the row of five, and 4 for the last row, where the pairs holding a -1 add nothing.
  const std::vector<std::vector<std::pair<long, long>>> rows = {
      {}, {{3, 2}}, {{0, 1}, {2, 3}, {1, 1}, {3, 0}, {2, 2}}, {{-1, 3}, {2, 2}, {1, -1}}};
  for (const auto& row : rows) {
    SCOPED_TRACE("row of " + std::to_string(row.size()));
    std::vector<TwistBipoint> scores;
    std::vector<PreparedTwistBipoint> prepared;
    long expected = 0;
    for (const auto& [vote, score] : row) {
      TwistBipoint t;
      // A default TwistBipoint is infinity, so a negative score just skips the encryption.
      if (score >= 0) keys->encrypt(t, value(score));
      scores.push_back(t);
      prepared.emplace_back(t);
      if (vote >= 0 && score >= 0) expected += vote * score;
    }
    for (int trial = 0; trial < 2; ++trial) {
      std::vector<CurveBipoint> votes;
      for (const auto& [vote, score] : row) {
        CurveBipoint a, b;
        if (vote >= 0) {
          keys->encrypt(a, value(vote));
          keys->encrypt(b, value(0));
        }
        // Adding an encryption of 0 keeps the plaintext but leaves the sum in a non-affine form.
        // When the vote is -1 both operands are still infinity, and so is their sum.
        votes.push_back(keys->homomorphic_addition_no_rerandomize(a, b));
      }
      Quadripoint chain;
      for (std::size_t r = 0; r < row.size(); ++r) {
        const Quadripoint product = keys->homomorphic_multiplication_no_rerandomize(votes[r], scores[r]);
        // The chain starts from the first product rather than from the default value, which is
        // therefore compared with the sum only for the empty row.
        chain = r == 0 ? product : keys->homomorphic_addition_no_rerandomize(chain, product);
      }
      const Quadripoint sum = keys->homomorphic_sum_of_products_no_rerandomize(votes, prepared);
      // Comparing the written bytes is the bit-for-bit check; equal plaintexts alone would not
      // show it.
      EXPECT_EQ(written(sum), written(chain));
      const Quadripoint rerandomized = keys->homomorphic_sum_of_products(votes, prepared);
      // Holds for the empty row too: the re-randomised sum of nothing differs from the plain one
      // yet decrypts to 0.
      EXPECT_NE(rerandomized, sum);
      EXPECT_EQ(keys->decrypt(rerandomized), value(expected));
      EXPECT_EQ(keys->decrypt(sum), value(expected));
    }
  }
}

TEST_F(BGNTest, SumOfProductsRejectsRowsOfDifferentLengths) {
  // Default bipoints are enough here, since the mismatch in length alone must cause the throw. The
  // second call covers an empty row against two scores.
  const std::vector<CurveBipoint> votes(3);
  const std::vector<PreparedTwistBipoint> scores(2);
  EXPECT_THROW(keys->homomorphic_sum_of_products(votes, scores), std::invalid_argument);
  EXPECT_THROW(keys->homomorphic_sum_of_products_no_rerandomize(std::vector<CurveBipoint>(), scores),
               std::invalid_argument);
}

TEST_F(BGNTest, RerandomisationKeepsThePlaintextAndChangesTheCiphertext) {
  CurveBipoint c;
  TwistBipoint t;
  keys->encrypt(c, t, value(4));
  const Quadripoint q = keys->homomorphic_multiplication_no_rerandomize(c, t);
  const CurveBipoint c2 = keys->rerandomize(c);
  const TwistBipoint t2 = keys->rerandomize(t);
  const Quadripoint q2 = keys->rerandomize(q);
  EXPECT_NE(c2, c);
  EXPECT_NE(t2, t);
  EXPECT_NE(q2, q);
  EXPECT_EQ(keys->decrypt(c2), value(4));
  EXPECT_EQ(keys->decrypt(t2), value(4));
  EXPECT_EQ(keys->decrypt(q2), value(16));
  // The private projection removes the blinding, so both ciphertexts project to the same value
  // although they differ. The plaintext of q is 4 * 4 = 16.
  EXPECT_EQ(keys->get_private_key().pi_T(q2), keys->get_private_key().pi_T(q));
}

TEST_F(BGNTest, EncryptionsOfOnePlaintextDifferAndTheDeterministicVariantsDoNotRandomise) {
  CurveBipoint a, b;
  TwistBipoint t;
  keys->encrypt(a, value(3));
  keys->encrypt(b, value(3));
  keys->encrypt(t, value(2));
  EXPECT_NE(a, b);
  // The deterministic variants must equal the bare group operation and pairing, while the
  // randomised ones must differ from them.
  EXPECT_EQ(keys->homomorphic_addition_no_rerandomize(a, b), a + b);
  EXPECT_NE(keys->homomorphic_addition(a, b), a + b);
  EXPECT_EQ(keys->homomorphic_multiplication_no_rerandomize(a, t), pairing(a, t));
  EXPECT_NE(keys->homomorphic_multiplication(a, t), pairing(a, t));
}

TEST_F(BGNTest, StreamRoundTripDecryptsWhatTheFirstEncrypted) {
  std::stringstream stream;
  stream << *keys;
  const std::string written = stream.str();
  BGN copy;
  // Set before reading, to show that the limit belongs to the object and is not replaced by the
  // stream.
  copy.set_decryption_limit(100);
  ASSERT_TRUE(stream >> copy);
  EXPECT_EQ(copy.get_decryption_limit(), 100u);
  std::ostringstream again;
  again << copy;
  EXPECT_EQ(again.str(), written);

  CurveBipoint c;
  TwistBipoint t;
  keys->encrypt(c, t, value(6));
  EXPECT_EQ(copy.decrypt(c), value(6));
  EXPECT_EQ(copy.decrypt(copy.homomorphic_multiplication(c, t)), value(36));
  // The other direction: the public half that was read must encrypt for the original private key.
  copy.encrypt(c, value(9));
  EXPECT_EQ(keys->decrypt(c), value(9));

  // Read into a new object because copy has already decrypted larger values and its tables may
  // have grown.
  BGN read;
  std::istringstream in(written);
  ASSERT_TRUE(in >> read);
  expect_zero_decrypts_without_growth(read);
}

// Each form fails to read into a fresh key pair and leaves it as it was.
void expect_refused(const std::vector<std::string>& forms) {
  // The target holds a valid key pair of its own, so a partial read would show up in its written
  // form. One target serves all forms, each with a new stream, because a failed stream stays
  // failed.
  BGN target;
  const std::string before = written(target);
  for (const std::string& form : forms) {
    std::istringstream in(form);
    EXPECT_FALSE(in >> target);
    EXPECT_EQ(written(target), before);
  }
}

TEST_F(BGNTest, MalformedStreamFailsAndLeavesTheKeyPairUnchanged) {
  const std::string form = written(*keys);
  // The forms lack the last byte, lack the second half, and are empty.
  expect_refused({form.substr(0, form.size() - 1), form.substr(0, form.size() / 2), std::string()});
}

// Halves that each read fine but do not belong together are refused: a
// private key of another pair, or a public key whose subgroup generator the
// private key's projection does not kill.
TEST_F(BGNTest, InputRefusesHalvesOfDifferentPairs) {
  const BGN other;
  const BGNPublicKey& pub = keys->get_public_key();
  BGNPublicKey loose_curve, loose_twist;
  const Scalar two = value(2);
  const CurveBipoint g_sub = pub.get_bipoint_curve_subgroup_gen();
  // Doubling only the second component breaks the ratio between the two. Doubling both would give
  // another multiple of the subgroup generator, which the projection still sends to infinity.
  const CurveBipoint shifted(g_sub[0], (g_sub * two)[1]);  // (a1 g1, 2 b1 g1)
  loose_curve.set(pub.get_bipoint_curvegen(), pub.get_bipoint_twistgen(), shifted,
                  pub.get_bipoint_twist_subgroup_gen());
  const TwistBipoint h_sub = pub.get_bipoint_twist_subgroup_gen();
  const TwistBipoint shifted_twist(h_sub[0], (h_sub * two)[1]);
  loose_twist.set(pub.get_bipoint_curvegen(), pub.get_bipoint_twistgen(), pub.get_bipoint_curve_subgroup_gen(),
                  shifted_twist);
  const std::string priv = written(keys->get_private_key());
  // The first form pairs valid halves of two key pairs; the others keep the matching private key
  // and spoil one public generator each, so both the curve and the twist check are exercised.
  expect_refused({written(pub) + written(other.get_private_key()), written(loose_curve) + priv,
                  written(loose_twist) + priv});
}

TEST_F(BGNTest, CopiesShareTheKeyPair) {
  const BGN copy = *keys;
  CurveBipoint c;
  TwistBipoint t;
  keys->encrypt(c, t, value(7));
  // Encryption, multiplication and decryption run on different copies, so 7 * 7 = 49 comes out
  // only if they hold the same pair.
  BGN decrypter = copy;
  EXPECT_EQ(decrypter.decrypt(copy.homomorphic_multiplication(c, t)), value(49));
  EXPECT_EQ(decrypter.decrypt(copy.rerandomize(keys->homomorphic_multiplication(c, t))), value(49));
}

}  // namespace
