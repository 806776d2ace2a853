// Fixed-base multiples by precomputed tables: the method of Brickell, Gordon,
// McCurley and Wilson ("Fast exponentiation with precomputation", EUROCRYPT
// '92) with signed digits. A multiplier k < 2^bits is written in base 2^w with
// digits d_i in (-2^(w-1), 2^(w-1)] for i < m = ceil(bits / w), and a final
// carry c in {0, 1}: k = sum d_i 2^(w i) + c 2^(w m). The table of a base B
// holds j * 2^(w i) * B for j = 1 ... 2^(w-1) and every window i, and
// 2^(w m) * B for the carry, so k * B costs one group operation per non-zero
// digit (at most m + 1) and no doubling.
//
// Group (fixed_base_groups.hpp) names the element record, the window width w
// and the operations: set_neutral, is_neutral, add, twice, negate and
// normalize (the canonical form of the entries, affine for points).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "kavori/bgn/scalar.hpp"
#include "fixed_base_memory.hpp"
#include "kavori/bgn/kit.hpp"

namespace kavori {

// Asks for every cache line of *element ahead of its use.
template <class Element>
void prefetch(const Element* element) {
  const char* bytes = reinterpret_cast<const char*>(element);
  for (std::size_t offset = 0; offset < sizeof(Element); offset += 64) __builtin_prefetch(bytes + offset);
}

// One table entry to add into an accumulator, possibly negated.
template <class Group>
struct TableTerm {
  typename Group::Element* acc;
  const typename Group::Element* entry;
  bool negated;
};

// Adds every term into its accumulator, in order. The tables outgrow the
// caches, so the entries two terms ahead are fetched while one is added.
template <class Group>
void add_terms(const TableTerm<Group>* terms, std::size_t count) {
  constexpr std::size_t ahead = 2;
  for (std::size_t i = 0; i < ahead && i < count; ++i) prefetch(terms[i].entry);
  typename Group::Element negated;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + ahead < count) prefetch(terms[i + ahead].entry);
    const TableTerm<Group>& term = terms[i];
    if (term.negated) {
      Group::negate(negated, *term.entry);
      Group::add(*term.acc, *term.acc, negated);
    } else {
      Group::add(*term.acc, *term.acc, *term.entry);
    }
  }
}

// The table of one base for multipliers below 2^bits.
template <class Group, int bits = 256>
class FixedBaseTable {
 public:
  using Element = typename Group::Element;
  static constexpr int width = Group::width;
  static constexpr int half = 1 << (width - 1);
  static constexpr int windows = (bits + width - 1) / width;

  // Per window: the window base brought to canonical form (so that the
  // additions of a point row are mixed ones); each even multiple 2m as the
  // double of m (cheaper than an addition in all three groups), each odd one
  // by an addition; one doubling for the next window base. Then one
  // normalisation of all entries. The neutral base keeps no entries.
  explicit FixedBaseTable(const Element& base) {
    if (Group::is_neutral(base)) return;
    entries.resize(static_cast<std::size_t>(windows) * half + 1);
    Element window_base = base;
    for (int i = 0; i < windows; ++i) {
      Group::normalize(std::span<Element>(&window_base, 1));
      Element* row = &entries[static_cast<std::size_t>(i) * half];
      row[0] = window_base;
      for (int j = 1; j < half; ++j) {
        if (j % 2 == 1)
          Group::twice(row[j], row[j / 2]);
        else
          Group::add(row[j], row[j - 1], window_base);
      }
      Group::twice(window_base, row[half - 1]);
    }
    entries.back() = window_base;
    Group::normalize(entries);
  }

  // The terms of acc := acc + k * base, or acc - k * base if negative, for
  // k < 2^bits: one per non-zero digit, written from out; returns the number
  // written (at most max_terms).
  static constexpr int max_terms = windows + 1;
  int terms(TableTerm<Group>* out, Element& acc, const scalar_t k, bool negative) const {
    if (entries.empty()) return 0;
    const auto digits = signed_window_digits<width, windows>(k);
    int count = 0;
    for (int i = 0; i <= windows; ++i) {
      const int d = digits[static_cast<std::size_t>(i)];
      if (d == 0) continue;
      const Element* entry = &entries[static_cast<std::size_t>(i) * half + static_cast<std::size_t>(std::abs(d)) - 1];
      out[count++] = {&acc, entry, (d < 0) != negative};
    }
    return count;
  }

  // acc := acc + k * base, or acc - k * base if negative, for k < 2^bits.
  void add_multiple(Element& acc, const scalar_t k, bool negative = false) const {
    TableTerm<Group> chosen[max_terms];
    add_terms(chosen, static_cast<std::size_t>(terms(chosen, acc, k, negative)));
  }

 private:
  std::vector<Element, HugePageAllocator<Element>> entries;
};

// One table per component of a bipoint: acc := acc + base * k componentwise.
template <class Group, class Bipoint>
class BipointTables {
 public:
  explicit BipointTables(const Bipoint& base)
      : tables{FixedBaseTable<Group>(*base[0]), FixedBaseTable<Group>(*base[1])} {}

  void add_multiple(Bipoint& acc, const Scalar& k) const {
    const Scalar::SecretScalar words = k.to_scalar_t();
    for (std::size_t c = 0; c < 2; ++c) tables[c].add_multiple(*acc[c], words.expose());
  }

 private:
  std::array<FixedBaseTable<Group>, 2> tables;
};

}  // namespace kavori
