// Hashing to G1, recomputed from its documented definition with GNU MP and
// an SHA-512 of its own.
#include "kavori/proof/generators.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kavori/bgn/threads.hpp"
#include "tests/kit/fp_reference.hpp"
#include "tests/proof/sha512_reference.hpp"

namespace {

using fp_reference::p;

using sha512_reference::be;

// The affine (x, y) of the header's definition.
std::pair<mpz_class, mpz_class> reference(const std::string& tag, std::uint64_t index) {
  for (std::uint32_t counter = 0;; ++counter) {
    // The tag's length, the index and the counter have fixed widths, so two different triples
    // never share an input.
    const std::string input = "kavori/v1/hash-to-g1" + be(tag.size(), 4) + tag + be(index, 8) + be(counter, 4);
    const mpz_class x = sha512_reference::sha512_integer(input) % p;
    const mpz_class rhs = (x * x * x + 3) % p;
    // About half of all x give a square. Both 0 and -1 go on to the next counter, so y is never 0.
    if (mpz_legendre(rhs.get_mpz_t(), p.get_mpz_t()) != 1) continue;
    mpz_class y;
    // p is 3 mod 4, so this power of a square is its root: for p = 7 and rhs = 2, e = 2 gives 4,
    // and 16 = 2 mod 7.
    const mpz_class e = (p + 1) / 4;
    mpz_powm(y.get_mpz_t(), rhs.get_mpz_t(), e.get_mpz_t(), p.get_mpz_t());
    // p is odd, so exactly one of y and p - y is even, and that one is taken.
    if (mpz_odd_p(y.get_mpz_t())) y = p - y;
    return {x, y};
  }
}

std::pair<mpz_class, mpz_class> affine(Curvepoint point) {
  point.make_affine();
  EXPECT_TRUE(fpe_isone(&point.point()->m_z));
  return {fp_reference::value(&point.point()->m_x), fp_reference::value(&point.point()->m_y)};
}

TEST(HashToG1, MatchesAnIndependentRecomputation) {
  // The explicit length 2 keeps the NUL; without it the last tag would repeat the empty one.
  for (const std::string& tag : std::vector<std::string>{"", "pedersen", std::string("\0x", 2)})
    for (std::uint64_t index = 0; index < 6; ++index)
      EXPECT_EQ(affine(hash_to_g1(tag, index)), reference(tag, index)) << tag << " " << index;
  // The first generator for "pedersen", for anyone recomputing them.
  EXPECT_EQ(reference("pedersen", 0).first.get_str(16), "71c496ac3bd941c7e8c2fac3d76f525d1444ae77bc5db09f84ac579eacc834e4");
}

TEST(HashToG1, ListsAreDistinctAndThreadIndependent) {
  set_thread_limit(1);
  const auto one = independent_generators("list", 12);
  set_thread_limit(4);
  const auto many = independent_generators("list", 12);
  ASSERT_EQ(one.size(), 12u);
  for (std::size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i], many[i]);
    EXPECT_EQ(one[i], hash_to_g1("list", i));
    EXPECT_NE(one[i], Curvepoint());
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(one[i], one[j]);
  }
  EXPECT_NE(hash_to_g1("list", 0), hash_to_g1("lists", 0));
}

}  // namespace
