// Fixed-base multiples of one point of G1 or G2 by a precomputed table: the
// method of Brickell, Gordon, McCurley and Wilson ("Fast exponentiation with
// precomputation", EUROCRYPT '92) with signed digits, over the parts of a
// scalar split along the group's endomorphism. A part below 2^bits is written
// in base 2^width with digits in (-2^(width-1), 2^(width-1)] over `windows`
// windows, one more bit than the part has, so that no final carry is left;
// the table holds j 2^(width i) g, j = 1 ... 2^(width-1), for every window i,
// as affine points. Each part then costs one mixed addition per non-zero
// digit and no doubling, into an accumulator of its own; the accumulators
// are joined by Horner's rule in the endomorphism,
//   sum_j endo^j(a_j) = a_0 + endo(a_1 + endo(a_2 + ...)).
// F as in kavori/kit/detail/jacobian.hpp, with F::endo valid for any z.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "kavori/kit/detail/jacobian.hpp"
#include "kavori/kit/multiscalar.hpp"

namespace kavori {

KAVORI_KIT_BEGIN

template <class F, int bits, int width>
class fixed_base_table {
 public:
  static constexpr int half = 1 << (width - 1);
  static constexpr int windows = (bits + width) / width;

  // Per window: the row j * base by doubling the entry j / 2 for even j and
  // adding base for odd j, then 2^width base as the double of the last
  // entry; all entries brought to z = 1 at once. g must be finite.
  explicit fixed_base_table(const detail::point<F>* g) : entries(static_cast<std::size_t>(windows) * half) {
    std::vector<detail::point<F>> points(entries.size());
    detail::point<F> base;
    detail::set<F>(&base, g);
    for (int i = 0; i < windows; ++i) {
      detail::point<F>* row = &points[static_cast<std::size_t>(i) * half];
      detail::set<F>(&row[0], &base);
      for (int j = 1; j < half; ++j) {
        if (j % 2 == 1)
          detail::dbl<F>(&row[j], &row[j / 2]);
        else
          detail::add<F>(&row[j], &row[j - 1], &base);
      }
      detail::dbl<F>(&base, &row[half - 1]);
    }
    std::vector<detail::elem<F>> prefix(points.size());
    detail::makeaffine_all<F>(points.data(), prefix.data(), points.size());
    for (std::size_t e = 0; e < points.size(); ++e) entries[e] = {points[e].m_x, points[e].m_y};
  }

  // rop = sum_j parts[j] endo^j(g), j < count, if every part is below
  // 2^bits; returns false, rop untouched, if one is not.
  bool mul(detail::point<F>* rop, const signed_scalar* parts, int count) const {
    for (int j = 0; j < count; ++j)
      if (!below_bound(parts[j].magnitude)) return false;
    detail::point<F> acc[detail::max_parts], entry;
    F::setone(&entry.m_z);
    F::setzero(&entry.m_t);
    for (int j = 0; j < count; ++j) {
      detail::setneutral<F>(&acc[j]);
      const auto digits = signed_window_digits<width, windows>(parts[j].magnitude);
      for (int i = 0; i < windows; ++i) {
        const int d = digits[static_cast<std::size_t>(i)];
        if (d == 0) continue;
        const affine& chosen = entries[static_cast<std::size_t>(i) * half + static_cast<std::size_t>(std::abs(d)) - 1];
        F::set(&entry.m_x, &chosen.x);
        if ((d < 0) != (parts[j].negative != 0))
          F::neg(&entry.m_y, &chosen.y);
        else
          F::set(&entry.m_y, &chosen.y);
        detail::add<F>(&acc[j], &acc[j], &entry);
      }
    }
    detail::set<F>(rop, &acc[count - 1]);
    for (int j = count - 2; j >= 0; --j) {
      F::endo(rop, rop);
      detail::add<F>(rop, rop, &acc[j]);
    }
    return true;
  }

 private:
  struct affine {
    detail::elem<F> x, y;
  };
  std::vector<affine> entries;

  static bool below_bound(const scalar_t k) {
    for (int w = 0; w < 4; ++w) {
      const int low = 64 * w;
      const uint64_t allowed = bits >= low + 64 ? ~0ULL : bits <= low ? 0 : (1ULL << (bits - low)) - 1;
      if (k[w] & ~allowed) return false;
    }
    return true;
  }
};

KAVORI_KIT_END

}  // namespace kavori
