// Scalar multiplication by interleaved width-w NAF, with scalars split along
// an efficient endomorphism (Gallant-Lambert-Vanstone for G1,
// Galbraith-Lin-Scott for G2 and GT). Shared by G1, G2 and GT, as is the
// signed fixed-window recoding of the fixed-base tables (the kit's tables of
// the generators and those of bgn/).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "kavori/kit/constants.hpp"
#include "kavori/kit/detail/jacobian.hpp"
#include "kavori/kit/scalar.hpp"

namespace kavori {

// A signed integer below 2^256 in absolute value.
struct signed_scalar {
  scalar_t magnitude;
  int negative;
};

// c2 u^2 + c1 u + c0 for the curve parameter u (bn_u), at compile time.
constexpr signed_scalar scalar_poly_u(int c2, int c1, int c0) {
  __extension__ typedef unsigned __int128 u128;
  const u128 u = bn_u;
  u128 plus = 0, minus = 0;
  (c2 >= 0 ? plus : minus) += (u128)(c2 >= 0 ? c2 : -c2) * u * u;
  (c1 >= 0 ? plus : minus) += (u128)(c1 >= 0 ? c1 : -c1) * u;
  (c0 >= 0 ? plus : minus) += (u128)(c0 >= 0 ? c0 : -c0);
  const bool negative = minus > plus;
  const u128 magnitude = negative ? minus - plus : plus - minus;
  return {{(uint64_t)magnitude, (uint64_t)(magnitude >> 64), 0, 0}, negative};
}

// Splitting data for an endomorphism with eigenvalue lambda on a group of
// order n: rows of a reduced basis of the lattice
// {(a_0, ..., a_{d-1}) : a_0 + a_1 lambda + ... + a_{d-1} lambda^{d-1} = 0 mod n}
// (d <= 4), and round(2^256 (B^-1)_{0,j}), the first row of the inverse basis
// scaled for Babai's rounding.
struct scalar_lattice {
  int dim;
  signed_scalar basis[4][4];
  signed_scalar rounding[4];
};

// Writes parts[0 .. lattice.dim) with k = sum_j parts[j] lambda^j (mod n) and
// every part short (about n^(1/d)): Babai's rounding of (k mod n, 0, ..., 0)
// to the lattice, with the division by n replaced by the scaled inverse.
// Valid for every four-word k.
void scalar_split(signed_scalar parts[], const scalar_t k, const scalar_lattice& lattice);

// Width-w NAF of k (2 <= w <= 7): k = sum_i digits[i] 2^i with every nonzero
// digit odd and below 2^(w-1) in absolute value, and at most one nonzero digit
// in any w consecutive ones. Returns the number of digits (at most 257).
int scalar_wnaf(signed char digits[257], const scalar_t k, int w);

// Bits pos ... pos + width - 1 of k (zero above bit 255), width < 64.
inline unsigned window_bits(const scalar_t k, int pos, int width) {
  if (pos >= 256) return 0;
  const int word = pos / 64;
  const int shift = pos % 64;
  std::uint64_t bits = k[word] >> shift;
  if (shift + width > 64 && word < 3) bits |= k[word + 1] << (64 - shift);
  return static_cast<unsigned>(bits & ((std::uint64_t{1} << width) - 1));
}

// The signed base-2^width digits of k < 2^(width windows), least significant
// first, and the final carry as digit number `windows`:
// k = sum of d_i 2^(width i), |d_i| <= 2^(width-1), d_windows in {0, 1}.
template <int width, int windows>
std::array<int, windows + 1> signed_window_digits(const scalar_t k) {
  constexpr int half = 1 << (width - 1);
  std::array<int, windows + 1> digits{};
  int carry = 0;
  for (int i = 0; i < windows; ++i) {
    const int chunk = static_cast<int>(window_bits(k, i * width, width)) + carry;
    carry = chunk > half ? 1 : 0;
    digits[static_cast<std::size_t>(i)] = chunk - (carry << width);
  }
  digits[windows] = carry;
  return digits;
}

namespace detail {

inline constexpr int max_parts = 4;
inline constexpr int max_width = 6;

// Galbraith-Lin-Scott splitting for lambda = p mod n = 6u^2, the eigenvalue of
// the p-power Frobenius on G2 (twisted back to E') and on GT: an LLL-reduced
// basis of the lattice (determinant n) whose entries are small multiples of
// u; the four parts are below 2^66.
inline constexpr scalar_lattice frobenius_lattice = {
    4,
    {{scalar_poly_u(0, 2, 0), scalar_poly_u(0, 1, 1), scalar_poly_u(0, -1, 0), scalar_poly_u(0, 1, 0)},
     {scalar_poly_u(0, -1, 0), scalar_poly_u(0, 1, 0), scalar_poly_u(0, -1, 0), scalar_poly_u(0, -2, -1)},
     {scalar_poly_u(0, 1, 1), scalar_poly_u(0, 1, 0), scalar_poly_u(0, 1, 0), scalar_poly_u(0, -2, 0)},
     {scalar_poly_u(0, 2, 1), scalar_poly_u(0, -1, 0), scalar_poly_u(0, -1, -1), scalar_poly_u(0, -1, 0)}},
    {{{0x25c614b035c14ab3ULL, 0xcbd05128b773f68fULL, 0x78bdb2d8d14bb3cfULL, 0}, 0},
     {{0x750054446c121a28ULL, 0x217eaa95b74964cdULL, 0x78bdb2d8d14bb3d1ULL, 0}, 1},
     {{0xb74e28f3e01f3088ULL, 0x217eaa95b74964ceULL, 0x78bdb2d8d14bb3d1ULL, 0}, 0},
     {{0xd3d969ecb20b8ef8ULL, 0x217eaa95b74964ccULL, 0x78bdb2d8d14bb3d1ULL, 0}, 0}}};

// A group written multiplicatively or additively, for mul_vartime: G::elem,
// and set, twice (rop = 2 op), sum (rop = a + b, any aliasing), neg,
// setneutral and isneutral.
//
// A table of odd multiples for mul_vartime, built by the group's own
// operations: op, 3 op, ..., (2 size - 1) op by repeated sums with 2 op,
// brought at once by G::normalize to the form in which sum is cheapest, and
// their images under G::endo (an endomorphism that keeps that form) for the
// other parts. build(op, count, size) fills count rows of size entries and
// says whether it could, entry(part, index) is (2 index + 1) endo^part(op)
// in the form sum takes, and finish(rop) turns a sum of entries into the
// group element it stands for.
template <class G>
struct odd_multiple_table {
  using elem = typename G::elem;
  static constexpr int max_size = 1 << (max_width - 2);
  elem rows[max_parts][max_size];

