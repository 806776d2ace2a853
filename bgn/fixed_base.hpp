// Fixed-base multiples by precomputed tables: the method of Brickell, Gordon,
// McCurley and Wilson ("Fast exponentiation with precomputation", EUROCRYPT
// '92) with signed digits. A four-word k is written in base 2^w with digits
// d_i in (-2^(w-1), 2^(w-1)]; the table of a base B holds j * 2^(w i) * B for
// j = 1 ... 2^(w-1) and every window i, so k * B costs one group operation
// per non-zero digit (at most 256/w + 1) and no doubling.
//
// Group (fixed_base_groups.hpp) names the element record, the window width w
// and the operations: set_neutral, is_neutral, add, twice, negate and
// normalize (the canonical form of the entries, affine for points).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bgn/Scalar.hpp"
#include "bgn/kit.hpp"

// Bits pos ... pos + width - 1 of k (zero above bit 255), width < 64.
inline unsigned window_bits(const scalar_t k, int pos, int width) {
  if (pos >= 256) return 0;
  const int word = pos / 64;
  const int shift = pos % 64;
  std::uint64_t bits = k[word] >> shift;
  if (shift + width > 64 && word < 3) bits |= k[word + 1] << (64 - shift);
  return static_cast<unsigned>(bits & ((std::uint64_t{1} << width) - 1));
}

// The signed base-2^width digits of k, least significant first:
// k = sum of d_i 2^(width i), |d_i| <= 2^(width-1).
template <int width>
std::array<int, 256 / width + 1> signed_window_digits(const scalar_t k) {
  constexpr int half = 1 << (width - 1);
  std::array<int, 256 / width + 1> digits{};
  int carry = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int chunk = static_cast<int>(window_bits(k, static_cast<int>(i) * width, width)) + carry;
    carry = chunk > half ? 1 : 0;
    digits[i] = chunk - (carry << width);
  }
  return digits;
}

// Asks for every cache line of *element ahead of its use.
template <class Element>
void prefetch(const Element* element) {
  const char* bytes = reinterpret_cast<const char*>(element);
  for (std::size_t offset = 0; offset < sizeof(Element); offset += 64) __builtin_prefetch(bytes + offset);
}

template <class Group>
class FixedBaseTable {
 public:
  using Element = typename Group::Element;
  static constexpr int width = Group::width;
  static constexpr int half = 1 << (width - 1);
  static constexpr int windows = 256 / width + 1;

  // 2^(w-1) - 1 group operations and one doubling per window, then one
  // normalisation of all entries. The neutral base keeps no entries.
  explicit FixedBaseTable(const Element& base) {
    if (Group::is_neutral(base)) return;
    entries.resize(static_cast<std::size_t>(windows) * half);
    Element window_base = base;
    for (int i = 0; i < windows; ++i) {
      Element* row = &entries[static_cast<std::size_t>(i) * half];
      row[0] = window_base;
      for (int j = 1; j < half; ++j) Group::add(row[j], row[j - 1], window_base);
      Group::twice(window_base, row[half - 1]);
    }
    Group::normalize(entries);
  }

  // acc := acc + k * base. The tables outgrow the caches, so the entry of
  // the next non-zero digit is fetched while the current one is added.
  void add_multiple(Element& acc, const scalar_t k) const {
    if (entries.empty()) return;
    const auto digits = signed_window_digits<width>(k);
    const Element* chosen[windows];
    bool negative[windows];
    int count = 0;
    for (int i = 0; i < windows; ++i) {
      const int d = digits[static_cast<std::size_t>(i)];
      if (d == 0) continue;
      chosen[count] = &entries[static_cast<std::size_t>(i) * half + static_cast<std::size_t>(std::abs(d)) - 1];
      negative[count++] = d < 0;
    }
    Element negated;
    for (int i = 0; i < count; ++i) {
      if (i + 1 < count) prefetch(chosen[i + 1]);
      if (negative[i]) {
        Group::negate(negated, *chosen[i]);
        Group::add(acc, acc, negated);
      } else {
        Group::add(acc, acc, *chosen[i]);
      }
    }
  }

  // Memory held by the entries.
  std::size_t bytes() const { return entries.size() * sizeof(Element); }

 private:
  std::vector<Element> entries;
};

// One table per component of a ciphertext-group element (two for bipoints,
// four for quadripoints): acc := acc + base * k componentwise.
template <class Group, class Ciphertext, std::size_t components>
class CiphertextTables {
 public:
  explicit CiphertextTables(const Ciphertext& base) {
    tables.reserve(components);
    for (std::size_t c = 0; c < components; ++c) tables.emplace_back(*base[c]);
  }

  void add_multiple(Ciphertext& acc, const Scalar& k) const {
    const Scalar::SecretScalar words = k.to_scalar_t();
    for (std::size_t c = 0; c < components; ++c) tables[c].add_multiple(*acc[c], words.expose());
  }

  std::size_t bytes() const {
    std::size_t total = 0;
    for (const FixedBaseTable<Group>& table : tables) total += table.bytes();
    return total;
  }

 private:
  std::vector<FixedBaseTable<Group>> tables;
};
