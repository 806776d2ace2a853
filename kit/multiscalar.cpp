#include "kavori/kit/multiscalar.hpp"

#include <algorithm>
#include <bit>

#include "kavori/kit/constants.hpp"

namespace kavori {

namespace {

__extension__ typedef unsigned __int128 u128;

// A signed 512-bit integer in two's complement, least significant word first:
// wide enough for (k mod n) times a rounding constant (below 2^448).
struct wide {
  uint64_t w[8];
};

wide wide_from(const uint64_t magnitude[4], bool negative) {
  wide r{};
  uint64_t carry = negative;
  for (int i = 0; i < 8; ++i) {
    const uint64_t word = i < 4 ? magnitude[i] : 0;
    const u128 s = (u128)(negative ? ~word : word) + carry;
    r.w[i] = (uint64_t)s;
    carry = negative ? (uint64_t)(s >> 64) : 0;
  }
  return r;
}

// a * b mod 2^512, which is the signed product when it fits.
wide wide_mul(const wide& a, const wide& b) {
  wide r{};
  for (int i = 0; i < 8; ++i) {
    uint64_t carry = 0;
    for (int j = 0; i + j < 8; ++j) {
      const u128 t = (u128)a.w[i] * b.w[j] + r.w[i + j] + carry;
      r.w[i + j] = (uint64_t)t;
      carry = (uint64_t)(t >> 64);
    }
  }
  return r;
}

void wide_sub(wide& a, const wide& b) {
  uint64_t borrow = 0;
  for (int i = 0; i < 8; ++i) {
    const u128 d = (u128)a.w[i] - b.w[i] - borrow;
    a.w[i] = (uint64_t)d;
    borrow = (uint64_t)(d >> 64) & 1;
  }
}

bool wide_negative(const wide& a) { return a.w[7] >> 63; }

// floor(a / 2^256).
wide wide_shift256(const wide& a) {
  const uint64_t fill = wide_negative(a) ? ~0ULL : 0;
  return {{a.w[4], a.w[5], a.w[6], a.w[7], fill, fill, fill, fill}};
}

// a, whose absolute value is below 2^256, as magnitude and sign.
signed_scalar to_signed(const wide& a) {
  const bool negative = wide_negative(a);
  wide m = a;
  if (negative) {
    m = wide{};
    wide_sub(m, a);
  }
  return {{m.w[0], m.w[1], m.w[2], m.w[3]}, negative};
}

wide wide_from(const signed_scalar& s) { return wide_from(s.magnitude, s.negative != 0); }

// k mod n for any four-word k: 2n > 2^256, so one subtraction suffices.
wide reduce_mod_n(const scalar_t k) {
  wide r = wide_from(k, false);
  wide_sub(r, wide_from(bn_n, false));
  return wide_negative(r) ? wide_from(k, false) : r;
}

}  // namespace

void scalar_split(signed_scalar parts[], const scalar_t k, const scalar_lattice& lattice) {
  const wide reduced = reduce_mod_n(k);
  wide coefficient[4], result[4];
  for (int j = 0; j < lattice.dim; ++j) {
    coefficient[j] = wide_shift256(wide_mul(reduced, wide_from(lattice.rounding[j])));
    result[j] = j == 0 ? reduced : wide{};
  }
  for (int j = 0; j < lattice.dim; ++j)
    for (int i = 0; i < lattice.dim; ++i) wide_sub(result[i], wide_mul(coefficient[j], wide_from(lattice.basis[j][i])));
  for (int i = 0; i < lattice.dim; ++i) parts[i] = to_signed(result[i]);
}

// Left to right over the set bits rather than bit by bit: at the lowest set
// bit of what is left, the w bits from there give the digit, and adding or
// subtracting it clears them, so the next w - 1 digits are zero and the
// search resumes above them; the zeros between are filled in at once.
int scalar_wnaf(signed char digits[257], const scalar_t k, int w) {
  // One word above k takes the carry of negative digits.
  uint64_t v[5] = {k[0], k[1], k[2], k[3], 0};
  const uint64_t window = 1ULL << w;
  int length = 0;
  for (int word = 0; word < 5;) {
    if (v[word] == 0) {
      ++word;
      continue;
    }
    const int pos = 64 * word + std::countr_zero(v[word]);
    const int shift = pos % 64;
    uint64_t low = v[word] >> shift;
    if (shift + w > 64 && word < 4) low |= v[word + 1] << (64 - shift);
    low &= window - 1;
    // Clears bits pos ... pos + w - 1: subtracts low there, or adds window - low
    // with its carry.
    const u128 change = (u128)(low >= window / 2 ? window - low : low) << shift;
    if (low >= window / 2) {
      u128 carry = change;
      for (int i = word; i < 5 && carry; ++i) {
        const u128 s = (u128)v[i] + (uint64_t)carry;
        v[i] = (uint64_t)s;
        carry = (carry >> 64) + (s >> 64);
      }
    } else {
      v[word] -= (uint64_t)change;
      if (word < 4) v[word + 1] -= (uint64_t)(change >> 64);
    }
    std::fill(digits + length, digits + pos, 0);
    digits[pos] = (signed char)(low >= window / 2 ? (int)low - (int)window : (int)low);
    length = pos + 1;
  }
  return length;
}

}  // namespace kavori
