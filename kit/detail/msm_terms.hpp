// The terms of a multi-scalar multiplication after the endomorphism split,
// shared by its two methods. F as in kavori/kit/detail/jacobian.hpp, with
// F::endo an endomorphism with eigenvalue lambda that maps points with z = 1
// to points with z = 1.
#pragma once

#include <cstddef>
#include <vector>

#include "kavori/kit/detail/jacobian.hpp"
#include "kavori/kit/multiscalar.hpp"

namespace kavori {

namespace detail {

template <class F>
using point = typename F::point;

// The terms with a finite point and a scalar that is not 0 mod n: the points
// at z = 1, and for term i the parts parts[i * dim + j], j < dim, with
// k_i = sum_j parts[i * dim + j] lambda^j (mod n).
template <class F>
struct split_terms {
  int dim = 0;
  std::vector<point<F>> points;
  std::vector<signed_scalar> parts;

  split_terms(const point<F>* pts, const scalar_t* scalars, std::size_t count, const scalar_lattice& lattice)
      : dim(lattice.dim) {
    signed_scalar split[max_parts];
    for (std::size_t i = 0; i < count; ++i) {
      if (detail::isinfinity<F>(&pts[i])) continue;
      scalar_split(split, scalars[i], lattice);
      bool zero = true;
      for (int j = 0; j < dim; ++j) zero = zero && is_zero(split[j]);
      if (zero) continue;
      detail::set<F>(&points.emplace_back(), &pts[i]);
      parts.insert(parts.end(), split, split + dim);
    }
    std::vector<typename F::elem> prefix(points.size());
    detail::makeaffine_all<F>(points.data(), prefix.data(), points.size());
  }

  std::size_t size() const { return points.size(); }

  static bool is_zero(const signed_scalar& s) {
    return (s.magnitude[0] | s.magnitude[1] | s.magnitude[2] | s.magnitude[3]) == 0;
  }
};

}  // namespace detail

}  // namespace kavori
