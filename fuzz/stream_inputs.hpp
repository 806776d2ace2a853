// The stream inputs under fuzzing: for each type a known value to read into
// and the independent check of its byte form. Field elements and points are
// checked in GNU MP (coefficients below p, the curve equation, membership in
// the group of order n, GT membership by c^n = 1); the keys' fields the same
// way, and the rules between the fields: for a public key, re-randomisers
// that are the pairings of its generators and subgroup generators not both
// at infinity; for a private key, a1, a2 != 0 and determinants 1 mod p,
// generators not neutral and in the image of their projections
// (d curvegen[0] = c curvegen[1]), gtgen the pairing of the generators; for
// a BGN, private generators that are the projections of the public
// encryption generators and projections that kill the subgroup generators.
// The pairings are the library's, taken on values built from the checked
// fields.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "bgn/detail/print_helpers.hpp"
#include "fuzz/reference.hpp"
#include "fuzz/stream_input.hpp"
#include "kavori/bgn/bgn.hpp"
#include "kavori/bgn/pairing.hpp"

using namespace kavori;

namespace fuzz {

// A library value read from bytes the check has validated.
template <class T>
T library(const std::string& bytes) {
  T value;
  std::istringstream in(bytes);
  in >> value;
  return value;
}

// One field of a fixed-length form: read by `field` from a Reader over the
// input; the check is the reading itself and the canonical bytes are those
// of the value read.
template <auto field>
std::optional<Expected> fixed(std::string_view input) {
  reference::Reader reader(input);
  const auto value = (reader.*field)();
  if (!value) return std::nullopt;
  return Expected{reader.consumed(input), reference::bytes(*value)};
}

// Two points, as the bipoints write them.
template <auto point>
std::optional<std::string> pair(reference::Reader& reader) {
  const auto a = (reader.*point)();
  const auto b = a ? (reader.*point)() : std::nullopt;
  if (!b) return std::nullopt;
  return reference::bytes(*a) + reference::bytes(*b);
}

template <>
struct StreamInput<Fpe> {
  static const Fpe& sentinel() {
    static const Fpe value(&bn_curvegen->m_y);
    return value;
  }
  static std::optional<Expected> check(std::string_view input) { return fixed<&reference::Reader::fp>(input); }
};

template <>
struct StreamInput<Fp2e> {
  static const Fp2e& sentinel() {
    static const Fp2e value(&bn_twistgen->m_x);
    return value;
  }
  static std::optional<Expected> check(std::string_view input) { return fixed<&reference::Reader::fp2>(input); }
};

template <>
struct StreamInput<Fp6e> {
  static const Fp6e& sentinel() {
    static const fp6e_struct e = {bn_twistgen->m_x, bn_twistgen->m_y, bn_twistgen->m_z};
    static const Fp6e value(&e);
    return value;
  }
  static std::optional<Expected> check(std::string_view input) { return fixed<&reference::Reader::fp6>(input); }
};

template <>
struct StreamInput<Fp12e> {
  static const Fp12e& sentinel() {
    static const fp12e_struct e = {{bn_twistgen->m_x, bn_twistgen->m_y, bn_twistgen->m_z},
                                   {bn_twistgen->m_y, bn_twistgen->m_x, bn_twistgen->m_z}};
    static const Fp12e value(&e);
    return value;
  }
  static std::optional<Expected> check(std::string_view input) { return fixed<&reference::Reader::fp12>(input); }
};

template <>
struct StreamInput<Scalar> {
  static const Scalar& sentinel() {
    static const Scalar value(mpz_class(12345));
    return value;
  }
  static std::optional<Expected> check(std::string_view input) {
    reference::Reader reader(input);
    const auto value = reader.scalar();
    if (!value) return std::nullopt;
    return Expected{reader.consumed(input), value->get_str(10)};
  }
};

template <>
struct StreamInput<Curvepoint> {
  static const Curvepoint& sentinel() {
    static const Curvepoint value = Curvepoint(bn_curvegen) * Scalar(mpz_class(7));
    return value;
  }
  static std::optional<Expected> check(std::string_view input) { return fixed<&reference::Reader::g1>(input); }
};

template <class Bipoint, auto point>
struct BipointInput {
  static const Bipoint& sentinel() {
    static const Bipoint value = [] {
      Bipoint b;
      Scalar(mpz_class(3)).mult(b[0], generator());
      Scalar(mpz_class(4)).mult(b[1], generator());
      return b;
    }();
    return value;
  }
  static std::optional<Expected> check(std::string_view input) {
    reference::Reader reader(input);
    const auto canonical = pair<point>(reader);
    if (!canonical) return std::nullopt;
    return Expected{reader.consumed(input), canonical};
  }

 private:
  static auto generator() {
    if constexpr (std::is_same_v<Bipoint, CurveBipoint>)
      return bn_curvegen;
    else
      return bn_twistgen;
  }
};

template <>
struct StreamInput<CurveBipoint> : BipointInput<CurveBipoint, &reference::Reader::g1> {};
template <>
struct StreamInput<TwistBipoint> : BipointInput<TwistBipoint, &reference::Reader::g2> {};

// Four GT elements.
std::optional<std::string> quadruple(reference::Reader& reader);

template <>
struct StreamInput<Quadripoint> {
  static const Quadripoint& sentinel();
  static std::optional<Expected> check(std::string_view input) {
    reference::Reader reader(input);
    const auto canonical = quadruple(reader);
    if (!canonical) return std::nullopt;
    return Expected{reader.consumed(input), canonical};
  }
};

// One generated key pair, the known value of the three key targets.
const BGN& known_keys();

// The fields of a public or private key that pass their checks, in their
// canonical bytes, and the library values built from them.
struct PublicParts {
  std::string canonical;
  reference::Point<reference::Fp> g[2], g_sub[2];
  reference::Point<reference::Fp2> h[2], h_sub[2];
};
struct PrivateParts {
  std::string canonical;
  mpz_class a1, b1, c1, d1, a2, b2, c2, d2;
  reference::Point<reference::Fp> curvegen[2];
  reference::Point<reference::Fp2> twistgen[2];
};
std::optional<PublicParts> public_parts(reference::Reader& reader);
std::optional<PrivateParts> private_parts(reference::Reader& reader);
// The private key is the other half of the public one.
bool halves_agree(const PublicParts& pub, const PrivateParts& priv);

template <class Key, auto known, auto parts>
struct KeyInput {
  static const Key& sentinel() { return (known_keys().*known)(); }
  static std::optional<Expected> check(std::string_view input) {
    reference::Reader reader(input);
    const auto read = parts(reader);
    if (!read) return std::nullopt;
    return Expected{reader.consumed(input), read->canonical};
  }
};

template <>
struct StreamInput<BGNPublicKey> : KeyInput<BGNPublicKey, &BGN::get_public_key, &public_parts> {};
template <>
struct StreamInput<BGNPrivateKey> : KeyInput<BGNPrivateKey, &BGN::get_private_key, &private_parts> {};

template <>
struct StreamInput<BGN> {
  static const BGN& sentinel() { return known_keys(); }
  static std::optional<Expected> check(std::string_view input);
};

}  // namespace fuzz
