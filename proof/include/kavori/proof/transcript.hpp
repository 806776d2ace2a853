// Transcript: the strong Fiat-Shamir hash of a proof. A proof's challenge is
// a hash of everything the verifier relies on: a domain label for the
// proof's kind and version, the context (epoch, server index, half,
// pseudonym, position, N, digests of lists, ...), every statement element,
// then the prover's commitments. Leaving a statement element out of the
// hash lets a prover choose it after the challenge and forge proofs (the
// "weak Fiat-Shamir" attacks: Bernhard, Pereira, Warinschi, ASIACRYPT 2012;
// the "Frozen Heart" family, 2022).
//
// The hash is SHA-512 (OpenSSL's libcrypto). Every field is framed so that
// no two sequences of fields hash the same input: a label (4-byte
// big-endian length, then its bytes), then the value (8-byte big-endian
// length, then its bytes). Group elements and scalars are written in their
// canonical forms (encoding.hpp). The first field is the label "domain" with
// the value "kavori/v1/<kind>".
//
// A challenge is 64 bytes of SHA-512 reduced mod n (within 2^-256 of
// uniform); it is absorbed back, so a second challenge differs from the
// first. Weights for batch verification are 128-bit values from the same
// state.
//
// A plain value: copies are independent (a proof's prefix can be hashed once
// and copied per item). Allocation failures of libcrypto throw
// std::bad_alloc; nothing else throws.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/proof/group_element.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

namespace kavori {

namespace detail {
struct TranscriptHash;
}

class Transcript {
 public:
  static constexpr std::size_t digest_size = 64;
  using Digest = std::array<std::uint8_t, digest_size>;

  // Starts with the domain label "kavori/v1/<kind>".
  explicit Transcript(std::string_view kind);
  Transcript(const Transcript& other);
  Transcript& operator=(const Transcript& other);
  Transcript(Transcript&&) noexcept;
  Transcript& operator=(Transcript&&) noexcept;
  ~Transcript();

  // A context integer (epoch, index, position, N, ...) as 8 bytes big-endian.
  Transcript& append_u64(std::string_view label, std::uint64_t value);
  // Raw bytes: a name, a digest of a list, ...
  Transcript& append_bytes(std::string_view label, std::span<const std::uint8_t> bytes);
  Transcript& append_bytes(std::string_view label, std::string_view bytes);
  // Canonical forms (encoding.hpp). A span is one field per element, its G1
  // and G2 points made affine together; a bipoint is its two components, a
  // quadripoint its four.
  Transcript& append(std::string_view label, const GroupElement& e);
  Transcript& append(std::string_view label, std::span<const GroupElement> elements);
  Transcript& append(std::string_view label, const ScalarModN& s);
  Transcript& append(std::string_view label, const Curvepoint& p);
  Transcript& append(std::string_view label, const CurveBipoint& c);
  Transcript& append(std::string_view label, const TwistBipoint& c);
  Transcript& append(std::string_view label, const Quadripoint& q);

  // SHA-512 of everything appended so far (the transcript goes on
  // unchanged): the digest of a list, to be appended to another transcript.
  Digest digest() const;
  // Appends the label, then returns 64 bytes of the hash reduced mod n and
  // absorbs them as the field "challenge".
  ScalarModN challenge(std::string_view label);
  // `count` values below 2^128 drawn from the hash of everything so far and
  // the label (SHA-512 in counter mode, four weights per block); the
  // transcript goes on unchanged.
  std::vector<ScalarModN> weights(std::string_view label, std::size_t count) const;

 private:
  void field(std::string_view label, std::span<const std::uint8_t> value);
  void field(std::string_view label, std::string_view value);

  std::unique_ptr<detail::TranscriptHash> hash;
};

}  // namespace kavori
