#include "kavori/bgn/bgn.hpp"

#include "detail/operation_counter.hpp"

namespace kavori {

namespace {

// A random matrix (a b; c d) with a != 0 and a d - b c = 1: a, b, c drawn in
// that order, then d = (b c + 1) / a, drawn again until a != 0 and d, like
// a, b and c, is below n (a private key's scalars are canonical exponents;
// d passes n with probability (p - n) / p, about 2^-128).
struct UnitMatrix {
  Scalar a, b, c, d;
};

UnitMatrix random_unit_matrix() {
  UnitMatrix m;
  static const mpz_class n = Scalar(bn_n).value();
  do {
    m.a.set_random();
    m.b.set_random();
    m.c.set_random();
    m.d = (m.b * m.c + Scalar(mpz_class(1))) / m.a;
  } while (m.a == Scalar() || m.d.value() >= n);
  return m;
}

// (x g, y g) in affine form, for a kit generator g of G1 or G2.
template <class Bipoint, class Point>
Bipoint affine_bipoint(const Point* g, const Scalar& x, const Scalar& y) {
  typename Bipoint::Record first, second;
  kavori::detail::counted_mult(x, first, g);
  kavori::detail::counted_mult(y, second, g);
  Bipoint b(first, second);
  b.make_affine();
  return b;
}

}  // namespace

BGN::BGN() {
  const UnitMatrix m1 = random_unit_matrix();
  const UnitMatrix m2 = random_unit_matrix();
  Scalar x1, y1, x2, y2;
  for (Scalar* s : {&x1, &y1, &x2, &y2}) s->set_random();
  const CurveBipoint g = affine_bipoint<CurveBipoint>(bn_curvegen, x1, y1);
  const CurveBipoint g_subgroup = affine_bipoint<CurveBipoint>(bn_curvegen, m1.a, m1.b);
  const TwistBipoint h = affine_bipoint<TwistBipoint>(bn_twistgen, x2, y2);
  const TwistBipoint h_subgroup = affine_bipoint<TwistBipoint>(bn_twistgen, m2.a, m2.b);
  public_key.set(g, h, g_subgroup, h_subgroup);
  private_key.set(public_key, m1.a, m1.b, m1.c, m1.d, m2.a, m2.b, m2.c, m2.d);
}

std::ostream& operator<<(std::ostream& out, const BGN& bgn) { return out << bgn.public_key << bgn.private_key; }

// Both keys are read into temporaries and must be halves of one pair; the
// private one keeps the current decryption limit, which is not part of the
// stream form.
std::istream& operator>>(std::istream& in, BGN& bgn) {
  BGNPublicKey public_key;
  BGNPrivateKey private_key;
  private_key.set_decryption_limit(bgn.get_decryption_limit());
  if (!(in >> public_key >> private_key)) return in;
  if (!private_key.matches(public_key)) {
    in.setstate(std::ios::failbit);
    return in;
  }
  bgn.public_key = public_key;
  bgn.private_key = std::move(private_key);
  return in;
}

}  // namespace kavori
