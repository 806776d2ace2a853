// The Fiat-Shamir transcript: its framing against an independent SHA-512,
// and that every field, and every boundary between fields, moves the
// challenge.
#include "kavori/proof/transcript.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/kit/fp_reference.hpp"
#include "tests/proof/sha512_reference.hpp"

namespace {

// The modulus that challenges are reduced by, written in hexadecimal.
const mpz_class n("8fb501e34aa387f9aa6fecb86184dc212e8d8e12f82b39241a2ef45b57ac7261", 16);

// Turns the scalar's four machine words into a big integer, so that it can be compared with
// results computed outside the library.
mpz_class value(const ScalarModN& s) { return fp_reference::from_words(s.to_scalar_t(), 4); }

using sha512_reference::be;

// Label length in 4 bytes, label, value length in 8 bytes, value. For example, frame("name",
// "abc") is 4 + 4 + 8 + 3 = 19 bytes.
std::string frame(const std::string& label, const std::string& value) {
  return be(label.size(), 4) + label + be(value.size(), 8) + value;
}

TEST(Transcript, FramingIsTheDocumentedOne) {
  Transcript t("test");
  t.append_u64("epoch", 3).append_bytes("name", std::string_view("abc"));
  const ScalarModN c = t.challenge("c");
  // The kind given to the constructor becomes a first field of its own, and asking for a challenge
  // adds the challenge's label as a last field before hashing. The number 3 is framed as an 8-byte
  // value.
  const std::string input = frame("domain", "kavori/v1/test") + frame("epoch", be(3, 8)) + frame("name", "abc") +
                            frame("challenge-label", "c");
  // The whole hash is read as one integer and then reduced mod n.
  EXPECT_EQ(value(c), sha512_reference::sha512_integer(input) % n);
}

// One transcript with a field of every kind; `change` names the field to
// alter (or none).
Transcript filled(const std::string& change) {
  // Returns the altered value only for the field named in change, so at most one field differs
  // from the base transcript. An empty name matches no field and gives the base.
  const auto pick = [&](const std::string& name, auto normal, auto other) { return change == name ? other : normal; };
  const GroupElement g1 = GroupElement::generator(Group::g1);
  const GroupElement g2 = GroupElement::generator(Group::g2);
  const GroupElement gt = GroupElement::generator(Group::gt);
  const ScalarModN two(2);
  CurveBipoint cb(&g1.g1(), &(g1 * two).g1());
  // The same two points in the other order, so a transcript that ignored the order of the halves
  // would be noticed.
  CurveBipoint cb_other(&(g1 * two).g1(), &g1.g1());
  TwistBipoint tb(&g2.g2(), &g2.g2());
  TwistBipoint tb_other(&g2.g2(), &(g2 * two).g2());
  Quadripoint q(&gt.gt(), &gt.gt(), &gt.gt(), &gt.gt());
  // Differs in the last of four components only, which shows that the encoding reaches the end.
  Quadripoint q_other(&gt.gt(), &gt.gt(), &gt.gt(), &(gt * two).gt());
  Transcript t(pick("kind", std::string("k"), std::string("k2")));
  t.append_u64("epoch", pick("u64", 1, 2));
  t.append_bytes("digest", pick("bytes", std::string_view("abc"), std::string_view("abd")));
  t.append("g1", pick("g1", g1, g1 * two));
  // A point and its negative share their x coordinate, so this also checks that the sign of y is
  // hashed.
  t.append("g2", pick("g2", g2, -g2));
  t.append("gt", pick("gt", gt, gt * two));
  t.append("scalar", pick("scalar", two, ScalarModN(3)));
  t.append("curvepoint", pick("curvepoint", Curvepoint(&g1.g1()), Curvepoint()));
  t.append("curve-bipoint", pick("curve-bipoint", cb, cb_other));
  t.append("twist-bipoint", pick("twist-bipoint", tb, tb_other));
  t.append("quadripoint", pick("quadripoint", q, q_other));
  const std::vector<GroupElement> list = {g1, g2, gt};
  const std::vector<GroupElement> list_other = {g1, g2 * two, gt};
  t.append("list", pick("list", list, list_other));
  // The value is 0 either way and just the case of one letter in the label changes, so labels must
  // be hashed as well as values.
  t.append_u64(pick("label", std::string("last"), std::string("Last")), 0);
  return t;
}

TEST(Transcript, EveryFieldMovesTheChallenge) {
  const ScalarModN base = filled("").challenge("c");
  // Two transcripts filled alike must agree. If anything random went in, the inequalities below
  // would hold without proving anything.
  EXPECT_EQ(filled("").challenge("c"), base);
  // These names must match the ones filled() looks for: a name it does not know yields the base
  // transcript and fails the check.
  for (const char* field : {"kind", "u64", "bytes", "g1", "g2", "gt", "scalar", "curvepoint", "curve-bipoint",
                            "twist-bipoint", "quadripoint", "list", "label"})
    EXPECT_NE(filled(field).challenge("c"), base) << field;
  EXPECT_NE(filled("").challenge("d"), base);
}

TEST(Transcript, FieldBoundariesCannotShift) {
  const auto challenge = [](const std::function<void(Transcript&)>& fill) {
    Transcript t("shift");
    fill(t);
    return t.challenge("c");
  };
  // The first six spell "abc" once labels and values are run together, so only the length prefixes
  // tell them apart. The last one puts the framing of a second field inside the first value: its
  // bytes equal those of the two fields "a" = "b" and "l" = "c" except for the value's length,
  // which is 1 + 4 + 1 + 8 + 1 = 15 instead of 1.
  const std::vector<ScalarModN> distinct = {
      challenge([](Transcript& t) { t.append_bytes("a", std::string_view("bc")); }),
      challenge([](Transcript& t) { t.append_bytes("ab", std::string_view("c")); }),
      challenge([](Transcript& t) { t.append_bytes("abc", std::string_view("")); }),
      challenge([](Transcript& t) { t.append_bytes("a", std::string_view("b")).append_bytes("", std::string_view("c")); }),
      challenge([](Transcript& t) { t.append_bytes("a", std::string_view("")).append_bytes("bc", std::string_view("")); }),
      challenge([](Transcript& t) { t.append_bytes("", std::string_view("abc")); }),
      // A value that swallows the next field's label and value.
      challenge([](Transcript& t) { t.append_bytes("a", std::string_view("b")).append_bytes("l", std::string_view("c")); }),
      challenge([](Transcript& t) { t.append_bytes("a", std::string("b").append(be(1, 4)).append("lc")); }),
      challenge([](Transcript& t) { t.append_bytes("a", std::string("b").append(be(1, 4)).append("l").append(be(1, 8)).append("c")); }),
  };
  // Compares each pair once, 36 pairs for the nine challenges.
  for (std::size_t i = 0; i < distinct.size(); ++i)
    for (std::size_t j = i + 1; j < distinct.size(); ++j) EXPECT_NE(distinct[i], distinct[j]) << i << " " << j;
  // Kinds are framed too: "ab" + field "c" is not "a" + field "bc".
  EXPECT_NE(Transcript("ab").append_bytes("c", std::string_view("")).challenge("x"),
            Transcript("a").append_bytes("bc", std::string_view("")).challenge("x"));
}

TEST(Transcript, ChallengesRatchetAndCopiesAreIndependent) {
  Transcript t("ratchet");
  const Transcript::Digest before = t.digest();
  // Reading the digest leaves the state as it was, so it can be asked for twice.
  EXPECT_EQ(t.digest(), before);
  // Copied before the first challenge. The original then moves on by two challenges, and the copy
  // must still give the first one.
  Transcript copy = t;
  const ScalarModN first = t.challenge("c");
  // Drawing a challenge changes the state, so the same label asked again gives another value.
  EXPECT_NE(t.challenge("c"), first);
  EXPECT_EQ(copy.challenge("c"), first);
  EXPECT_NE(t.digest(), before);
}

TEST(Transcript, WeightsAre128BitAndBound) {
  Transcript t("weights");
  t.append_u64("x", 1);
  const auto w = t.weights("batch", 9);
  ASSERT_EQ(w.size(), 9u);
  // Guards against weights that are shorter than intended. A uniform 128-bit weight stays below
  // 2^120 once in 256 times, so all nine would do so with probability 2^-72.
  bool high = false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    EXPECT_LT(value(w[i]), mpz_class(1) << 128);
    high = high || value(w[i]) >= mpz_class(1) << 120;
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(w[i], w[j]);
  }
  EXPECT_TRUE(high);
  // Unlike challenge(), weights() leaves the transcript unchanged, so a repeated call gives the
  // same list.
  EXPECT_EQ(t.weights("batch", 9), w);
  // A weight depends on its position and not on how many are asked for, so a shorter list is a
  // prefix of a longer one.
  EXPECT_EQ(t.weights("batch", 3), std::vector<ScalarModN>(w.begin(), w.begin() + 3));
  EXPECT_NE(t.weights("other", 1)[0], w[0]);
  // Appends to a copy, which keeps t itself unchanged, and shows that the weights depend on all
  // fields hashed before them.
  EXPECT_NE(Transcript(t).append_u64("y", 0).weights("batch", 1)[0], w[0]);
}

}  // namespace
