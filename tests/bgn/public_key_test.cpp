// BGNPublicKey: the placeholder, copies and the stream form. The homomorphic
// identities are tested through BGN (bgn_test.cpp).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kavori/bgn/bgn.hpp"
#include "kavori/bgn/pairing.hpp"
#include "tests/bgn/key_fixture.hpp"
#include "tests/bgn/types_support.hpp"

using namespace kavori;

namespace {

using types_support::value;
using types_support::written;

class PublicKeyTest : public kavori_test::OneKeyPerSuite<> {};

TEST(PublicKeyPlaceholderTest, EncryptsToInfinityAndKeepsQuadripoints) {
  const BGNPublicKey key;
  CurveBipoint c(bn_curvegen, bn_curvegen);
  TwistBipoint t(bn_twistgen, bn_twistgen);
  key.encrypt(c, t, value(5));
  EXPECT_EQ(c, CurveBipoint());
  EXPECT_EQ(t, TwistBipoint());
  const Quadripoint q = pairing(CurveBipoint(bn_curvegen, bn_curvegen), TwistBipoint(bn_twistgen, bn_twistgen));
  EXPECT_EQ(key.rerandomize(q), q);
}

TEST_F(PublicKeyTest, EncryptionIntoBothGroupsSharesThePlaintextNotTheRandomness) {
  const BGNPublicKey& key = keys->get_public_key();
  CurveBipoint c1, c2;
  TwistBipoint t1, t2;
  key.encrypt(c1, t1, value(6));
  key.encrypt(c2, t2, value(6));
  EXPECT_NE(c1, c2);
  EXPECT_NE(t1, t2);
  EXPECT_EQ(keys->decrypt(key.homomorphic_multiplication_no_rerandomize(c1, t1)), value(36));
  EXPECT_EQ(keys->decrypt(c2), value(6));
  EXPECT_EQ(keys->decrypt(t2), value(6));
}

// One encryption into both groups, c = G*m + G'*r and t = H*m + H'*r', must
// draw r and r' apart: e(c - G*m, H') = e(G', H')*r and e(G', t - H*m) =
// e(G', H')*r' agree exactly when r = r' (first shown with one r given to
// both).
TEST_F(PublicKeyTest, EncryptionIntoBothGroupsDrawsTwoRandomisers) {
  const BGNPublicKey& key = keys->get_public_key();
  const CurveBipoint g = key.get_bipoint_curvegen(), gSubgroup = key.get_bipoint_curve_subgroup_gen();
  const TwistBipoint h = key.get_bipoint_twistgen(), hSubgroup = key.get_bipoint_twist_subgroup_gen();
  const Scalar m = value(6), minusM(mpz_class(types_support::n - 6)), r = value(987654321);
  const auto randomness_agrees = [&](const CurveBipoint& c, const TwistBipoint& t) {
    return pairing(c + g * minusM, hSubgroup) == pairing(gSubgroup, t + h * minusM);
  };
  CurveBipoint c;
  key.encrypt(c, m, r);
  EXPECT_TRUE(randomness_agrees(c, h * m + hSubgroup * r));

  TwistBipoint t;
  key.encrypt(c, t, m);
  EXPECT_FALSE(randomness_agrees(c, t));
  EXPECT_EQ(keys->decrypt(c), m);
  EXPECT_EQ(keys->decrypt(t), m);
}

// GT re-randomisation adds pairing(G, H')*r1 + pairing(G', H)*r2 and must
// draw r1 and r2 apart. Under a key set from G = (g, 0), H' = (h, 0),
// G' = (0, g), H = (0, h) the two re-randomisers lie in components 0 and 3
// alone, (e(g, h), 1, 1, 1) and (1, 1, 1, e(g, h)), so the neutral element
// re-randomised shows e(g, h)^r1 and e(g, h)^r2 side by side.
TEST(PublicKeyRerandomisationTest, GtRerandomisationDrawsTwoRandomisers) {
  curvepoint_fp_t infinity;
  curvepoint_fp_setneutral(infinity);
  twistpoint_fp2_t twistInfinity;
  twistpoint_fp2_setneutral(twistInfinity);
  BGNPublicKey key;
  key.set(CurveBipoint(bn_curvegen, infinity), TwistBipoint(twistInfinity, bn_twistgen),
          CurveBipoint(infinity, bn_curvegen), TwistBipoint(bn_twistgen, twistInfinity));
  const Quadripoint q = key.rerandomize(Quadripoint());
  EXPECT_FALSE(fp12e_isone(q[0]));
  EXPECT_FALSE(fp12e_isone(q[3]));
  EXPECT_TRUE(fp12e_isone(q[1]) && fp12e_isone(q[2]));
  EXPECT_FALSE(fp12e_iseq(q[0], q[3]));
}

// With the randomness given, encryption and re-randomisation are the
// bipoint sums G*m + G'*r and c + G'*r of the key's generators (the form a
// proof about r relies on), and the drawing variants differ from them only
// in r.
TEST_F(PublicKeyTest, GivenRandomnessEncryptsAsTheGeneratorSums) {
  const BGNPublicKey& key = keys->get_public_key();
  const CurveBipoint g = key.get_bipoint_curvegen(), subgroup = key.get_bipoint_curve_subgroup_gen();
  const Scalar m = value(3), r = value(123456789);
  CurveBipoint c;
  key.encrypt(c, m, r);
  EXPECT_EQ(c, g * m + subgroup * r);
  EXPECT_EQ(keys->decrypt(c), m);
  EXPECT_EQ(key.rerandomize(c, r), c + subgroup * r);
  EXPECT_EQ(key.rerandomize(c, value(0)), c);
  TwistBipoint t;
  key.encrypt(t, m);
  EXPECT_EQ(key.rerandomize(t, r), t + key.get_bipoint_twist_subgroup_gen() * r);
  EXPECT_EQ(key.rerandomize(t, value(0)), t);
}

TEST_F(PublicKeyTest, CopiesAndStreamRoundTripsAreEqualKeys) {
  const BGNPublicKey& key = keys->get_public_key();
  const std::string form = written(key);
  EXPECT_EQ(form.size(), 2 * 192 + 2 * 384 + 2 * 1536u);

  BGNPublicKey copy = key;
  EXPECT_EQ(written(copy), form);
  std::istringstream in(form);
  BGNPublicKey read;
  ASSERT_TRUE(in >> read);
  EXPECT_EQ(written(read), form);

  // The GT re-randomisers travel with the key: re-randomising the identities
  // yields encryptions of zero under the original private key.
  for (const BGNPublicKey* k : {&copy, &read}) {
    const Quadripoint zero = k->rerandomize(Quadripoint());
    EXPECT_NE(zero, Quadripoint());
    EXPECT_EQ(keys->decrypt(zero), value(0));
    CurveBipoint c;
    k->encrypt(c, value(8));
    EXPECT_EQ(keys->decrypt(k->rerandomize(c)), value(8));
  }

  // A copy is independent: refilling it leaves the source as it was.
  copy.set(key.get_bipoint_curve_subgroup_gen(), key.get_bipoint_twistgen(), key.get_bipoint_curvegen(),
           key.get_bipoint_twist_subgroup_gen());
  EXPECT_NE(written(copy), form);
  EXPECT_EQ(written(key), form);
}

TEST_F(PublicKeyTest, MalformedStreamFailsAndLeavesTheKeyUnchanged) {
  const std::string form = written(keys->get_public_key());
  std::string corrupt = form;
  corrupt[10] = static_cast<char>(corrupt[10] ^ 0x40);  // moves G off the curve
  for (const std::string& broken : {std::string(), form.substr(0, form.size() - 1), corrupt}) {
    BGNPublicKey target;
    std::istringstream in(broken);
    EXPECT_FALSE(in >> target);
    EXPECT_EQ(written(target), written(BGNPublicKey()));
  }
}

// Input checks what set derives: the re-randomisers must be the pairings of
// the generators read, and a subgroup generator must not have both
// components at infinity (encryption would add no randomness). One
// component at infinity is a valid, if weak, key.
TEST_F(PublicKeyTest, InputRefusesKeysWhoseFieldsDisagree) {
  const BGNPublicKey& key = keys->get_public_key();
  const CurveBipoint g = key.get_bipoint_curvegen(), g_sub = key.get_bipoint_curve_subgroup_gen();
  const TwistBipoint h = key.get_bipoint_twistgen(), h_sub = key.get_bipoint_twist_subgroup_gen();
  const std::string form = written(key);
  const std::size_t first_rerandomizer = 2 * 192 + 2 * 384, second_rerandomizer = first_rerandomizer + 1536;
  std::ostringstream gh;
  gh << pairing(g, h);
  std::string replaced = form;  // first re-randomiser pairing(G, H): Enc(2) Enc(3) would not decrypt
  replaced.replace(first_rerandomizer, 1536, gh.str());
  std::string swapped = form;
  swapped.replace(first_rerandomizer, 1536, form.substr(second_rerandomizer, 1536));
  swapped.replace(second_rerandomizer, 1536, form.substr(first_rerandomizer, 1536));
  auto set_form = [](const CurveBipoint& a, const TwistBipoint& b, const CurveBipoint& c, const TwistBipoint& d) {
    BGNPublicKey k;
    k.set(a, b, c, d);
    return written(k);
  };
  // Besides: generators that are neutral or the subgroup generator itself,
  // under which every ciphertext decrypts to 0.
  for (const std::string& refused :
       {replaced, swapped, set_form(g, h, CurveBipoint(), h_sub), set_form(g, h, g_sub, TwistBipoint()),
        set_form(CurveBipoint(), h, g_sub, h_sub), set_form(g, TwistBipoint(), g_sub, h_sub),
        set_form(g_sub, h, g_sub, h_sub), set_form(g, h_sub, g_sub, h_sub)}) {
    BGNPublicKey target;
    std::istringstream in(refused);
    EXPECT_FALSE(in >> target);
    EXPECT_EQ(written(target), written(BGNPublicKey()));
  }
  const CurveBipoint infinity;
  const CurveBipoint half_infinite(infinity[0], g_sub[1]);
  const std::string accepted = set_form(g, h, half_infinite, h_sub);
  std::istringstream in(accepted);
  BGNPublicKey target;
  ASSERT_TRUE(in >> target);
  EXPECT_EQ(written(target), accepted);
}

}  // namespace
