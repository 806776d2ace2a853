// One BGNPrivateKey shared by several threads: concurrent decryptions in the
// three groups, by lookup, by the linear walk and beyond the window, while
// another thread copies the key, give the right plaintexts and leave tables
// that hold exactly the multiples 0 ... top.
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "kavori/bgn/bgn.hpp"

using namespace kavori;

namespace {

Scalar value(long m) { return Scalar(mpz_class(m)); }

struct Ciphertexts {
  std::vector<long> plaintexts;
  std::vector<CurveBipoint> curve;
  std::vector<TwistBipoint> twist;
  std::vector<Quadripoint> gt;
};

}  // namespace

TEST(PrivateKeyThreads, OneKeyDecryptsFromSeveralThreadsAtOnce) {
  const BGN bgn;
  BGNPrivateKey key = bgn.get_private_key();
  key.set_linear_window(300);
  key.set_decryption_limit(20000);
  Ciphertexts c;
  for (long m = 0; m < 40; ++m) c.plaintexts.push_back(m % 8 == 7 ? 15000 + 97 * m : 7 * m);
  TwistBipoint one;
  bgn.encrypt(one, value(1));
  for (long m : c.plaintexts) {
    c.curve.emplace_back();
    c.twist.emplace_back();
    bgn.encrypt(c.curve.back(), c.twist.back(), value(m));
    c.gt.push_back(bgn.homomorphic_multiplication(c.curve.back(), one));
  }

  constexpr std::size_t threadCount = 4;
  const std::size_t count = c.plaintexts.size();
  std::vector<std::vector<Scalar>> results(threadCount, std::vector<Scalar>(3 * count));
  std::vector<BGNPrivateKey> copies(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < threadCount; ++t)
    threads.emplace_back([&, t] {
      // Each thread starts elsewhere, so walks and lookups interleave.
      for (std::size_t step = 0; step < count; ++step) {
        const std::size_t i = (step + t * count / threadCount) % count;
        results[t][i] = key.decrypt(c.curve[i]);
        results[t][count + i] = key.decrypt(c.twist[i]);
        results[t][2 * count + i] = key.decrypt(c.gt[i]);
      }
    });
  threads.emplace_back([&] {
    for (auto& copy : copies) copy = key;
  });
  for (auto& thread : threads) thread.join();

  for (std::size_t t = 0; t < threadCount; ++t)
    for (std::size_t i = 0; i < count; ++i)
      for (std::size_t kind = 0; kind < 3; ++kind)
        EXPECT_EQ(results[t][kind * count + i], value(c.plaintexts[i])) << "thread " << t << ", kind " << kind;
  for (CiphertextKind kind : {CiphertextKind::curve, CiphertextKind::twist, CiphertextKind::gt}) {
    EXPECT_EQ(key.get_max_checked(kind), value(300)) << ciphertext_kind_name(kind);
    EXPECT_EQ(key.get_table_size(kind), 301u) << ciphertext_kind_name(kind);
    for (const auto& copy : copies)
      EXPECT_EQ(copy.get_table_size(kind), copy.get_max_checked(kind).value().get_ui() + 1);
  }
  EXPECT_EQ(copies.back().decrypt(c.gt[7]), value(c.plaintexts[7]));
}
