/*
 * Decrypts ciphertexts in both curve groups and in GT. A projection built from the secret matrix
 * entries removes the random part of a ciphertext, and a table search then finds how often the
 * projected generator goes into the rest. The entries and projected generators are the primary
 * state; the exponents and the three tables are derived from them. Whoever changes the entries
 * must therefore call derive_exponents before pi_T or gt_key, and reset_tables last, as set and
 * the stream reader do.
 */
#include "kavori/bgn/private_key.hpp"

#include "detail/operation_counter.hpp"

#include <string>
#include <utility>

#include "detail/coefficient_hash.hpp"
#include "detail/discrete_log_table_impl.hpp"
#include "detail/fixed_base_groups.hpp"
#include "kavori/bgn/pairing.hpp"

namespace kavori {

// The GT table's elements are single GT elements, always canonical.
template <>
struct DiscreteLogTraits<BGNPrivateKey::GtKey> {
  using Group = GTGroup;
  static constexpr std::size_t components = 1;
  static const fp12e_struct& component(const BGNPrivateKey::GtKey& key, std::size_t) { return key.value; }
  static void make_canonical(BGNPrivateKey::GtKey&) {}
  static void make_all_canonical(std::span<BGNPrivateKey::GtKey>) {}
};

// Has to follow the traits specialization above, which must be declared before anything
// instantiates its use.
template class DiscreteLogTable<BGNPrivateKey::GtKey, BGNPrivateKey::GtKeyHash>;

const char* ciphertext_kind_name(CiphertextKind kind) {
  switch (kind) {
    case CiphertextKind::curve:
      return "CurveBipoint";
    case CiphertextKind::twist:
      return "TwistBipoint";
    case CiphertextKind::gt:
      break;
  }
  return "Quadripoint";
}

// For a curve ciphertext and limit 1000 the text ends in "of this CurveBipoint is not within the
// decryption limit 1000". The kind and limit are also kept as fields, so a handler need not parse
// it.
DecryptionLimitError::DecryptionLimitError(CiphertextKind kind, std::uint64_t limit)
    : std::range_error(std::string("BGN decryption: the plaintext of this ") + ciphertext_kind_name(kind) +
                       " is not within the decryption limit " + std::to_string(limit)),
      ciphertext_kind(kind),
      search_limit(limit) {}

namespace {

// (x w, y w) with w = a C1 - b C0: the values of the four products
// x (b C0), x (a C1), y (b C0), y (a C1) of the literal projection, with two
// scalar multiplications fewer.
template <class Group, class Bipoint>
Bipoint project(const Bipoint& c, const Scalar& a, const Scalar& b, const Scalar& x, const Scalar& y) {
  // A bipoint with a C1 = b C0 gives a neutral w and so a neutral result. The public subgroup
  // generators are of this form when the keys match, which is how the randomness drops out.
  typename Bipoint::Record t, u, w;
  kavori::detail::counted_mult(b, t, c[0]);
  Group::negate(*t, *t);
  kavori::detail::counted_mult(a, u, c[1]);
  Group::add(*w, *t, *u);
  Bipoint result;
  kavori::detail::counted_mult(x, result[0], w);
  kavori::detail::counted_mult(y, result[1], w);
  return result;
}

// Multiplies as plain integers, because Scalar's own product would reduce mod p while the
// exponents count mod n. With toy moduli p = 11 and n = 7, 3 * 5 = 15 is 1 mod 7, but reducing mod
// 11 first gives 4.
mpz_class product(const Scalar& x, const Scalar& y) { return x.value() * y.value(); }

// Sets a stream's format flags for the decimal scalars of the byte form and
// puts the caller's flags back on every way out, a thrown stream exception
// included.
class FormatFlags {
 public:
  // Replaces the whole flag set, not just the base, so a caller's showpos or hex cannot reach the
  // scalars. flags returns the former set, which the destructor needs.
  FormatFlags(std::ios_base& stream, std::ios_base::fmtflags flags) : stream(stream), saved(stream.flags(flags)) {}
  ~FormatFlags() { stream.flags(saved); }
  FormatFlags(const FormatFlags&) = delete;
  FormatFlags& operator=(const FormatFlags&) = delete;

