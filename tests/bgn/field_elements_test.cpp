/*
 * Checks the default value, byte form and stream input of the field wrappers Fpe, Fp2e, Fp6e and
 * Fp12e. The tests wrap raw kit structs, turn them into bytes with `written`, and compare these
 * with joined `value_bytes` or read them back through `read_back`. Larger elements are written as
 * their coefficients in nesting order, 32 bytes each, so a bad coefficient can be put at a chosen
 * offset. Refused input must leave the target's bytes unchanged.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bgn/detail/print_helpers.hpp"
#include "tests/bgn/types_support.hpp"

using namespace kavori;

namespace {

using types_support::fp2e_of;
using types_support::fpe_of;
using types_support::p;
using types_support::value_bytes;
using types_support::written;

// Callers must check ok as well as the value, because a failed read still returns w.
template <class Wrapper>
Wrapper read_back(const std::string& bytes, bool& ok) {
  std::istringstream in(bytes);
  Wrapper w;
  ok = static_cast<bool>(in >> w);
  return w;
}

// k runs from 0 to 5 over the six Fp2 parts, giving first coefficients p - 1 down to p - 6 and
// second ones from 1000 up to 1005 << 100. The twelve values differ, so two swapped coefficients
// change the bytes.
fp12e_struct sample_fp12e() {
  fp12e_struct e;
  fp6e_struct* halves[2] = {&e.m_a, &e.m_b};
  int k = 0;
  for (fp6e_struct* h : halves)
    for (fp2e_struct* c : {&h->m_a, &h->m_b, &h->m_c}) {
      *c = fp2e_of(p - 1 - k, mpz_class(1000 + k) << (20 * k));
      ++k;
    }
  return e;
}

TEST(FieldElementsTest, DefaultIsZero) {
  EXPECT_TRUE(fpe_iszero(&Fpe().get()));
  EXPECT_TRUE(fp2e_iszero(&Fp2e().get()));
  EXPECT_TRUE(fp6e_iszero(&Fp6e().get()));
  EXPECT_TRUE(fp12e_iszero(&Fp12e().get()));
  EXPECT_EQ(written(Fp12e()), std::string(384, '\0'));
}

TEST(FieldElementsTest, FpeIsItsCanonicalWordsLittleEndian) {
  const fpe_struct one = fpe_of(1);
  EXPECT_EQ(written(Fpe(&one)), std::string(1, '\1') + std::string(31, '\0'));
  // The 24 bytes fill three 64-bit words. The lowest is 0x0011223344556677, so 0x77 comes first;
  // byte 8 opens the second word with 0x10, and byte 23 is the top byte 0x01. The fourth word is
  // zero.
  const mpz_class x("0123456789abcdeffedcba98765432100011223344556677", 16);
  const fpe_struct e = fpe_of(x);
  const std::string bytes = written(Fpe(&e));
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x77);
  EXPECT_EQ(static_cast<unsigned char>(bytes[8]), 0x10);
  EXPECT_EQ(static_cast<unsigned char>(bytes[23]), 0x01);
  EXPECT_EQ(bytes.substr(24), std::string(8, '\0'));
  EXPECT_EQ(bytes, value_bytes(x));
}

TEST(FieldElementsTest, NestingOrder) {
  const fp2e_struct e = fp2e_of(5, 7);
  EXPECT_EQ(written(Fp2e(&e)), value_bytes(5) + value_bytes(7));
  fp6e_struct six{e, fp2e_of(1, 2), fp2e_of(3, 4)};
  EXPECT_EQ(written(Fp6e(&six)), value_bytes(5) + value_bytes(7) + value_bytes(1) + value_bytes(2) + value_bytes(3) +
                                      value_bytes(4));
  const fp12e_struct twelve = sample_fp12e();
  EXPECT_EQ(written(Fp12e(&twelve)), written(Fp6e(&twelve.m_a)) + written(Fp6e(&twelve.m_b)));
}

TEST(FieldElementsTest, RoundTrips) {
  bool ok = false;
  for (const mpz_class& v : {mpz_class(0), mpz_class(1), mpz_class(p - 1), mpz_class(p / 3)}) {
    const fpe_struct e = fpe_of(v);
    // The wrapper from read_back is a temporary that lives until the full expression ends, so the
    // pointer from get() is still valid during the comparison.
    EXPECT_TRUE(fpe_iseq(&read_back<Fpe>(written(Fpe(&e)), ok).get(), &e));
    EXPECT_TRUE(ok);
  }
  const fp12e_struct twelve = sample_fp12e();
  EXPECT_TRUE(fp2e_iseq(&read_back<Fp2e>(written(Fp2e(&twelve.m_a.m_b)), ok).get(), &twelve.m_a.m_b));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(fp6e_iseq(&read_back<Fp6e>(written(Fp6e(&twelve.m_b)), ok).get(), &twelve.m_b));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(fp12e_iseq(&read_back<Fp12e>(written(Fp12e(&twelve)), ok).get(), &twelve));
  EXPECT_TRUE(ok);
}

// Every rejected input sets failbit and leaves the target as it was.
template <class Wrapper>
void expect_rejected(const Wrapper& before, const std::string& bytes) {
  Wrapper target = before;
  std::istringstream in(bytes);
  in >> target;
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(written(target), written(before));
}

TEST(FieldElementsTest, InputRejectsValuesNotBelowPAndShortReads) {
  const fpe_struct seven = fpe_of(7);
  const std::string good = value_bytes(3);
  for (const std::string& bad : {value_bytes(p), value_bytes(p + 1), std::string(32, '\xff'), good.substr(0, 31),
                                 std::string()})
    expect_rejected(Fpe(&seven), bad);

  const fp12e_struct twelve = sample_fp12e();
  const std::string whole = written(Fp12e(&twelve));
  expect_rejected(Fp2e(&twelve.m_a.m_a), good + value_bytes(p));
  expect_rejected(Fp2e(&twelve.m_a.m_a), value_bytes(p) + good);
  expect_rejected(Fp6e(&twelve.m_a), good + good + good + good + good + value_bytes(p + 2));
  expect_rejected(Fp12e(&twelve), whole.substr(0, 383));
  std::string last_too_big = whole;
  // 352 is 11 * 32, so eleven valid coefficients precede the bad one, and the target must not take
  // even those.
  last_too_big.replace(352, 32, value_bytes(p));
  expect_rejected(Fp12e(&twelve), last_too_big);
}

}  // namespace
