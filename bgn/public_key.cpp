/*
 * Encrypts scalars, adds and multiplies ciphertexts, and refreshes their randomness with multiples
 * of the subgroup generators. Curve ciphertexts can be added within their group or paired once
 * into GT, where addition remains possible. Encryption and rerandomization work from precomputed
 * tables, which depend on the six stored generators and rerandomizers. Code that changes one of
 * those fields must call build_tables afterwards, as set and the stream reader do, or ciphertexts
 * would mix old and new generators.
 */
#include "kavori/bgn/public_key.hpp"

#include "detail/operation_counter.hpp"

#include "detail/fixed_base.hpp"
#include "detail/fixed_base_groups.hpp"
#include "detail/fixed_base_gt.hpp"
#include "kavori/bgn/pairing.hpp"

namespace kavori {

// The fixed-base tables of one key's generators, built from its fields when
// the key is filled and shared read-only between its copies. Each operation
// adds multiples into the ciphertext with the kit's mixed additions, so the
// results equal those of scalar multiplications followed by additions.
class PublicKeyTables {
 public:
  PublicKeyTables(const CurveBipoint& g, const TwistBipoint& h, const CurveBipoint& g_subgroup,
                  const TwistBipoint& h_subgroup, const Quadripoint& q1, const Quadripoint& q2)
      : curvegen(g),
        twistgen(h),
        curve_subgroup_gen(g_subgroup),
        twist_subgroup_gen(h_subgroup),
        gt_rerandomizer_1(q1),
        gt_rerandomizer_2(q2) {}

