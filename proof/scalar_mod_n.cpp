/*
 * Implements arithmetic modulo the group order n on four 64-bit words, least significant word
 * first, using GMP's low-level routines. Results are brought below n before they are returned, and
 * the addition, subtraction and equality code depends on that. Byte strings run the other way,
 * with the most significant byte first.
 */
#include "kavori/proof/scalar_mod_n.hpp"

#include <gmp.h>

namespace kavori {

static_assert(GMP_NUMB_BITS == 64 && GMP_NAIL_BITS == 0, "the four-word form assumes 64-bit GMP limbs");
static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t));

namespace {

const mp_limb_t* limbs(const scalar_t& w) { return reinterpret_cast<const mp_limb_t*>(w); }
mp_limb_t* limbs(scalar_t& w) { return reinterpret_cast<mp_limb_t*>(w); }

// a < n, comparing from the most significant word down.
bool below_n(const scalar_t& a) { return mpn_cmp(limbs(a), limbs(bn_n), 4) < 0; }

// r = t mod n for a value of `size` words (4 <= size <= 8).
void reduce(scalar_t& r, const mp_limb_t* t, mp_size_t size) {
  // Dividing 8 words by 4 yields up to 8 - 4 + 1 = 5 quotient words. The quotient is discarded and
  // the remainder lands in r.
  mp_limb_t quotient[5];
  mpn_tdiv_qr(quotient, limbs(r), 0, t, size, limbs(bn_n), 4);
}

}  // namespace

ScalarModN::ScalarModN(const Scalar& s) {
  // A Scalar is below 2^256 (below p unless read unreduced from a stream).
  const Scalar::SecretScalar w(s.value());
  reduce(words, limbs(w.expose()), 4);
}

ScalarModN ScalarModN::random() {
  ScalarModN r;
  scalar_setrandom(r.words, bn_n);
  return r;
}

ScalarModN ScalarModN::random_nonzero() {
  ScalarModN r;
  do {
    r = random();
  } while (r.is_zero());
  return r;
}

std::optional<ScalarModN> ScalarModN::from_bytes(std::span<const std::uint8_t, byte_size> bytes) {
  ScalarModN r;
  for (int i = 0; i < 4; ++i) {
    std::uint64_t w = 0;
    // Word 0 is read from bytes 24 to 31, the least significant end of the input.
    for (int j = 0; j < 8; ++j) w = (w << 8) | bytes[(3 - i) * 8 + j];
    r.words[i] = w;
  }
  // Values of n or more are refused instead of reduced, so a scalar has just one accepted
  // encoding.
  if (!below_n(r.words)) return std::nullopt;
  return r;
}

ScalarModN ScalarModN::from_wide_bytes(std::span<const std::uint8_t, 64> bytes) {
  mp_limb_t t[8];
  for (int i = 0; i < 8; ++i) {
    std::uint64_t w = 0;
    for (int j = 0; j < 8; ++j) w = (w << 8) | bytes[(7 - i) * 8 + j];
    t[i] = w;
  }
  ScalarModN r;
  // Here any 512-bit value is accepted and reduced, unlike in from_bytes.
  reduce(r.words, t, 8);
  return r;
}

ScalarModN ScalarModN::from_words(const scalar_t& w) {
  ScalarModN r;
  reduce(r.words, limbs(w), 4);
  return r;
}

std::array<std::uint8_t, ScalarModN::byte_size> ScalarModN::to_bytes() const {
  std::array<std::uint8_t, byte_size> bytes;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 8; ++j) bytes[(3 - i) * 8 + j] = static_cast<std::uint8_t>(words[i] >> (56 - 8 * j));
  return bytes;
}

Scalar ScalarModN::to_scalar() const { return Scalar(words); }

ScalarModN ScalarModN::operator+(const ScalarModN& b) const {
  // Both summands are below n < 2^256, so one subtraction of n reduces.
  ScalarModN r;
  const mp_limb_t carry = mpn_add_n(limbs(r.words), limbs(words), limbs(b.words), 4);
  // A carry means the true sum passed 2^256, so the stored words alone look too small. The borrow
  // of the subtraction cancels it. In 4-bit terms with n = 13, 12 + 11 stores 7 with a carry, and
  // 7 - 13 wraps to 10, which is 23 - 13.
  if (carry || !below_n(r.words)) mpn_sub_n(limbs(r.words), limbs(r.words), limbs(bn_n), 4);
  return r;
}

ScalarModN ScalarModN::operator-(const ScalarModN& b) const {
  ScalarModN r;
  // A borrow means the difference was negative, and adding n once brings it back into range. With
  // n = 13, 3 - 5 becomes 11.
  if (mpn_sub_n(limbs(r.words), limbs(words), limbs(b.words), 4)) mpn_add_n(limbs(r.words), limbs(r.words), limbs(bn_n), 4);
  return r;
}

ScalarModN ScalarModN::operator-() const { return ScalarModN() - *this; }

ScalarModN ScalarModN::operator*(const ScalarModN& b) const {
  mp_limb_t product[8];
  mpn_mul_n(product, limbs(words), limbs(b.words), 4);
  ScalarModN r;
  reduce(r.words, product, 8);
  return r;
}

std::optional<ScalarModN> ScalarModN::inverse() const {
  if (is_zero()) return std::nullopt;
  mpz_t a, m, inv;
  mpz_inits(a, m, inv, nullptr);
  mpz_import(a, 4, -1, sizeof words[0], 0, 0, words);
  mpz_import(m, 4, -1, sizeof bn_n[0], 0, 0, bn_n);
  mpz_invert(inv, a, m);
  ScalarModN r;
  std::size_t count = 0;
  // mpz_export writes only as many words as the value needs, so the higher words of a short
  // inverse keep what r was constructed with.
  mpz_export(r.words, &count, -1, sizeof r.words[0], 0, 0, inv);
  mpz_clears(a, m, inv, nullptr);
  return r;
}

// Comparing words is enough because equal residues below n have equal words.
bool ScalarModN::operator==(const ScalarModN& b) const { return mpn_cmp(limbs(words), limbs(b.words), 4) == 0; }

}  // namespace kavori
