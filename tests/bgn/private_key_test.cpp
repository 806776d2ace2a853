// BGNPrivateKey: projections, the growing decryption tables, the decryption
// limit, set and the stream form, on a key built from known scalars.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kavori/bgn/private_key.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/pairing.hpp"
#include "tests/bgn/key_fixture.hpp"
#include "tests/bgn/types_support.hpp"

using namespace kavori;

namespace {

using types_support::value;
using types_support::written;

Scalar random_scalar() {
  Scalar r;
  r.set_random();
  return r;
}

// (x g, y g) in affine form.
template <class Bipoint>
Bipoint pair_of_multiples(const Bipoint& g, const Scalar& x, const Scalar& y) {
  // Each product multiplies both components of g, and one component is kept from each: the first
  // from g * x, the second from g * y.
  Bipoint b((g * x)[0], (g * y)[1]);
  b.make_affine();
  return b;
}

// Matrices of determinant 1, by default (2 3; 5 8) and (7 2; 3 1); G and H
// random.
struct KnownKey {
  // Entries of the two matrices, (a1 b1; c1 d1) for the curve side and (a2 b2; c2 d2) for the
  // twist side. They are kept here so that tests can recompute projections and call set again with
  // the same values.
  Scalar a1, b1, c1, d1;
  Scalar a2, b2, c2, d2;
  BGNPublicKey pub;
  BGNPrivateKey priv;