  BipointTables<G1Group, CurveBipoint> curvegen;
  BipointTables<G2Group, TwistBipoint> twistgen;
  BipointTables<G1Group, CurveBipoint> curve_subgroup_gen;
  BipointTables<G2Group, TwistBipoint> twist_subgroup_gen;
  // Built from pairing(G, H') and pairing(G', H), where the prime marks a subgroup generator.
  QuadripointPowerTables gt_rerandomizer_1;
  QuadripointPowerTables gt_rerandomizer_2;
};

namespace {

// set_random draws against the group order bn_n, not against the modulus p of Scalar arithmetic.
Scalar random_scalar() {
  Scalar r;
  r.set_random();
  return r;
}

// c + subgroup_gen * r.
template <class Bipoint, class Tables>
Bipoint rerandomized(Bipoint c, const Tables& subgroup_gen, const Scalar& r) {
  // c was taken by value, so adding in place leaves the caller's ciphertext alone.
  subgroup_gen.add_multiple(c, r);
  return c;
}

// gen * m + subgroup_gen * r.
template <class Bipoint, class Tables>
Bipoint encryption(const Tables& gen, const Tables& subgroup_gen, const Scalar& m, const Scalar& r) {
  // Starts as the neutral bipoint, to which both multiples are added. For m = 0 just the subgroup
  // part remains, so encryptions of 0 still differ with r.
  Bipoint c;
  gen.add_multiple(c, m);
  subgroup_gen.add_multiple(c, r);
  return c;
}

// b with both components at z = 1 by one shared inversion.
template <class Group, class Bipoint>
Bipoint affine(const Bipoint& b) {
  // Works on copies; the caller's bipoint keeps its coordinates.
  typename Group::Element points[2] = {*b[0], *b[1]};
  Group::normalize(points);
  return Bipoint(&points[0], &points[1]);
}

// pairing(c, t) on affine copies: the pairing would otherwise make each G1
// component affine once for each of its two lines, and each G2 component
// once, at an inversion each. The value does not depend on the coordinates.
Quadripoint affine_pairing(const CurveBipoint& c, const TwistBipoint& t) {
  return pairing(affine<G1Group>(c), affine<G2Group>(t));
}

}  // namespace

// Gives a default key tables as well, so that the operations never meet a null pointer.
BGNPublicKey::BGNPublicKey() { build_tables(); }

// Makes a new object and leaves the old one untouched, because copies of this key may still share
// it and must go on using tables that fit their own fields.
void BGNPublicKey::build_tables() {
  tables = std::make_shared<const PublicKeyTables>(bipoint_curvegen, bipoint_twistgen, bipoint_curve_subgroup_gen,
                                                   bipoint_twist_subgroup_gen, quadripoint_subgroup_gen_1,
                                                   quadripoint_subgroup_gen_2);
}

void BGNPublicKey::encrypt(CurveBipoint& out, const Scalar& m) const {
  kavori::detail::count_operation(kavori::Operation::g1_encryption);
  out = encryption<CurveBipoint>(tables->curvegen, tables->curve_subgroup_gen, m, random_scalar());
}

// With r given the result is fixed: the same m and r yield an equal ciphertext, where the overload
// above draws a new r for each call.
void BGNPublicKey::encrypt(CurveBipoint& out, const Scalar& m, const Scalar& r) const {
  kavori::detail::count_operation(kavori::Operation::g1_encryption);
  out = encryption<CurveBipoint>(tables->curvegen, tables->curve_subgroup_gen, m, r);
}

void BGNPublicKey::encrypt(TwistBipoint& out, const Scalar& m) const {
  kavori::detail::count_operation(kavori::Operation::g2_encryption);
  out = encryption<TwistBipoint>(tables->twistgen, tables->twist_subgroup_gen, m, random_scalar());
}

// The two calls draw separate scalars, so the halves share m but no randomness.
void BGNPublicKey::encrypt(CurveBipoint& out1, TwistBipoint& out2, const Scalar& m) const {
  encrypt(out1, m);
  encrypt(out2, m);
}

// (g m1 + g' r1) + (g m2 + g' r2) = g (m1 + m2) + g' (r1 + r2), so ciphertexts of 3 and 4 add to
// one of 7. The rerandomization then shifts the g' part by a fresh multiple.
CurveBipoint BGNPublicKey::homomorphic_addition(const CurveBipoint& x, const CurveBipoint& y) const {
  return rerandomize(x + y);
}

TwistBipoint BGNPublicKey::homomorphic_addition(const TwistBipoint& x, const TwistBipoint& y) const {
  return rerandomize(x + y);
}

Quadripoint BGNPublicKey::homomorphic_addition(const Quadripoint& x, const Quadripoint& y) const {
  return rerandomize(x + y);
}

// Expanding the pairing of g m1 + g' r1 with h m2 + h' r2 leaves pairing(g, h) * (m1 m2) and terms
// that contain g' or h', which the private projection removes. Ciphertexts of 3 and 4 thus give
// one of 12.
Quadripoint BGNPublicKey::homomorphic_multiplication(const CurveBipoint& c, const TwistBipoint& t) const {
  return rerandomize(affine_pairing(c, t));
}

// The result follows from x and y alone. This suits intermediate sums, where one rerandomization
// at the end covers the whole chain.
CurveBipoint BGNPublicKey::homomorphic_addition_no_rerandomize(const CurveBipoint& x, const CurveBipoint& y) const {
  return x + y;
}

TwistBipoint BGNPublicKey::homomorphic_addition_no_rerandomize(const TwistBipoint& x, const TwistBipoint& y) const {
  return x + y;
}

Quadripoint BGNPublicKey::homomorphic_addition_no_rerandomize(const Quadripoint& x, const Quadripoint& y) const {
  return x + y;
}

Quadripoint BGNPublicKey::homomorphic_multiplication_no_rerandomize(const CurveBipoint& c,
                                                                    const TwistBipoint& t) const {
  return affine_pairing(c, t);
}

Quadripoint BGNPublicKey::homomorphic_sum_of_products_no_rerandomize(std::span<const CurveBipoint> c,
                                                                     std::span<const PreparedTwistBipoint> t) const {
  return pairing_sum(c, t);
}

// Rerandomizes once for the entire sum; adding k results of homomorphic_multiplication would do it
// at least k times.
Quadripoint BGNPublicKey::homomorphic_sum_of_products(std::span<const CurveBipoint> c,
                                                      std::span<const PreparedTwistBipoint> t) const {
  return rerandomize(pairing_sum(c, t));
}

CurveBipoint BGNPublicKey::rerandomize(const CurveBipoint& c) const {
  kavori::detail::count_operation(kavori::Operation::g1_rerandomization);
  return rerandomized(c, tables->curve_subgroup_gen, random_scalar());
}

CurveBipoint BGNPublicKey::rerandomize(const CurveBipoint& c, const Scalar& r) const {
  kavori::detail::count_operation(kavori::Operation::g1_rerandomization);
  return rerandomized(c, tables->curve_subgroup_gen, r);
}

// Leaves the counting to the overload below; a count here as well would record one rerandomization
// twice.
TwistBipoint BGNPublicKey::rerandomize(const TwistBipoint& c) const { return rerandomize(c, random_scalar()); }

TwistBipoint BGNPublicKey::rerandomize(const TwistBipoint& c, const Scalar& r) const {
  kavori::detail::count_operation(kavori::Operation::g2_rerandomization);
  return rerandomized(c, tables->twist_subgroup_gen, r);
}

// q + pairing(G, H') * r1 + pairing(G', H) * r2, r1 drawn before r2.
Quadripoint BGNPublicKey::rerandomize(const Quadripoint& q) const {
  kavori::detail::count_operation(kavori::Operation::gt_rerandomization);
  const Scalar r1 = random_scalar();
  const Scalar r2 = random_scalar();
  Quadripoint result = q;
  // Two independent scalars are needed because a product carries randomness in both directions,
  // from G' on the curve side and H' on the twist side. Both powers go to add_powers in one call.
  const QuadripointPowerTerm terms[] = {{tables->gt_rerandomizer_1, r1}, {tables->gt_rerandomizer_2, r2}};
  add_powers(result, terms);
  return result;
}

CurveBipoint BGNPublicKey::get_bipoint_curvegen() const { return bipoint_curvegen; }
TwistBipoint BGNPublicKey::get_bipoint_twistgen() const { return bipoint_twistgen; }
CurveBipoint BGNPublicKey::get_bipoint_curve_subgroup_gen() const { return bipoint_curve_subgroup_gen; }
TwistBipoint BGNPublicKey::get_bipoint_twist_subgroup_gen() const { return bipoint_twist_subgroup_gen; }

void BGNPublicKey::set(const CurveBipoint& curvegen, const TwistBipoint& twistgen,
                       const CurveBipoint& curve_subgroup_gen, const TwistBipoint& twist_subgroup_gen) {
  bipoint_curvegen = curvegen;
  bipoint_twistgen = twistgen;
  bipoint_curve_subgroup_gen = curve_subgroup_gen;
  bipoint_twist_subgroup_gen = twist_subgroup_gen;
  // Computed once here, so that rerandomizing in GT needs no pairing.
  quadripoint_subgroup_gen_1 = pairing(curvegen, twist_subgroup_gen);
  quadripoint_subgroup_gen_2 = pairing(curve_subgroup_gen, twistgen);
  // Comes last, since the tables are built from all six fields assigned above.
  build_tables();
}

// The last two values could be derived from the first four, but they are written too, and the
// reader recomputes them and compares. Both operators must keep this order.
std::ostream& operator<<(std::ostream& out, const BGNPublicKey& key) {
  return out << key.bipoint_curvegen << key.bipoint_twistgen << key.bipoint_curve_subgroup_gen
             << key.bipoint_twist_subgroup_gen << key.quadripoint_subgroup_gen_1 << key.quadripoint_subgroup_gen_2;
}

std::istream& operator>>(std::istream& in, BGNPublicKey& key) {
  // Locals take the input, so a short or refused stream leaves key and its tables unchanged.
  CurveBipoint curvegen, curve_subgroup_gen;
  TwistBipoint twistgen, twist_subgroup_gen;
  Quadripoint rerandomizer_1, rerandomizer_2;
  if (!(in >> curvegen >> twistgen >> curve_subgroup_gen >> twist_subgroup_gen >> rerandomizer_1 >> rerandomizer_2))
    return in;
  // What set would derive, subgroup generators that add randomness, and
  // generators that are neither neutral nor the subgroup generator itself
  // (under which every ciphertext would decrypt to 0; a general dependence
  // of the two needs the private key to see).
  if (curve_subgroup_gen == CurveBipoint() || twist_subgroup_gen == TwistBipoint() || curvegen == CurveBipoint() ||
      twistgen == TwistBipoint() || curvegen == curve_subgroup_gen || twistgen == twist_subgroup_gen ||
      rerandomizer_1 != pairing(curvegen, twist_subgroup_gen) || rerandomizer_2 != pairing(curve_subgroup_gen, twistgen)) {
    in.setstate(std::ios::failbit);
    return in;
  }
  // Assigns the fields directly instead of calling set, which would compute the two pairings just
  // verified a second time.
  key.bipoint_curvegen = curvegen;
  key.bipoint_twistgen = twistgen;
  key.bipoint_curve_subgroup_gen = curve_subgroup_gen;
  key.bipoint_twist_subgroup_gen = twist_subgroup_gen;
  key.quadripoint_subgroup_gen_1 = rerandomizer_1;
  key.quadripoint_subgroup_gen_2 = rerandomizer_2;
  // Needed here because set, which would otherwise rebuild the tables, is bypassed.
  key.build_tables();
  return in;
}

}  // namespace kavori
