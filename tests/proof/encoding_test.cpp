// Canonical encodings: round trips, the forms pinned, and a table of
// malformed inputs that the reader must refuse.
#include "kavori/proof/encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kit/fp_reference.hpp"
#include "tests/proof/malformed_elements.hpp"

namespace {

using fp_reference::p;
using fp_reference::random_below;
using fp_reference::to_fpe;
using malformed_elements::be32;
using malformed_elements::cyclotomic_outside_gt;
using malformed_elements::twist_point_outside_g2;
using malformed_elements::x_with_square;

// Starts from an empty string, so the result holds the bytes of this one element and can be
// compared with a slice of a longer encoding.
std::string encoded(const GroupElement& e) {
  std::string out;
  encode(out, e);
  return out;
}

// A multiple of the generator lies in the right subgroup by construction, so its encoding is a
// valid starting point for the malformed variants.
GroupElement random_element(Group group) {
  return GroupElement::generator(group) * ScalarModN::random();
}

TEST(Encoding, RoundTripsAndLengths) {
  for (Group group : {Group::g1, Group::g2, Group::gt}) {
    std::vector<GroupElement> elements = {GroupElement::identity(group), GroupElement::generator(group),
                                          -GroupElement::generator(group)};
    for (int i = 0; i < 4; ++i) elements.push_back(random_element(group));
    std::string all;
    // The list form has no count or separators: element i starts at i times the encoded size, so
    // seven elements of G1 take 7 * 33 = 231 bytes.
    encode(all, elements);
    ASSERT_EQ(all.size(), elements.size() * encoded_size(group));
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const std::string bytes = encoded(elements[i]);
      EXPECT_EQ(bytes, all.substr(i * bytes.size(), bytes.size()));
      const auto back = decode(group, bytes);
      // Fatal, because the lines below dereference the result.
      ASSERT_TRUE(back.has_value()) << static_cast<int>(group) << " " << i;
      EXPECT_EQ(*back, elements[i]);
      // Encoding the decoded value again must give the same bytes, which equality of the elements
      // alone would not show.
      EXPECT_EQ(encoded(*back), bytes);
    }
  }
  // G1 is a flag byte and a 32-byte x, G2 a flag byte and two 32-byte halves of x. GT has no flag,
  // just twelve coefficients of 32 bytes.
  EXPECT_EQ(encoded_size(Group::g1), 33u);
  EXPECT_EQ(encoded_size(Group::g2), 65u);
  EXPECT_EQ(encoded_size(Group::gt), 384u);
}

TEST(Encoding, PinnedForms) {
  // The generator (1, -2): -2 = p - 2 is odd.
  EXPECT_EQ(encoded(GroupElement::generator(Group::g1)), std::string(1, '\x03') + be32(1));
  // The negated generator has y = 2, which is even, so only the flag changes, from 3 to 2.
  EXPECT_EQ(encoded(-GroupElement::generator(Group::g1)), std::string(1, '\x02') + be32(1));
  EXPECT_EQ(encoded(GroupElement::identity(Group::g1)), std::string(33, '\0'));
  EXPECT_EQ(encoded(GroupElement::identity(Group::g2)), std::string(65, '\0'));
  // The identity of GT is 1: eleven zero coefficients, then the constant 1.
  EXPECT_EQ(encoded(GroupElement::identity(Group::gt)), std::string(352, '\0') + be32(1));
  std::string scalar;
  encode(scalar, ScalarModN(0x0102));
  // Scalars take 32 bytes, big-endian and without a flag: thirty zeros, then 01 02.
  EXPECT_EQ(scalar, be32(0x0102));
}

