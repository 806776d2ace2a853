// The canonical byte forms of proofs: compact, fixed-length, one form per
// value, so that a proof can be hashed and compared as bytes and a reader of
// untrusted bytes can refuse everything else.
//
// Scalars mod n: 32 bytes, big-endian, below n.
// G1 (33 bytes): the point at infinity is 33 zero bytes; a finite point
//   (x, y) is 0x02 | (y odd), then x as 32 bytes big-endian (x < p). The
//   reader finds y as the root of x^3 + 3 of that parity.
// G2 (65 bytes): the point at infinity is 65 zero bytes; a finite point
//   (x, y), x = x0 + x1 i, is 0x02 | sign(y), then x1 and x0, 32 bytes each,
//   big-endian; sign(y) is the parity of y0, or of y1 when y0 = 0 (the sgn0
//   of RFC 9380). The reader finds y as the root of x^3 + 3/xi of that sign
//   and checks that the point lies in G2 (the twist has a cofactor).
// GT (384 bytes): the twelve F_p coefficients in the kit's stored order
//   (F_p12 = F_p6 Z + F_p6, F_p6 = F_p2 Y^2 + F_p2 Y + F_p2,
//   F_p2 = F_p i + F_p), 32 bytes each, big-endian, each below p; the reader
//   checks that the value lies in GT (bgn's in_gt).
//
// A proof string is a header, then the proof's fields in the order its kind
// defines: the magic bytes B5 4B 5A 50 (0xB5 "KZP"; never text, so never the
// placeholder "PROOF"), the version (1), the length of the kind's name (1 to
// 255) and the name itself; the same name labels the proof's transcript.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavori/proof/group_element.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

namespace kavori {

inline constexpr std::size_t g1_encoded_size = 33;
inline constexpr std::size_t g2_encoded_size = 65;
inline constexpr std::size_t gt_encoded_size = 384;

// 33, 65 or 384.
std::size_t encoded_size(Group group);

// Appends the canonical form of e (a G1 or G2 point costs one field
// inversion unless it is affine already).
void encode(std::string& out, const GroupElement& e);
// The canonical forms of all elements one after another, G1 and G2 points
// made affine together (one inversion per group).
void encode(std::string& out, std::span<const GroupElement> elements);
void encode(std::string& out, const ScalarModN& s);

// The element of `group` whose canonical form is exactly `bytes`: nullopt
// for a wrong length, a flag byte other than the ones above, non-zero bytes
// in the form of infinity, a coordinate not below p, an x with no point on
// the curve, a G2 point outside G2 or an F_p12 value outside GT. Never
// throws. Decoded points are affine.
std::optional<GroupElement> decode(Group group, std::string_view bytes);
// The scalar whose canonical form is exactly `bytes` (32 bytes below n).
std::optional<ScalarModN> decode_scalar(std::string_view bytes);

// Writes a proof string: the header for `kind`, then the fields put.
class ProofWriter {
 public:
  static constexpr std::uint8_t version = 1;
  // std::invalid_argument unless kind has 1 to 255 bytes.
  explicit ProofWriter(std::string_view kind);

  ProofWriter& put(const GroupElement& e);
  ProofWriter& put(std::span<const GroupElement> elements);
  ProofWriter& put(const ScalarModN& s);
  ProofWriter& put(std::span<const ScalarModN> scalars);

  const std::string& bytes() const { return out; }
  std::string take() && { return std::move(out); }

 private:
  std::string out;
};

// Reads a proof string of untrusted bytes field by field. The first failure
// (a wrong header, too few bytes, a non-canonical or invalid field) makes
// the reader fail for good: every later get returns false. Nothing throws.
class ProofReader {
 public:
  // Fails unless bytes start with the header for `kind` (magic, version 1,
  // the kind's name).
  ProofReader(std::string_view bytes, std::string_view kind);

  bool get(Group group, GroupElement& out);
  // count elements of `group`, appended to out.
  bool get(Group group, std::size_t count, std::vector<GroupElement>& out);
  bool get(ScalarModN& out);
  bool get(std::size_t count, std::vector<ScalarModN>& out);
  // The next element's bytes (encoded_size(group) of them), not decoded and
  // not checked: for a verifier that compares them with the canonical form
  // of an element it computed itself (which makes them valid exactly when
  // they are equal), sparing the decoding (a square root, or a GT
  // membership test). Fails only when too few bytes are left.
  bool get_encoded(Group group, std::string_view& out);

  // No field has failed so far.
  bool ok() const { return good; }
  // ok() and every byte consumed: a proof with trailing bytes is refused.
  bool finish() const { return good && rest.empty(); }

 private:
  // The next `size` bytes, or a failure.
  std::optional<std::string_view> take(std::size_t size);

  std::string_view rest;
  bool good = true;
};

}  // namespace kavori