  // s lists a1, b1, c1, d1, a2, b2, c2, d2. The values are not checked here, which lets a test
  // build a key that breaks a rule and then try to read it back.
  explicit KnownKey(const std::array<long, 8>& s = {2, 3, 5, 8, 7, 2, 3, 1})
      : a1(value(s[0])),
        b1(value(s[1])),
        c1(value(s[2])),
        d1(value(s[3])),
        a2(value(s[4])),
        b2(value(s[5])),
        c2(value(s[6])),
        d2(value(s[7])) {
    const CurveBipoint g1(bn_curvegen, bn_curvegen);
    const TwistBipoint g2(bn_twistgen, bn_twistgen);
    // The last two arguments, (a1 g, b1 g) on each side with that side's matrix, are the subgroup
    // generators. The projections send them to infinity because -b1 a1 + a1 b1 = 0.
    pub.set(pair_of_multiples(g1, random_scalar(), random_scalar()),
            pair_of_multiples(g2, random_scalar(), random_scalar()), pair_of_multiples(g1, a1, b1),
            pair_of_multiples(g2, a2, b2));
    // Must come after pub.set, since the private key is set from the public key's contents.
    priv.set(pub, a1, b1, c1, d1, a2, b2, c2, d2);
  }
};

// The tests share one key, and those that decrypt do so on a copy of keys->priv. Decrypting grows
// the tables, so using the shared key directly would break the tests that expect a fresh copy to
// start with only 0 tabulated.
class PrivateKeyTest : public kavori_test::OneKeyPerSuite<KnownKey> {
 protected:
  static CurveBipoint curve(long m) {
    CurveBipoint c;
    keys->pub.encrypt(c, value(m));
    return c;
  }
  static TwistBipoint twist(long m) {
    TwistBipoint t;
    keys->pub.encrypt(t, value(m));
    return t;
  }
  // Multiplies a fresh encryption of m by one of 1, so the GT ciphertext holds m * 1 = m.
  static Quadripoint gt(long m) { return keys->pub.homomorphic_multiplication(curve(m), twist(1)); }
};

// A table checked up to m holds the entries 0 to m, hence the size m + 1. A key that has just been
// set has checked 0 and holds one entry.
void expect_table(const BGNPrivateKey& k, CiphertextKind kind, long max_checked) {
  EXPECT_EQ(k.get_max_checked(kind), value(max_checked)) << ciphertext_kind_name(kind);
  EXPECT_EQ(k.get_table_size(kind), static_cast<std::size_t>(max_checked + 1)) << ciphertext_kind_name(kind);
}

// Component k of q raised successively to four scalars.
fp12e_struct raised(const Quadripoint& q, std::size_t k, const Scalar& s1, const Scalar& s2, const Scalar& s3,
                    const Scalar& s4) {
  // The powers are taken one after another, so the result is the component raised to s1 * s2 * s3
  // * s4. Each step writes to a separate element and copies it back, so source and target of mult
  // never overlap.
  fp12e_t power;
  fp12e_set(power, q[k]);
  for (const Scalar* s : {&s1, &s2, &s3, &s4}) {
    fp12e_t next;
    s->mult(next, power);
    fp12e_set(power, next);
  }
  return *power;
}

// Recomputes the projections from the known scalars with one kit operation at a time, so that
// whatever shortcuts pi_1 and pi_T take are compared with the plain formula.
TEST_F(PrivateKeyTest, ProjectionsMatchTheStepByStepDefinitions) {
  const KnownKey& k = *keys;
  const CurveBipoint c = curve(3);
  const TwistBipoint t = twist(5);

  // pi_1: component x (-(b1 C0)) + x (a1 C1) for x = c1, d1.
  const CurveBipoint projected_c = k.priv.pi_1(c);
  // Both output components use the same difference a1 C1 - b1 C0 and differ only in the factor x.
  for (std::size_t i = 0; i < 2; ++i) {
    const Scalar& x = i == 0 ? k.c1 : k.d1;
    curvepoint_fp_t b_c0, a_c1, t_part, u_part, expected;
    k.b1.mult(b_c0, c[0]);
    x.mult(t_part, b_c0);
    curvepoint_fp_neg(t_part, t_part);
    k.a1.mult(a_c1, c[1]);
    x.mult(u_part, a_c1);
    curvepoint_fp_add_vartime(expected, t_part, u_part);
    EXPECT_TRUE(CurveBipoint::equal(projected_c[i], expected)) << i;
  }

  // pi_T: component j = A B^-1 C^-1 D for (x, y) = (c1, c2), (c1, d2),
  // (d1, c2), (d1, d2).
  const Quadripoint q = pairing(c, t);
  const Quadripoint projected = k.priv.pi_T(q);
  // Entry j = 2i + k pairs component i of the curve projection with component k of the twist
  // projection, the same order in which pairing() lays out its result.
  const Scalar xs[4] = {k.c1, k.c1, k.d1, k.d1};
  const Scalar ys[4] = {k.c2, k.d2, k.c2, k.d2};
  for (std::size_t j = 0; j < 4; ++j) {
    // Expands the pairing of x (a1 C1 - b1 C0) with y (a2 D1 - b2 D0). The terms C0 D0 and C1 D1
    // have a positive sign, while C0 D1 and C1 D0 have a negative one, which is why b and cc are
    // inverted before the product is formed.
    fp12e_struct a = raised(q, 0, k.b1, xs[j], k.b2, ys[j]);
    fp12e_struct b = raised(q, 1, k.b1, xs[j], k.a2, ys[j]);
    fp12e_struct cc = raised(q, 2, k.a1, xs[j], k.b2, ys[j]);
    fp12e_struct d = raised(q, 3, k.a1, xs[j], k.a2, ys[j]);
    fp12e_invert(&b, &b);
    fp12e_invert(&cc, &cc);
    fp12e_t expected, right;
    fp12e_mul(expected, &a, &b);
    fp12e_mul(right, &cc, &d);
    fp12e_mul(expected, expected, right);
    EXPECT_TRUE(fp12e_iseq(projected[j], expected)) << j;
  }
  // pi_T commutes with the pairing, which ties pi_2 to the two above.
  EXPECT_EQ(projected, pairing(projected_c, k.priv.pi_2(t)));
}

// For the default key the curve subgroup generator is (2 g, 3 g), and pi_1 forms -3 * 2 + 2 * 3 =
// 0 whatever the outer factor c1 or d1 is. Multiplying by s changes nothing about that. A pairing
// with such a generator on either side is sent to the identity by pi_T for the same reason.
TEST_F(PrivateKeyTest, ProjectionsKillTheSubgroupGeneratorsAndTheGTRerandomisers) {
  const KnownKey& k = *keys;
  const Scalar s = random_scalar();
  EXPECT_EQ(k.priv.pi_1(k.pub.get_bipoint_curve_subgroup_gen() * s), CurveBipoint());
  EXPECT_EQ(k.priv.pi_2(k.pub.get_bipoint_twist_subgroup_gen() * s), TwistBipoint());
  const Quadripoint rerandomizer_1 =
      pairing(k.pub.get_bipoint_curvegen(), k.pub.get_bipoint_twist_subgroup_gen());
  const Quadripoint rerandomizer_2 =
      pairing(k.pub.get_bipoint_curve_subgroup_gen(), k.pub.get_bipoint_twistgen());
  // An identity would be projected to the identity anyway, so these checks keep the two that
  // follow from passing for a trivial reason.
  EXPECT_NE(rerandomizer_1, Quadripoint());
  EXPECT_NE(rerandomizer_2, Quadripoint());
  EXPECT_EQ(k.priv.pi_T(rerandomizer_1), Quadripoint());
  EXPECT_EQ(k.priv.pi_T(rerandomizer_2), Quadripoint());
  // GT re-randomisation of the identities is a fresh encryption of zero.
  const Quadripoint zero = k.pub.rerandomize(Quadripoint());
  EXPECT_NE(zero, Quadripoint());
  EXPECT_EQ(k.priv.pi_T(zero), Quadripoint());
}

// Follows one key through a series of decryptions. A plaintext past the table extends it exactly
// to that value, a smaller one is looked up without changing it, and the tables of the other kinds
// stay as they are.
TEST_F(PrivateKeyTest, TablesGrowOnDemandAndIndependently) {
  BGNPrivateKey k = keys->priv;
  for (CiphertextKind kind : {CiphertextKind::curve, CiphertextKind::twist, CiphertextKind::gt}) expect_table(k, kind, 0);
  // 0 is tabulated from the start, so finding it adds nothing.
  EXPECT_EQ(k.decrypt(curve(0)), value(0));
  expect_table(k, CiphertextKind::curve, 0);

  EXPECT_EQ(k.decrypt(curve(5)), value(5));
  expect_table(k, CiphertextKind::curve, 5);
  expect_table(k, CiphertextKind::twist, 0);
  expect_table(k, CiphertextKind::gt, 0);
  // 3 lies within the table that 5 has grown, so the size stays at 6.
  EXPECT_EQ(k.decrypt(curve(3)), value(3));
  expect_table(k, CiphertextKind::curve, 5);
  EXPECT_EQ(k.decrypt(curve(7)), value(7));
  expect_table(k, CiphertextKind::curve, 7);

  EXPECT_EQ(k.decrypt(twist(4)), value(4));
  EXPECT_EQ(k.decrypt(gt(2)), value(2));
  expect_table(k, CiphertextKind::curve, 7);
  expect_table(k, CiphertextKind::twist, 4);
  expect_table(k, CiphertextKind::gt, 2);

  // A copy looks up what its source tabulated and then grows on its own.
  BGNPrivateKey copy = k;
  // 6 is below the 7 reached by the source, so the copy finds it without growing.
  EXPECT_EQ(copy.decrypt(curve(6)), value(6));
  expect_table(copy, CiphertextKind::curve, 7);
  EXPECT_EQ(copy.decrypt(gt(4)), value(4));
  expect_table(copy, CiphertextKind::gt, 4);
  // The copy has grown to 4 while the source still ends at 2, so the two do not share a table that
  // either can extend.
  expect_table(k, CiphertextKind::gt, 2);
}

// The GT table is keyed by one component of pi_T whose exponent x y is not
// 0 mod n. With both matrices the identity, the products c1 c2, c1 d2 and
// d1 c2 vanish and only the last component tells plaintexts apart.
TEST(PrivateKeyVanishingComponentsTest, GTDecryptionUsesAComponentThatSeparatesPlaintexts) {
  KnownKey k({1, 0, 0, 1, 1, 0, 0, 1});
  // The plaintext products are 0, 6, 5 and 3. Only 6 has to extend the table; 0 is there from the
  // start, and 5 and 3 fall inside the grown table, which explains the final maximum of 6.
  for (const auto& [m1, m2] : {std::pair{0L, 4L}, std::pair{2L, 3L}, std::pair{1L, 5L}, std::pair{3L, 1L}}) {
    CurveBipoint c;
    TwistBipoint t;
    k.pub.encrypt(c, value(m1));
    k.pub.encrypt(t, value(m2));
    const Quadripoint q = k.pub.homomorphic_multiplication(c, t);
    EXPECT_EQ(k.priv.decrypt(q), value(m1 * m2)) << m1 << " * " << m2;
  }
  EXPECT_EQ(k.priv.get_max_checked(CiphertextKind::gt), value(6));
}

// Runs the same sequence for each ciphertext kind: a search that fails at the limit, the same
// failure again, successful decryptions at and below the limit, and one after the limit is raised.
TEST_F(PrivateKeyTest, SearchStopsAtTheLimitAndTheKeyKeepsWorking) {
  // -1 wraps to p - 1, a plaintext that no limit set in this test reaches.
  const Scalar minus_one = value(-1);
  EXPECT_EQ(minus_one.value(), Scalar::mpz_bn_p() - 1);
  CurveBipoint c;
  TwistBipoint t;
  keys->pub.encrypt(c, t, minus_one);
  // Multiplying by an encryption of 1 carries the same out-of-reach plaintext into GT.
  const Quadripoint q = keys->pub.homomorphic_multiplication(c, twist(1));
  // Wraps the calls for one ciphertext kind, since decrypt takes a different type for each.
  // decrypt_minus_one uses the ciphertexts made above, and decrypt_fresh encrypts m anew on each
  // call.
  struct Case {
    CiphertextKind kind;
    std::function<Scalar(BGNPrivateKey&)> decrypt_minus_one;
    std::function<Scalar(BGNPrivateKey&, long)> decrypt_fresh;
  };
  const Case cases[] = {
      {CiphertextKind::curve, [&](BGNPrivateKey& k) { return k.decrypt(c); },
       [](BGNPrivateKey& k, long m) { return k.decrypt(curve(m)); }},
      {CiphertextKind::twist, [&](BGNPrivateKey& k) { return k.decrypt(t); },
       [](BGNPrivateKey& k, long m) { return k.decrypt(twist(m)); }},
      {CiphertextKind::gt, [&](BGNPrivateKey& k) { return k.decrypt(q); },
       [](BGNPrivateKey& k, long m) { return k.decrypt(gt(m)); }},
  };
  for (const Case& test : cases) {
    BGNPrivateKey k = keys->priv;
    k.set_decryption_limit(12);
    // Caught by hand because the exception's kind, limit and message are inspected; ADD_FAILURE is
    // reached only if nothing was thrown.
    try {
      test.decrypt_minus_one(k);
      ADD_FAILURE() << "no exception for " << ciphertext_kind_name(test.kind);
    } catch (const DecryptionLimitError& e) {
      EXPECT_EQ(e.kind(), test.kind);
      EXPECT_EQ(e.limit(), 12u);
      const std::string message = e.what();
      EXPECT_NE(message.find(ciphertext_kind_name(test.kind)), std::string::npos) << message;
      EXPECT_NE(message.find("12"), std::string::npos) << message;
    }
    // The failed search still tabulated what it walked through, so the table ends at the limit
    // with 13 entries.
    expect_table(k, test.kind, 12);
    // The repeated failure must also be catchable as std::range_error, and it must not extend the
    // table past 12.
    EXPECT_THROW(test.decrypt_minus_one(k), std::range_error);
    expect_table(k, test.kind, 12);
    EXPECT_EQ(test.decrypt_fresh(k, 12), value(12));
    EXPECT_EQ(test.decrypt_fresh(k, 7), value(7));
    // Raising the limit lets the same table go on from 12 to 14, with no need to set the key
    // again.
    k.set_decryption_limit(14);
    EXPECT_EQ(test.decrypt_fresh(k, 14), value(14));
    expect_table(k, test.kind, 14);
  }
}

// Past the linear window the search is baby-step giant-step: plaintexts up
// to the limit decrypt and leave the tables as they were, one past the limit
// throws, and a larger limit takes a larger baby-step table.
TEST_F(PrivateKeyTest, BeyondTheWindowPlaintextsDecryptUpToTheLimitWithoutTabulating) {
  const std::function<Scalar(BGNPrivateKey&, long)> decrypt[] = {
      [](BGNPrivateKey& k, long m) { return k.decrypt(curve(m)); },
      [](BGNPrivateKey& k, long m) { return k.decrypt(twist(m)); },
      [](BGNPrivateKey& k, long m) { return k.decrypt(gt(m)); },
  };
  const CiphertextKind kinds[] = {CiphertextKind::curve, CiphertextKind::twist, CiphertextKind::gt};
  for (std::size_t i = 0; i < 3; ++i) {
    BGNPrivateKey k = keys->priv;
    // With a window of 16 the linear table may not grow past 16, however far the limit lies beyond
    // it.
    k.set_linear_window(16);
    k.set_decryption_limit(5000);
    // A plaintext inside the window still extends the table only as far as itself.
    EXPECT_EQ(decrypt[i](k, 3), value(3));
    expect_table(k, kinds[i], 3);
    // 17 is the first value past the window. 71 is the smallest number whose square covers the
    // limit, 71 * 71 = 5041, and 88 is 17 + 71. 4999 and 5000 lie at the end of the range, and
    // 1234 follows them to show that a later, smaller value is still found.
    for (long m : {17L, 71L, 88L, 4999L, 5000L, 1234L}) {
      EXPECT_EQ(decrypt[i](k, m), value(m)) << ciphertext_kind_name(kinds[i]);
      expect_table(k, kinds[i], 16);
    }
    EXPECT_THROW(decrypt[i](k, 5001), DecryptionLimitError);
    EXPECT_THROW(decrypt[i](k, -1), DecryptionLimitError);
    // The failed searches before this must leave the linear table usable for values inside the
    // window.
    EXPECT_EQ(decrypt[i](k, 12), value(12));
    k.set_decryption_limit(40000);
    EXPECT_EQ(decrypt[i](k, 39999), value(39999));
    expect_table(k, kinds[i], 16);
  }
  BGNPrivateKey k = keys->priv;
  // A refused limit must leave the old one in place, which for this fresh copy is the default.
  EXPECT_THROW(k.set_decryption_limit(BGNPrivateKey::max_decryption_limit + 1), std::invalid_argument);
  EXPECT_EQ(k.get_decryption_limit(), BGNPrivateKey::default_decryption_limit);
}

TEST_F(PrivateKeyTest, SetEmptiesTheTables) {
  const KnownKey& k = *keys;
  BGNPrivateKey reused = k.priv;
  EXPECT_EQ(reused.decrypt(curve(3)), value(3));
  EXPECT_EQ(reused.decrypt(twist(2)), value(2));
  // Sets the very same scalars again. The old entries would still be right for this key, yet set
  // must drop them back to the single entry for 0.
  reused.set(k.pub, k.a1, k.b1, k.c1, k.d1, k.a2, k.b2, k.c2, k.d2);
  for (CiphertextKind kind : {CiphertextKind::curve, CiphertextKind::twist, CiphertextKind::gt})
    expect_table(reused, kind, 0);
  EXPECT_EQ(reused.decrypt(curve(2)), value(2));
}

TEST_F(PrivateKeyTest, StreamRoundTripResetsTablesAndKeepsTheSettings) {
  BGNPrivateKey source = keys->priv;
  EXPECT_EQ(source.decrypt(curve(4)), value(4));
  std::stringstream stream;
  stream << std::hex << std::showbase << source;  // the form ignores the stream's flags
  // These are a1, b1 and c1 in plain decimal; with the stream's own flags they would have come out
  // with a 0x prefix.
  EXPECT_EQ(stream.str().substr(0, 6), "2 3 5 ");
  EXPECT_TRUE(stream.flags() & std::ios::hex);

  BGNPrivateKey target = keys->priv;
  // Gives the target a limit, a window and a grown twist table before the read. The first two must
  // survive it because they are not part of the stream form, while the table must be emptied.
  target.set_decryption_limit(9);
  target.set_linear_window(5);
  EXPECT_EQ(target.decrypt(twist(3)), value(3));
  ASSERT_TRUE(stream >> target);
  // Reading must consume the whole form, including the last byte of the binary part.
  EXPECT_EQ(stream.peek(), std::char_traits<char>::eof());
  EXPECT_EQ(target.get_decryption_limit(), 9u);
  EXPECT_EQ(target.get_linear_window(), 5u);
  for (CiphertextKind kind : {CiphertextKind::curve, CiphertextKind::twist, CiphertextKind::gt})
    expect_table(target, kind, 0);
  std::ostringstream again;
  again << target;
  std::ostringstream original;
  original << source;
  EXPECT_EQ(again.str(), original.str());
  EXPECT_EQ(target.decrypt(gt(3)), value(3));
}

TEST_F(PrivateKeyTest, MalformedStreamFailsAndLeavesTheKeyUnchanged) {
  std::ostringstream out;
  out << keys->priv;
  // This local string hides the helper function of the same name, so the test writes the key
  // through a stream below.
  const std::string written = out.str();
  // The scalars read "2 3 5 8 7 2 3 1 ", where the first "1 " is d2 at index 14. Adding 2 gives
  // 16, the start of the generators' bytes. This holds only while no earlier scalar ends in 1.
  const std::size_t binary = written.find("1 ") + 2;  // after d2
  std::string bad_delimiter = written;
  bad_delimiter[1] = ',';
  std::string negative = "-" + written;
  std::string missing_delimiter = written;
  missing_delimiter.erase(binary - 1, 1);
  // In order: no input at all, scalars without generators, one byte short, a comma after a1, a
  // minus sign before a1, and no space between d2 and the generators.
  for (const std::string& broken :
       {std::string(), written.substr(0, binary), written.substr(0, written.size() - 1), bad_delimiter, negative,
        missing_delimiter}) {
    BGNPrivateKey target = keys->priv;
    // Grows the table to 2 first, so that a failed read which emptied it would be noticed.
    EXPECT_EQ(target.decrypt(curve(2)), value(2));
    std::istringstream in(broken);
    EXPECT_FALSE(in >> target);
    expect_table(target, CiphertextKind::curve, 2);
    std::ostringstream after;
    after << target;
    EXPECT_EQ(after.str(), written);
  }
}

// The byte form split into its decimal scalars and its three generators.
struct PrivateForm {
  // The generators have a fixed length; gtgen takes 1536 bytes, four GT components of 384 each.
  static constexpr std::size_t curvegen_bytes = 192, twistgen_bytes = 384, gtgen_bytes = 1536;
  std::string scalars, curvegen, twistgen, gtgen;

