// Helpers for the tests of the bgn value types: byte forms built from plain
// words, field elements from integers, and other projective forms of a point.
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>

#include "kavori/bgn/scalar.hpp"
#include "kavori/bgn/kit.hpp"

using namespace kavori;

namespace types_support {

inline const mpz_class p("8fb501e34aa387f9aa6fecb86184dc21ee5b88d120b5b59e185cac6c5e089667", 16);
inline const mpz_class n("8fb501e34aa387f9aa6fecb86184dc212e8d8e12f82b39241a2ef45b57ac7261", 16);

// Four words, least significant first, as 32 bytes little-endian.
inline std::string word_bytes(const std::array<uint64_t, 4>& w) {
  std::string bytes;
  for (uint64_t word : w)
    for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<char>(word >> (8 * b)));
  return bytes;
}

inline std::array<uint64_t, 4> words_of(const mpz_class& x) {
  std::array<uint64_t, 4> w{};
  for (int i = 0; i < 4; ++i) w[i] = mpz_getlimbn(x.get_mpz_t(), i);
  return w;
}

inline std::string value_bytes(const mpz_class& x) { return word_bytes(words_of(x)); }

// x must lie in [0, p).
inline fpe_struct fpe_of(const mpz_class& x) {
  const std::array<uint64_t, 4> w = words_of(x);
  fpe_struct e{};
  fpe_set_words(&e, w.data());
  return e;
}

inline fp2e_struct fp2e_of(const mpz_class& i_coefficient, const mpz_class& constant) {
  fp2e_struct e;
  e.m_a = fpe_of(i_coefficient);
  e.m_b = fpe_of(constant);
  return e;
}

// The same point as (l^2 x, l^3 y, l z) for l != 0.
inline curvepoint_fp_struct rescaled(const curvepoint_fp_struct& a, const mpz_class& l) {
  const fpe_struct lambda = fpe_of(l);
  fpe_t l2, l3;
  fpe_square(l2, &lambda);
  fpe_mul(l3, l2, &lambda);
  curvepoint_fp_struct r = a;
  fpe_mul(&r.m_x, &a.m_x, l2);
  fpe_mul(&r.m_y, &a.m_y, l3);
  fpe_mul(&r.m_z, &a.m_z, &lambda);
  return r;
}

inline twistpoint_fp2_struct rescaled(const twistpoint_fp2_struct& a, const mpz_class& l) {
  const fp2e_struct lambda = fp2e_of(l + 1, l);
  fp2e_t l2, l3;
  fp2e_square(l2, &lambda);
  fp2e_mul(l3, l2, &lambda);
  twistpoint_fp2_struct r = a;
  fp2e_mul(&r.m_x, &a.m_x, l2);
  fp2e_mul(&r.m_y, &a.m_y, l3);
  fp2e_mul(&r.m_z, &a.m_z, &lambda);
  return r;
}

// The bytes that writing a value to a stream gives.
template <class T>
std::string written(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

inline Scalar value(long v) { return Scalar(mpz_class(v)); }

// e(g1, g2)^k, an element of GT.
inline fp12e_struct gt(const mpz_class& k) {
  fp12e_t e;
  optate(e, bn_twistgen, bn_curvegen);
  Scalar(k).mult(e, e);
  return *e;
}

}  // namespace types_support