 private:
  std::ios_base& stream;
  std::ios_base::fmtflags saved;
};

// (a b; c d) has a != 0 and a d - b c = 1 in Scalar arithmetic (mod p).
bool unit_matrix(const Scalar& a, const Scalar& b, const Scalar& c, const Scalar& d) {
  return Scalar(a.value()) != Scalar() && a * d - b * c == Scalar(mpz_class(1));
}

// g is not the neutral bipoint and lies in the image {(c w, d w)} of its
// projection: d g0 = c g1.
template <class Bipoint>
bool projected_generator(const Bipoint& g, const Scalar& c, const Scalar& d) {
  return g != Bipoint() && Bipoint::equal((g * d)[0], (g * c)[1]);
}

}  // namespace

// The group law of GT is multiplication in F_p12. Writing it as + here, and powers as * below,
// lets the same table template serve GT and the two additive groups.
BGNPrivateKey::GtKey BGNPrivateKey::GtKey::operator+(const GtKey& b) const {
  GtKey sum;
  fp12e_mul(&sum.value, &value, &b.value);
  return sum;
}

BGNPrivateKey::GtKey BGNPrivateKey::GtKey::operator*(const Scalar& k) const {
  GtKey power;
  k.mult(&power.value, &value);
  return power;
}

bool BGNPrivateKey::GtKey::operator==(const GtKey& b) const { return fp12e_iseq(&value, &b.value); }

std::size_t BGNPrivateKey::GtKeyHash::operator()(const GtKey& key) const { return coefficient_hash(key.value); }

CurveBipoint BGNPrivateKey::pi_1(const CurveBipoint& c) const { return project<G1Group>(c, a1, b1, c1, d1); }

TwistBipoint BGNPrivateKey::pi_2(const TwistBipoint& c) const { return project<G2Group>(c, a2, b2, c2, d2); }

// One product of four powers; all exponents are reduced mod n, the order of
// GT.
void BGNPrivateKey::fold(fp12e_t e, const Quadripoint& q) const {
  const GtPowers components[4] = {GtPowers(*q[0]), GtPowers(*q[1]), GtPowers(*q[2]), GtPowers(*q[3])};
  gt_power_product(e, components, fold_exponents.data(), 4);
}

// E, then its four powers E^(x y) from one precomputation.
Quadripoint BGNPrivateKey::pi_T(const Quadripoint& q) const {
  fp12e_t e;
  fold(e, q);
  const GtPowers e_powers(*e);
  Quadripoint result;
  for (std::size_t j = 0; j < 4; ++j) gt_power_product(result[j], &e_powers, &pair_exponents[j], 1);
  return result;
}

// Computes a single component of pi_T. One is enough for a search, since all four are powers of
// the same E, and it saves three powers. The component must be one whose exponent is not 0 mod n,
// or the key would be 1 for every plaintext.
BGNPrivateKey::GtKey BGNPrivateKey::gt_key(const Quadripoint& q) const {
  fp12e_t e;
  fold(e, q);
  const GtPowers e_powers(*e);
  GtKey key;
  gt_power_product(&key.value, &e_powers, &pair_exponents[gt_key_component], 1);
  return key;
}

// Takes the same component as gt_key, so that a ciphertext of m has this generator to the power m
// as its key.
BGNPrivateKey::GtKey BGNPrivateKey::gt_key_generator() const { return GtKey{*gtgen[gt_key_component]}; }

Scalar BGNPrivateKey::found(std::optional<std::uint64_t> plaintext, CiphertextKind kind) const {
  if (!plaintext) throw DecryptionLimitError(kind, decryption_limit);
  return Scalar(mpz_class(static_cast<unsigned long>(*plaintext)));
}

Scalar BGNPrivateKey::decrypt(const CurveBipoint& c) {
  kavori::detail::count_operation(kavori::Operation::g1_decryption);
  // For c = g * m + g' * r the projection gives pi_1(g) * m, as g' projects to the neutral
  // bipoint. The table's base is pi_1(g), so the search yields m.
  return found(curve_table.find(pi_1(c), decryption_limit, linear_window), CiphertextKind::curve);
}

Scalar BGNPrivateKey::decrypt(const TwistBipoint& c) {
  kavori::detail::count_operation(kavori::Operation::g2_decryption);
  return found(twist_table.find(pi_2(c), decryption_limit, linear_window), CiphertextKind::twist);
}

Scalar BGNPrivateKey::decrypt(const Quadripoint& c) {
  kavori::detail::count_operation(kavori::Operation::gt_decryption);
  return found(gt_table.find(gt_key(c), decryption_limit, linear_window), CiphertextKind::gt);
}

// Accepts 2^32 itself. The tables stay as they are; later searches use the new limit, and a
// refused one leaves the old in force.
void BGNPrivateKey::set_decryption_limit(std::uint64_t limit) {
  if (limit > max_decryption_limit)
    throw std::invalid_argument("BGN decryption limit " + std::to_string(limit) + " is above 2^32");
  decryption_limit = limit;
}

void BGNPrivateKey::set(const BGNPublicKey& pub, const Scalar& a1, const Scalar& b1, const Scalar& c1,
                        const Scalar& d1, const Scalar& a2, const Scalar& b2, const Scalar& c2, const Scalar& d2) {
  this->a1 = a1;
  this->b1 = b1;
  this->c1 = c1;
  this->d1 = d1;
  this->a2 = a2;
  this->b2 = b2;
  this->c2 = c2;
  this->d2 = d2;
  // pi_T below reads the exponents derived here, so this cannot move after it.
  derive_exponents();
  const CurveBipoint g = pub.get_bipoint_curvegen();
  const TwistBipoint h = pub.get_bipoint_twistgen();
  curvegen = pi_1(g);
  twistgen = pi_2(h);
  gtgen = pi_T(pairing(g, h));
  reset_tables();
}

Scalar BGNPrivateKey::get_max_checked(CiphertextKind kind) const {
  std::uint64_t top = gt_table.top();
  if (kind == CiphertextKind::curve) top = curve_table.top();
  if (kind == CiphertextKind::twist) top = twist_table.top();
  return Scalar(mpz_class(static_cast<unsigned long>(top)));
}

std::size_t BGNPrivateKey::get_table_size(CiphertextKind kind) const {
  switch (kind) {
    case CiphertextKind::curve:
      return curve_table.size();
    case CiphertextKind::twist:
      return twist_table.size();
    case CiphertextKind::gt:
      break;
  }
  return gt_table.size();
}

void BGNPrivateKey::derive_exponents() {
  // Pairing a1 C1 - b1 C0 with a2 T1 - b2 T0 expands to these exponents, for the components in the
  // order C0 T0, C0 T1, C1 T0, C1 T1. Just the mixed terms are negative.
  fold_exponents = {gt_exponent(product(b1, b2)), gt_exponent(-product(b1, a2)),
                    gt_exponent(-product(a1, b2)), gt_exponent(product(a1, a2))};
  const mpz_class pairs[4] = {product(c1, c2), product(c1, d2), product(d1, c2), product(d1, d2)};
  // Passing bn_n through Scalar reduces it mod p, which changes nothing because n is below p.
  const mpz_class n = Scalar(bn_n).value();
  gt_key_component = 0;
  // Runs from 3 down to 0, so the last assignment leaves the lowest index with a usable exponent.
  // If the first two products are multiples of n and the third is not, index 2 is kept.
  for (std::size_t j = 4; j-- > 0;) {
    pair_exponents[j] = gt_exponent(pairs[j]);
    if (pairs[j] % n != 0) gt_key_component = j;
  }
}

// Fresh tables replace the old ones whole, as entries for an earlier generator would give wrong
// plaintexts. gt_key_generator needs gtgen and gt_key_component to be current.
void BGNPrivateKey::reset_tables() {
  curve_table = DiscreteLogTable<CurveBipoint, CurveBipointHash>(curvegen);
  twist_table = DiscreteLogTable<TwistBipoint, TwistBipointHash>(twistgen);
  gt_table = DiscreteLogTable<GtKey, GtKeyHash>(gt_key_generator());
}

// Uses just the matrices and generators, no derived exponents or tables, so the reader can call it
// before building those. The scalar tests come first and the costly pairing runs only if all
// others pass.
bool BGNPrivateKey::is_consistent() const {
  return unit_matrix(a1, b1, c1, d1) && unit_matrix(a2, b2, c2, d2) && projected_generator(curvegen, c1, d1) &&
         projected_generator(twistgen, c2, d2) && gtgen == pairing(curvegen, twistgen);
}

// The first two tests say that the generators are the ones set would compute from pub; the last
// two, that the randomness of pub's ciphertexts vanishes under the projections.
bool BGNPrivateKey::matches(const BGNPublicKey& pub) const {
  return pi_1(pub.get_bipoint_curvegen()) == curvegen && pi_2(pub.get_bipoint_twistgen()) == twistgen &&
         pi_1(pub.get_bipoint_curve_subgroup_gen()) == CurveBipoint() &&
         pi_2(pub.get_bipoint_twist_subgroup_gen()) == TwistBipoint();
}

std::ostream& operator<<(std::ostream& out, const BGNPrivateKey& key) {
  {
    const FormatFlags decimal(out, std::ios::dec);
    // A space follows the eighth scalar too; the reader counts on it before the generators begin.
    for (const Scalar* s : {&key.a1, &key.b1, &key.c1, &key.d1, &key.a2, &key.b2, &key.c2, &key.d2}) out << *s << ' ';
  }
  return out << key.curvegen << key.twistgen << key.gtgen;
}

std::istream& operator>>(std::istream& in, BGNPrivateKey& key) {
  Scalar scalars[8];
  {
    const FormatFlags decimal(in, std::ios::dec | std::ios::skipws);
    for (Scalar& s : scalars) {
      if (!(in >> s)) break;
      // Takes exactly one character. Skipping whitespace after the eighth scalar could swallow
      // leading bytes of the generators.
      if (in.get() != ' ') in.setstate(std::ios::failbit);
    }
  }
  // The matrices' entries are exponents of groups of order n: canonical
  // below n, so that a1 + p (the same modulo p) is no second form of a1.
  static const mpz_class n = Scalar(bn_n).value();
  for (const Scalar& s : scalars)
    if (in && s.value() >= n) in.setstate(std::ios::failbit);
  CurveBipoint curvegen;
  TwistBipoint twistgen;
  Quadripoint gtgen;
  // A scalar that failed above also leaves here, since failbit is still set.
  if (!(in >> curvegen >> twistgen >> gtgen)) return in;
  // Everything is assembled in this temporary, so input refused by the check below leaves key as
  // it was.
  BGNPrivateKey read;
  read.a1 = scalars[0];
  read.b1 = scalars[1];
  read.c1 = scalars[2];
  read.d1 = scalars[3];
  read.a2 = scalars[4];
  read.b2 = scalars[5];
  read.c2 = scalars[6];
  read.d2 = scalars[7];
  read.curvegen = curvegen;
  read.twistgen = twistgen;
  read.gtgen = gtgen;
  if (!read.is_consistent()) {
    in.setstate(std::ios::failbit);
    return in;
  }
  // These two are settings of the target and not part of the byte form, so they outlive the
  // replacement.
  read.decryption_limit = key.decryption_limit;
  read.linear_window = key.linear_window;
  read.derive_exponents();
  read.reset_tables();
  key = std::move(read);
  return in;
}

}  // namespace kavori