  explicit PrivateForm(const BGNPrivateKey& k) {
    const std::string form = written(k);
    // The split is measured from the end, because the decimal scalars vary in length and the
    // generators do not.
    std::size_t at = form.size() - curvegen_bytes - twistgen_bytes - gtgen_bytes;
    scalars = form.substr(0, at);
    curvegen = form.substr(at, curvegen_bytes);
    // at moves on to the start of twistgen inside the call, and the next line counts from there.
    twistgen = form.substr(at += curvegen_bytes, twistgen_bytes);
    gtgen = form.substr(at + twistgen_bytes);
  }
  // Joins the parts again, so a test can replace one part and leave the rest valid.
  std::string str() const { return scalars + curvegen + twistgen + gtgen; }
};

// Input refuses every key that key generation cannot make, each rule broken
// alone: a degenerate key would decrypt everything to 0.
TEST_F(PrivateKeyTest, InputRefusesKeysThatBreakTheRulesOfGeneratedKeys) {
  const PrivateForm good(keys->priv);
  std::vector<std::string> refused;
  PrivateForm zeros = good;  // "0 0 0 0 0 0 0 0 " and any generators
  zeros.scalars = "0 0 0 0 0 0 0 0 ";
  refused.push_back(zeros.str());
  // The first two keys still have determinant 0 * 0 - 1 * (-1) = 1 in the changed matrix, so the
  // zero a1 or a2 is what is wrong with them. The last two have nonzero a1 and a2 but determinants
  // 2 * 9 - 3 * 5 = 3 and 7 * 2 - 2 * 3 = 8.
  for (const std::array<long, 8>& scalars : {std::array<long, 8>{0, 1, -1, 0, 7, 2, 3, 1},   // a1 = 0
                                             std::array<long, 8>{2, 3, 5, 8, 0, 1, -1, 0},   // a2 = 0
                                             std::array<long, 8>{2, 3, 5, 9, 7, 2, 3, 1},    // det 3
                                             std::array<long, 8>{2, 3, 5, 8, 7, 2, 3, 2}}) { // det 8
    refused.push_back(PrivateForm(KnownKey(scalars).priv).str());
  }
  PrivateForm outside_image = good;  // d1 curvegen[0] != c1 curvegen[1]
  // pi_1 yields pairs (c1 w, d1 w). The pair (g, g) is not of that form, because with c1 = 5 and
  // d1 = 8 it would need 8 g = 5 g.
  outside_image.curvegen = written(CurveBipoint(bn_curvegen, bn_curvegen));
  // gtgen is recomputed from the replaced curvegen, so that it still equals the pairing of the two
  // generators and does not cause the refusal itself.
  outside_image.gtgen = written(pairing(CurveBipoint(bn_curvegen, bn_curvegen), keys->priv.pi_2(keys->pub.get_bipoint_twistgen())));
  refused.push_back(outside_image.str());
  PrivateForm curve_infinite = good;  // gtgen is then the pairing of it
  curve_infinite.curvegen = written(CurveBipoint());
  curve_infinite.gtgen = written(Quadripoint());
  refused.push_back(curve_infinite.str());
  PrivateForm twist_infinite = good;
  twist_infinite.twistgen = written(TwistBipoint());
  twist_infinite.gtgen = written(Quadripoint());
  refused.push_back(twist_infinite.str());
  // A scalar in another form of the same residue mod p: not canonical below
  // n, and no exponent of the key's groups.
  const std::string a1 = good.scalars.substr(0, good.scalars.find(' '));
  for (const mpz_class& other : {mpz_class(mpz_class(a1) + Scalar::mpz_bn_p()), mpz_class(mpz_class(a1) + Scalar(bn_n).value())}) {
    PrivateForm unreduced = good;
    // Only the digits of a1 are exchanged; the rest, from the space after it onwards, is kept.
    unreduced.scalars = other.get_str() + good.scalars.substr(a1.size());
    refused.push_back(unreduced.str());
  }
  PrivateForm wrong_gtgen = good;
  // Twice the right value in additive notation: still a proper element of GT, but not the pairing
  // of the two generators.
  wrong_gtgen.gtgen = written(pairing(keys->priv.pi_1(keys->pub.get_bipoint_curvegen()),
                                    keys->priv.pi_2(keys->pub.get_bipoint_twistgen())) * value(2));
  refused.push_back(wrong_gtgen.str());

  for (std::size_t i = 0; i < refused.size(); ++i) {
    BGNPrivateKey target = keys->priv;
    EXPECT_EQ(target.decrypt(curve(2)), value(2));
    std::istringstream in(refused[i]);
    EXPECT_FALSE(in >> target) << i;
    expect_table(target, CiphertextKind::curve, 2);
    EXPECT_EQ(written(target), good.str()) << i;
  }
  // The unmodified form must be accepted, even by a default-made key. This shows that the refusals
  // above come from the changes and not from splitting and joining the form.
  std::istringstream in(good.str());
  BGNPrivateKey target;
  ASSERT_TRUE(in >> target);
  EXPECT_EQ(written(target), good.str());
}

// A stream exception leaves the caller's format flags as they were, on input
// (garbage) and on output (a buffer that takes nothing).
TEST_F(PrivateKeyTest, StreamExceptionsLeaveTheCallersFlags) {
  const std::ios_base::fmtflags flags = std::ios::hex | std::ios::showbase | std::ios::uppercase;
  // The three inputs fail at different points: at the first scalar, at the second after 12 was
  // read, and at the missing generators after all eight scalars.
  for (const std::string& garbage : {std::string("garbage"), std::string("12 x"), PrivateForm(keys->priv).scalars}) {
    std::istringstream in(garbage);
    in.flags(flags);
    // With failbit in the exception mask the failed extraction throws, so the flags have to be
    // restored on the exception's way out as well as on a normal return.
    in.exceptions(std::ios::failbit);
    BGNPrivateKey target = keys->priv;
    EXPECT_THROW(in >> target, std::ios_base::failure);
    EXPECT_EQ(in.flags(), flags);
    EXPECT_EQ(written(target), written(keys->priv));
  }
  // The default std::streambuf has no buffer and its overflow reports failure, so the first
  // character written already fails.
  struct Full : std::streambuf {
  } full;
  std::ostream out(&full);
  out.flags(flags);
  out.exceptions(std::ios::badbit);
  EXPECT_THROW(out << keys->priv, std::ios_base::failure);
  EXPECT_EQ(out.flags(), flags);
}

// Unlike a key that was set, a default-made one has no entry even for 0, so its table size is 0
// and not 1. Projecting the identity must still work and give the identity.
TEST(PrivateKeyPlaceholderTest, DefaultKeyIsAnEmptyPlaceholder) {
  BGNPrivateKey k;
  EXPECT_EQ(k.get_decryption_limit(), BGNPrivateKey::default_decryption_limit);
  EXPECT_EQ(k.get_table_size(CiphertextKind::curve), 0u);
  EXPECT_EQ(k.pi_T(Quadripoint()), Quadripoint());
}

}  // namespace
