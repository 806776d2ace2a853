/*
 * Parses a serialised key pair with the reference reader, applies the rules a valid pair must
 * meet, and derives the length and canonical bytes that stream_input compares with the library's
 * result. StreamInput<BGN>::check passes one Reader through public_parts and then private_parts,
 * so their calls must follow the stream's order, and halves_agree then ties the two together.
 * Points and scalars are checked with reference arithmetic, while pairings are computed by the
 * library. The first broken rule ends the check with no expected value.
 */
#include "fuzz/stream_inputs.hpp"

using namespace kavori;

namespace fuzz {

using reference::Fp;
using reference::Fp2;
using reference::Point;

namespace {

template <class F>
std::string bytes_of_pair(const Point<F> (&pair)[2]) {
  return reference::bytes(pair[0]) + reference::bytes(pair[1]);
}

// Reads two points with `point` into out and their canonical bytes.
template <class F, auto point>
bool read_pair(reference::Reader& reader, Point<F> (&out)[2], std::string& canonical) {
  // canonical grows only once both points are read. After a failure out may hold the first point,
  // and the callers drop it.
  for (Point<F>& a : out) {
    const auto value = (reader.*point)();
    if (!value) return false;
    a = *value;
  }
  canonical += bytes_of_pair(out);
  return true;
}

bool read_curve_pair(reference::Reader& reader, Point<Fp> (&out)[2], std::string& canonical) {
  return read_pair<Fp, &reference::Reader::g1>(reader, out, canonical);
}

bool read_twist_pair(reference::Reader& reader, Point<Fp2> (&out)[2], std::string& canonical) {
  return read_pair<Fp2, &reference::Reader::g2>(reader, out, canonical);
}

template <class F>
bool neutral(const Point<F> (&pair)[2]) {
  return pair[0].infinity && pair[1].infinity;
}

// Both pairs reach the library as their canonical bytes, so what it pairs does not depend on the
// form they were read in.
Quadripoint library_pairing(const Point<Fp> (&c)[2], const Point<Fp2> (&t)[2]) {
  return pairing(library<CurveBipoint>(bytes_of_pair(c)), library<TwistBipoint>(bytes_of_pair(t)));
}

// a q[1] - b q[0].
template <class F>
Point<F> combination(const Point<F> (&q)[2], const mpz_class& a, const mpz_class& b) {
  // The minus applies to the finished product, because times takes only k >= 0.
  return q[1].times(a) + -q[0].times(b);
}

// The projection (c w, d w), w = a q[1] - b q[0], is `image`.
template <class F>
bool projects_to(const Point<F> (&q)[2], const mpz_class& a, const mpz_class& b, const mpz_class& c,
                 const mpz_class& d, const Point<F> (&image)[2]) {
  const Point<F> w = combination(q, a, b);
  return w.times(c) == image[0] && w.times(d) == image[1];
}

bool unit_matrix(const mpz_class& a, const mpz_class& b, const mpz_class& c, const mpz_class& d) {
  // Fp brings a negative a d - b c into range. The entries 2, 3, 1, 2 pass with 4 - 3 = 1; 1, 2,
  // 1, 2 give 0 and are refused.
  return !Fp(a).is_zero() && Fp(mpz_class(a * d - b * c)) == Fp(1);
}

}  // namespace

std::optional<std::string> quadruple(reference::Reader& reader) {
  std::string canonical;
  for (int k = 0; k < 4; ++k) {
    const auto c = reader.gt();
    if (!c) return std::nullopt;
    canonical += reference::bytes(*c);
  }
  return canonical;
}

const Quadripoint& StreamInput<Quadripoint>::sentinel() {
  static const Quadripoint value =
      pairing(CurveBipoint(bn_curvegen, bn_curvegen), TwistBipoint(bn_twistgen, bn_twistgen)) * Scalar(mpz_class(5));
  return value;
}

const BGN& known_keys() {
  static const BGN keys;
  return keys;
}

std::optional<PublicParts> public_parts(reference::Reader& reader) {
  PublicParts parts;
  // The || chain keeps the reads in stream order, G, H, G', H', and stops at the first failure;
  // canonical fills in the same order.
  if (!read_curve_pair(reader, parts.g, parts.canonical) || !read_twist_pair(reader, parts.h, parts.canonical) ||
      !read_curve_pair(reader, parts.g_sub, parts.canonical) ||
      !read_twist_pair(reader, parts.h_sub, parts.canonical))
    return std::nullopt;
  const auto q1 = quadruple(reader);
  const auto q2 = q1 ? quadruple(reader) : std::nullopt;
  if (!q2) return std::nullopt;
  parts.canonical += *q1 + *q2;
  if (neutral(parts.g_sub) || neutral(parts.h_sub) || neutral(parts.g) || neutral(parts.h)) return std::nullopt;
  if (bytes_of_pair(parts.g) == bytes_of_pair(parts.g_sub) || bytes_of_pair(parts.h) == bytes_of_pair(parts.h_sub))
    return std::nullopt;
  // The pairings come after the cheaper tests. The first quadruple must be the pairing of G with
  // H', the second that of G' with H.
  if (library<Quadripoint>(*q1) != library_pairing(parts.g, parts.h_sub) ||
      library<Quadripoint>(*q2) != library_pairing(parts.g_sub, parts.h))
    return std::nullopt;
  return parts;
}

std::optional<PrivateParts> private_parts(reference::Reader& reader) {
  PrivateParts parts;
  for (mpz_class* s : {&parts.a1, &parts.b1, &parts.c1, &parts.d1, &parts.a2, &parts.b2, &parts.c2, &parts.d2}) {
    // One space must follow the digits, and the end of the input fails too, since an empty
    // optional differs from a space. Leading white space, a plus sign and leading zeros are
    // accepted but not kept: +007 enters canonical as 7.
    const auto value = reader.scalar();
    // The matrices' entries are exponents: below the group order n.
    if (!value || *value >= reference::n() || reader.byte() != ' ') return std::nullopt;
    *s = *value;
    parts.canonical += value->get_str(10) + ' ';
  }
  if (!read_curve_pair(reader, parts.curvegen, parts.canonical) ||
      !read_twist_pair(reader, parts.twistgen, parts.canonical))
    return std::nullopt;
  const auto gtgen = quadruple(reader);
  if (!gtgen) return std::nullopt;
  parts.canonical += *gtgen;
  if (!unit_matrix(parts.a1, parts.b1, parts.c1, parts.d1) || !unit_matrix(parts.a2, parts.b2, parts.c2, parts.d2))
    return std::nullopt;
  if (neutral(parts.curvegen) || neutral(parts.twistgen)) return std::nullopt;
  // For a pair (c w, d w), d times the first point and c times the second are both c d w. This
  // tests the private part by itself, before any public key is involved.
  if (!(parts.curvegen[0].times(parts.d1) == parts.curvegen[1].times(parts.c1)) ||
      !(parts.twistgen[0].times(parts.d2) == parts.twistgen[1].times(parts.c2)))
    return std::nullopt;
  if (library<Quadripoint>(*gtgen) != library_pairing(parts.curvegen, parts.twistgen)) return std::nullopt;
  return parts;
}

// Each part can be valid alone and still belong to another key. G and H must project onto the
// private generators, and G' and H' to infinity, so that blinding with them disappears under the
// projection.
bool halves_agree(const PublicParts& pub, const PrivateParts& priv) {
  return projects_to(pub.g, priv.a1, priv.b1, priv.c1, priv.d1, priv.curvegen) &&
         projects_to(pub.h, priv.a2, priv.b2, priv.c2, priv.d2, priv.twistgen) &&
         combination(pub.g_sub, priv.a1, priv.b1).infinity && combination(pub.h_sub, priv.a2, priv.b2).infinity;
}

std::optional<Expected> StreamInput<BGN>::check(std::string_view input) {
  reference::Reader reader(input);
  const auto pub = public_parts(reader);
  const auto priv = pub ? private_parts(reader) : std::nullopt;
  if (!priv || !halves_agree(*pub, *priv)) return std::nullopt;
  // Bytes after the key pair are no error: consumed counts only the form itself, and stream_input
  // compares it with the stream's position.
  return Expected{reader.consumed(input), pub->canonical + priv->canonical};
}

}  // namespace fuzz
