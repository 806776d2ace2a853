/*
 * Derives G1 points from a tag and an index by hashing to candidate x values until one lies on the
 * curve. Nobody picks a multiple of a known point on the way, so the method reveals no discrete
 * logarithms between the results. independent_generators runs it for indices 0 up to count - 1.
 */
#include "kavori/proof/generators.hpp"

#include <gmp.h>
#include <openssl/evp.h>

#include <new>
#include <string>

#include "detail/fp_parity.hpp"
#include "kavori/bgn/threads.hpp"

namespace kavori {

namespace {

constexpr std::string_view domain = "kavori/v1/hash-to-g1";

void put_be(std::string& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// x for the counter, as an element of F_p.
fpe_struct candidate_x(std::string_view tag, std::uint64_t index, std::uint32_t counter) {
  std::string input(domain);
  put_be(input, tag.size(), 4);
  input.append(tag);
  put_be(input, index, 8);
  put_be(input, counter, 4);
  unsigned char h[64];
  unsigned int size = 0;
  if (EVP_Digest(input.data(), input.size(), h, &size, EVP_sha512(), nullptr) != 1 || size != 64)
    throw std::bad_alloc();
  mp_limb_t wide[8], quotient[5];
  // GMP wants the least significant limb first, while the digest is read as big-endian: bytes 56
  // to 63 become wide[0].
  for (int i = 0; i < 8; ++i) {
    mp_limb_t w = 0;
    for (int j = 0; j < 8; ++j) w = (w << 8) | h[(7 - i) * 8 + j];
    wide[i] = w;
  }
  scalar_t x;
  // Reducing 512 bits by the four-limb p leaves x very close to uniform; the quotient needs 8 - 4
  // + 1 = 5 limbs.
  mpn_tdiv_qr(quotient, reinterpret_cast<mp_limb_t*>(x), 0, wide, 8, reinterpret_cast<const mp_limb_t*>(bn_p), 4);
  fpe_struct e;
  fpe_set_words(&e, x);
  return e;
}

}  // namespace

Curvepoint hash_to_g1(std::string_view tag, std::uint64_t index) {
  fpe_t three;
  fpe_setone(three);
  fpe_triple(three, three);
  for (std::uint32_t counter = 0;; ++counter) {
    curvepoint_fp_struct p{};
    p.m_x = candidate_x(tag, index, counter);
    fpe_t rhs;
    fpe_square(rhs, &p.m_x);
    fpe_mul(rhs, rhs, &p.m_x);
    fpe_add(rhs, rhs, three);
    // About half of the x values have no point, so the next counter is tried.
    if (!fpe_sqrt(&p.m_y, rhs)) continue;
    // Picks the even root, so the point does not depend on which root fpe_sqrt returns.
    if (detail::fp_is_odd(p.m_y)) fpe_neg(&p.m_y, &p.m_y);
    fpe_setone(&p.m_z);
    return Curvepoint(&p);
  }
}

std::vector<Curvepoint> independent_generators(std::string_view tag, std::size_t count) {
  std::vector<Curvepoint> generators(count);
  // Slot i depends on the tag and i alone, so a larger count keeps the earlier points.
  parallel_for(count, [&](std::size_t i) { generators[i] = hash_to_g1(tag, i); });
  return generators;
}

}  // namespace kavori
