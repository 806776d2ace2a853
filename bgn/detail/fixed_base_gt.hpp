// Fixed-base powers in GT along the Frobenius. On GT the map x -> x^p is the
// power by lambda = p mod n = 6u^2, and the kit splits any exponent as
// e = k0 + k1 lambda + k2 lambda^2 + k3 lambda^3 (mod n) with |k_i| < 2^66
// (scalar_split with frobenius_lattice). So one table of x over 66-bit
// multipliers serves all four parts, by Horner's rule in the Frobenius:
//   x^e = ((T3^p T2)^p T1)^p T0,  T_i = x^(k_i),
// and the parts of several bases with one accumulator share the three
// Frobenius maps and three multiplications.
//
// Width 11: six windows of 1,024 entries and the carry entry, 2.4 MB per
// element, so a quadripoint's tables take 9.4 MB; a power costs about six
// multiplications per part.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "kavori/bgn/quadripoint.hpp"
#include "kavori/bgn/scalar.hpp"
#include "fixed_base.hpp"
#include "fixed_base_groups.hpp"

namespace kavori {

// The tables of the four components of a fixed quadripoint.
class QuadripointPowerTables {
 public:
  static constexpr int part_bits = 66;
  using Table = FixedBaseTable<GTGroup, part_bits>;

  explicit QuadripointPowerTables(const Quadripoint& base);
  const Table& component(std::size_t c) const { return tables[c]; }

 private:
  std::array<Table, 4> tables;
};

// A base with its exponent.
struct QuadripointPowerTerm {
  const QuadripointPowerTables& base;
  const Scalar& exponent;
};

// q := q + t.base * t.exponent for every term t (componentwise powers in GT,
// exponents reduced mod n). Each exponent is split once; each component of q
// takes its digits from every term, then the three Frobenius steps.
void add_powers(Quadripoint& q, std::span<const QuadripointPowerTerm> terms);

}  // namespace kavori
