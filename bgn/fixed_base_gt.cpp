#include "detail/fixed_base_gt.hpp"

#include <vector>

namespace kavori {

QuadripointPowerTables::QuadripointPowerTables(const Quadripoint& base)
    : tables{Table(*base[0]), Table(*base[1]), Table(*base[2]), Table(*base[3])} {}

void add_powers(Quadripoint& q, std::span<const QuadripointPowerTerm> terms) {
  std::vector<std::array<signed_scalar, 4>> parts(terms.size());
  for (std::size_t t = 0; t < terms.size(); ++t) {
    const Scalar::SecretScalar words = terms[t].exponent.to_scalar_t();
    scalar_split(parts[t].data(), words.expose(), detail::frobenius_lattice);
  }
  // All table terms of a component at once, so that fetching the entries
  // runs ahead across parts and bases.
  std::vector<TableTerm<GTGroup>> chosen(terms.size() * 4 * QuadripointPowerTables::Table::max_terms);
  for (std::size_t c = 0; c < 4; ++c) {
    // acc[i] gathers the powers by the parts k_i; acc[0] starts from q.
    std::array<fp12e_struct, 4> acc;
    acc[0] = *q[c];
    for (std::size_t i = 1; i < 4; ++i) GTGroup::set_neutral(acc[i]);
    std::size_t count = 0;
    for (std::size_t t = 0; t < terms.size(); ++t)
      for (std::size_t i = 0; i < 4; ++i)
        count += static_cast<std::size_t>(
            terms[t].base.component(c).terms(&chosen[count], acc[i], parts[t][i].magnitude, parts[t][i].negative != 0));
    add_terms(chosen.data(), count);
    fp12e_struct& result = acc[3];
    for (std::size_t i = 3; i-- > 0;) {
      fp12e_frobenius_p(&result, &result);
      GTGroup::add(result, result, acc[i]);
    }
    fp12e_set(q[c], &result);
  }
}

}  // namespace kavori
