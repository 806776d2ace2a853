// Multi-scalar multiplication for few terms: interleaved width-w NAF over the
// endomorphism split (Moeller's interleaving, with the tables of
// Gallant-Lambert-Vanstone). For m terms of d parts: one table of the odd
// multiples P, 3P, ..., (2^(w-1) - 1)P per point (1 doubling and 2^(w-2) - 1
// additions), all m tables brought to z = 1 with one inversion, the tables of
// endo^j(P) as their images, and one chain of about 256/d doublings shared by
// all m d parts, with one mixed addition per nonzero digit.
#pragma once

#include <vector>

#include "detail/msm_terms.hpp"

namespace kavori {

namespace detail {

template <class F>
void interleaved(point<F>* rop, const split_terms<F>& terms, int w) {
  const std::size_t m = terms.size();
  const int dim = terms.dim;
  const std::size_t table_size = std::size_t{1} << (w - 2);
  // table[(j m + i) table_size + s] = (2s + 1) endo^j(P_i).
  std::vector<point<F>> table(dim * m * table_size);
  point<F> twice, term;
  for (std::size_t i = 0; i < m; ++i) {
    point<F>* row = &table[i * table_size];
    detail::set<F>(&row[0], &terms.points[i]);
    detail::dbl<F>(&twice, &row[0]);
    for (std::size_t s = 1; s < table_size; ++s) detail::add<F>(&row[s], &row[s - 1], &twice);
  }
  {
    std::vector<typename F::elem> prefix(m * table_size);
    detail::makeaffine_all<F>(table.data(), prefix.data(), m * table_size);
  }
  for (std::size_t e = m * table_size; e < table.size(); ++e) F::endo(&table[e], &table[e - m * table_size]);

  // digits[(i dim + j) 257 + b]: the width-w NAF of part j of term i.
  std::vector<signed char> digits(m * dim * 257);
  std::vector<int> length(m * dim);
  int top = 0;
  for (std::size_t t = 0; t < m * dim; ++t) {
    length[t] = scalar_wnaf(&digits[t * 257], terms.parts[t].magnitude, w);
    if (length[t] > top) top = length[t];
  }

  point<F> sum;
  detail::setneutral<F>(&sum);
  for (int b = top - 1; b >= 0; --b) {
    if (!detail::isinfinity<F>(&sum)) detail::dbl<F>(&sum, &sum);
    for (std::size_t i = 0; i < m; ++i)
      for (int j = 0; j < dim; ++j) {
        const std::size_t t = i * dim + j;
        const int digit = b < length[t] ? digits[t * 257 + b] : 0;
        if (digit == 0) continue;
        const point<F>* entry = &table[(j * m + i) * table_size + (digit < 0 ? -digit : digit) / 2];
        if ((digit < 0) != (terms.parts[t].negative != 0)) {
          detail::neg<F>(&term, entry);
          entry = &term;
        }
        detail::add<F>(&sum, &sum, entry);
      }
  }
  detail::set<F>(rop, &sum);
}

}  // namespace detail

}  // namespace kavori
