// Byte forms and elements that a proof reader must refuse, for the tests of
// the encodings and of every proof kind: proofs cut or padded, big-endian
// 32-byte integers (the group order n among them), an x with no point of E
// over F_p, a twist point outside G2, an F_p12 value of the cyclotomic
// subgroup outside GT.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kavori/bgn/kit.hpp"
#include "tests/bgn/twist_point_outside_g2.hpp"
#include "tests/kit/fp_reference.hpp"

namespace malformed_elements {

using namespace kavori;

// The group order n.
inline const mpz_class& group_order() {
  static const mpz_class n("8fb501e34aa387f9aa6fecb86184dc212e8d8e12f82b39241a2ef45b57ac7261", 16);
  return n;
}

// proof with the bytes from `at` on replaced by bytes.
inline std::string replaced(std::string proof, std::size_t at, const std::string& bytes) {
  return proof.replace(at, bytes.size(), bytes);
}

// What every proof reader refuses, named: the placeholder, no bytes, a
// trailing byte, one byte short.
inline std::vector<std::pair<std::string, std::string>> cut_and_padded(const std::string& proof) {
  return {{"placeholder", "PROOF"},
          {"empty", ""},
          {"trailing byte", proof + '\0'},
          {"one byte short", proof.substr(0, proof.size() - 1)}};
}

// x as 32 bytes big-endian (x < 2^256).
inline std::string be32(const mpz_class& x) {
  std::string out(32, '\0');
  std::size_t count = 0;
  unsigned char tmp[32];
  mpz_export(tmp, &count, 1, 1, 1, 0, x.get_mpz_t());
  for (std::size_t i = 0; i < count; ++i) out[32 - count + i] = static_cast<char>(tmp[i]);
  return out;
}

// The smallest x >= start whose x^3 + b is (or is not) a square in F_p.
inline mpz_class x_with_square(bool square, mpz_class start = 1) {
  const mpz_class& p = fp_reference::p;
  for (mpz_class x = start;; ++x) {
    const mpz_class rhs = (x * x * x + 3) % p;
    if ((mpz_legendre(rhs.get_mpz_t(), p.get_mpz_t()) >= 0) == square) return x;
  }
}

using kavori_test::twist_point_outside_g2;

// f^((p^6 - 1)(p^2 + 1)) for f = 1 + 5 w: in the cyclotomic subgroup (which
// holds GT) but, without the rest of the final exponentiation, not in GT.
inline fp12e_struct cyclotomic_outside_gt() {
  fp12e_t f, g, out;
  fp12e_setone(f);
  f->m_a.m_c.m_b = fp_reference::to_fpe(5);
  fp12e_conjugate(g, f);
  fp12e_invert(f, f);
  fp12e_mul(f, f, g);
  fp12e_frobenius_p2(g, f);
  fp12e_mul(out, g, f);
  return out[0];
}

}  // namespace malformed_elements