TEST(Encoding, RefusesMalformedInput) {
  const std::string g1 = encoded(random_element(Group::g1));
  const std::string g2 = encoded(random_element(Group::g2));
  const std::string gt = encoded(random_element(Group::gt));
  // Encoding does not check membership, so an element outside its group can be written here, and
  // it is decoding that has to refuse it.
  std::string off_g2;
  encode(off_g2, GroupElement(twist_point_outside_g2()));
  std::string not_gt;
  encode(not_gt, GroupElement(cyclotomic_outside_gt()));
  // Takes the string by value, so the valid encoding stays intact for the other cases.
  const auto with = [](std::string s, std::size_t at, char value) {
    s[at] = value;
    return s;
  };
  struct Case {
    const char* name;
    Group group;
    std::string bytes;
  };
  // Apart from the wrong lengths, the cases have the full size for their group, so length alone
  // cannot explain a refusal. Coordinates must be below p, otherwise 0 and p would be two
  // encodings of one value. In G2 the half x1 comes first, at bytes 1 to 32, and x0 follows at 33
  // to 64.
  const std::vector<Case> cases = {
      {"g1 short", Group::g1, g1.substr(0, 32)},
      {"g1 long", Group::g1, g1 + '\0'},
      {"g1 flag 1", Group::g1, with(g1, 0, 1)},
      {"g1 flag 4", Group::g1, with(g1, 0, 4)},
      {"g1 infinity with a non-zero byte", Group::g1, std::string(32, '\0') + '\x01'},
      {"g1 x = p", Group::g1, "\x02" + be32(p)},
      {"g1 x = 2^256 - 1", Group::g1, "\x02" + std::string(32, '\xff')},
      {"g1 x off the curve", Group::g1, "\x02" + be32(x_with_square(false))},
      {"g2 short", Group::g2, g2.substr(0, 64)},
      {"g2 flag 0x83", Group::g2, with(g2, 0, '\x83')},
      {"g2 infinity with a non-zero byte", Group::g2, with(std::string(65, '\0'), 64, 1)},
      {"g2 x1 = p", Group::g2, "\x02" + be32(p) + g2.substr(33)},
      {"g2 x0 = p", Group::g2, g2.substr(0, 33) + be32(p)},
      {"g2 outside G2", Group::g2, off_g2},
      {"gt short", Group::gt, gt.substr(0, 383)},
      {"gt coefficient = p", Group::gt, be32(p) + gt.substr(32)},
      {"gt zero", Group::gt, std::string(384, '\0')},
      {"gt 2", Group::gt, std::string(352, '\0') + be32(2)},
      {"gt cyclotomic, not in GT", Group::gt, not_gt},
      {"empty", Group::g1, ""},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode(c.group, c.bytes).has_value()) << c.name;
  // The counterpart of the case off the curve: with the same flag and an x that has a point,
  // decoding succeeds, so the refusal above is due to x.
  EXPECT_TRUE(decode(Group::g1, "\x02" + be32(x_with_square(true))).has_value());
  EXPECT_FALSE(decode_scalar(be32(mpz_class("8fb501e34aa387f9aa6fecb86184dc212e8d8e12f82b39241a2ef45b57ac7261", 16))));
  EXPECT_FALSE(decode_scalar(std::string(31, '\0')));
}

TEST(ProofBytes, HeaderFieldsAndTrailingBytes) {
  const GroupElement e = random_element(Group::g2);
  const ScalarModN s = ScalarModN::random();
  ProofWriter writer("dleq");
  writer.put(e).put(s);
  // Taking the bytes consumes the writer, hence the move.
  const std::string proof = std::move(writer).take();
  // Ten bytes of header: four fixed ones, 01, the length of the kind (4) and the kind itself. The
  // G2 element and the scalar follow, 10 + 65 + 32 = 107 bytes in all.
  EXPECT_EQ(proof.substr(0, 10), std::string("\xB5KZP\x01\x04") + "dleq");
  EXPECT_NE(proof, "PROOF");
  {
    ProofReader reader(proof, "dleq");
    GroupElement e2;
    ScalarModN s2;
    EXPECT_TRUE(reader.get(Group::g2, e2) && reader.get(s2) && reader.finish());
    EXPECT_EQ(e2, e);
    EXPECT_EQ(s2, s);
  }
  // Reads the same fields in the same order as they were written. finish() is part of the result,
  // since leftover bytes are noticed only there.
  const auto reads = [&](const std::string& bytes, std::string_view kind) {
    ProofReader reader(bytes, kind);
    GroupElement e2;
    ScalarModN s2;
    return reader.get(Group::g2, e2) && reader.get(s2) && reader.finish();
  };
  EXPECT_FALSE(reads(proof, "dlex"));
  EXPECT_FALSE(reads(proof, "dleqs"));
  EXPECT_FALSE(reads(proof + '\0', "dleq"));
  EXPECT_FALSE(reads(proof.substr(0, proof.size() - 1), "dleq"));
  EXPECT_FALSE(reads("PROOF", "dleq"));
  EXPECT_FALSE(reads("", "dleq"));
  // Flips one bit in the first and last fixed byte, in the 01 and in the length, where 4 becomes
  // 5.
  for (std::size_t at : {0, 3, 4, 5}) {
    std::string bad = proof;
    bad[at] ^= 1;
    EXPECT_FALSE(reads(bad, "dleq")) << at;
  }
  // Failure is sticky, and a count the bytes cannot hold is refused at once.
  ProofReader reader(proof, "dleq");
  std::vector<GroupElement> many;
  // The 97 bytes after the header cannot hold 2^40 elements of 33 bytes, and the vector must stay
  // empty rather than grow towards that count.
  EXPECT_FALSE(reader.get(Group::g1, std::size_t(1) << 40, many));
  EXPECT_TRUE(many.empty());
  GroupElement e2;
  // This read succeeds on a fresh reader, as above, so it fails here only because of the earlier
  // failure.
  EXPECT_FALSE(reader.get(Group::g2, e2));
  EXPECT_FALSE(reader.ok());
  // The length of the kind has one byte in the header, so 256 characters do not fit, and an empty
  // kind is refused as well.
  EXPECT_THROW(ProofWriter(""), std::invalid_argument);
  EXPECT_THROW(ProofWriter(std::string(256, 'k')), std::invalid_argument);
}

}  // namespace
