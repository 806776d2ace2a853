/*
 * Gives the group order n as a scalar, random scalars other than 0, and inverses modulo n.
 */
#include "kavori/protocol/group_order.hpp"

#include <stdexcept>

namespace kavori {

const Scalar& group_order() {
  static const Scalar n(bn_n);
  return n;
}

Scalar random_nonzero_scalar() {
  Scalar s;
  // Draws again on 0, which has no inverse.
  do {
    s.set_random();
  } while (s == Scalar());
  return s;
}

Scalar inverse_modulo_order(const Scalar& s) {
  mpz_class inverse;
  if (mpz_invert(inverse.get_mpz_t(), s.value().get_mpz_t(), group_order().value().get_mpz_t()) == 0)
    throw std::invalid_argument("no inverse modulo the group order: the scalar is 0 modulo n");
  return Scalar(inverse);
}

}  // namespace kavori