  bool build(const elem* op, int count, int size) {
    elem twice;
    G::set(&rows[0][0], op);
    G::twice(&twice, op);
    for (int i = 1; i < size; ++i) G::sum(&rows[0][i], &rows[0][i - 1], &twice);
    G::template normalize<max_size>(rows[0], size);
    for (int j = 1; j < count; ++j)
      for (int i = 0; i < size; ++i) G::endo(&rows[j][i], &rows[j - 1][i]);
    return true;
  }
  const elem* entry(int part, int index) const { return &rows[part][index]; }
  void finish(elem*) const {}
};

// The points of a curve in Jacobian coordinates, F as in
// kavori/kit/detail/jacobian.hpp with F::endo mapping points with z = 1 to
// points with z = 1.
template <class F>
struct jacobian_group {
  using elem = detail::point<F>;
  static void set(elem* rop, const elem* op) { detail::set<F>(rop, op); }
  static void twice(elem* rop, const elem* op) { detail::dbl<F>(rop, op); }
  static void sum(elem* rop, const elem* a, const elem* b) { detail::add<F>(rop, a, b); }
  static void neg(elem* rop, const elem* op) { detail::neg<F>(rop, op); }
  static void setneutral(elem* rop) { detail::setneutral<F>(rop); }
  static int isneutral(const elem* op) { return detail::isinfinity<F>(op); }
};

// The table for jacobian_group: the odd multiples with one z
// (detail::odd_multiples), so that they are affine points of an isomorphic
// curve and every addition of the main loop is a mixed one, with no
// inversion; the result is brought back by one multiplication of its z. The
// endomorphism must commute with that isomorphism: it does for G1's
// (x, y) -> (beta x, y), and for G2's psi, which conjugates, once z is in F_p,
// so there F::scale_for_endo(lambda, z) gives the lambda that takes z there
// (conj(z): z conj(z) is a norm).
template <class F>
struct jacobian_table {
  using elem = detail::point<F>;
  static constexpr int max_size = 1 << (max_width - 2);
  elem rows[max_parts][max_size];
  typename F::elem z;

  bool build(const elem* op, int count, int size) {
    if (!detail::odd_multiples<F, max_size>(rows[0], &z, op, size)) return false;
    if constexpr (requires(typename F::elem* r, const typename F::elem* a) { F::scale_for_endo(r, a); }) {
      if (count > 1) {
        typename F::elem lambda;
        F::scale_for_endo(&lambda, &z);
        detail::rescale<F>(rows[0], size, &lambda);
        F::mul(&z, &z, &lambda);
      }
    }
    for (int j = 1; j < count; ++j)
      for (int i = 0; i < size; ++i) F::endo(&rows[j][i], &rows[j - 1][i]);
    return true;
  }
  const elem* entry(int part, int index) const { return &rows[part][index]; }
  void finish(elem* rop) const { F::mul(&rop->m_z, &rop->m_z, &z); }
};

// rop = sum_j parts[j] * endo^j(op), j < count, by interleaved width-w NAF
// (Moeller's interleaving): a Table of the odd multiples op, 3 op, ...,
// (2^(w-1) - 1) op and their images under the endomorphism for the other
// parts, and one shared chain of doublings with one addition per nonzero
// digit. A table that cannot be built at width w (Table::build returns
// false: a jacobian_table for a point of tiny order) is built at width 2,
// the point alone, which always succeeds. Correct for every element and
// every part (including zero and multiples of the element's order); rop may
// alias op.
template <class G, class Table = odd_multiple_table<G>>
void mul_vartime(typename G::elem* rop, const typename G::elem* op, const signed_scalar* parts, int count, int w) {
  using elem = typename G::elem;
  if (G::isneutral(op)) return G::setneutral(rop);
  Table table;
  if (!table.build(op, count, 1 << (w - 2))) {
    w = 2;
    table.build(op, count, 1);
  }

  signed char digits[max_parts][257];
  int length[max_parts], top = 0;
  for (int j = 0; j < count; ++j) {
    length[j] = scalar_wnaf(digits[j], parts[j].magnitude, w);
    if (length[j] > top) top = length[j];
  }

  elem term;
  G::setneutral(rop);
  for (int i = top - 1; i >= 0; --i) {
    if (!G::isneutral(rop)) G::twice(rop, rop);
    for (int j = 0; j < count; ++j) {
      const int digit = i < length[j] ? digits[j][i] : 0;
      if (digit == 0) continue;
      const elem* entry = table.entry(j, (digit < 0 ? -digit : digit) / 2);
      if ((digit < 0) != (parts[j].negative != 0)) {
        G::neg(&term, entry);
        entry = &term;
      }
      G::sum(rop, rop, entry);
    }
  }
  table.finish(rop);
}

}  // namespace detail

}  // namespace kavori
