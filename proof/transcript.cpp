/*
 * Keeps a running SHA-512 hash of labelled fields and derives digests, challenges and weights from
 * it. Every append ends in field, which writes lengths in front of label and value so that field
 * boundaries are part of the hash. Reading a result works on a copy of the hash state, so
 * appending can go on afterwards. challenge advances the transcript, whereas digest and weights
 * leave it as it was.
 */
#include "kavori/proof/transcript.hpp"

#include <openssl/evp.h>

#include <new>
#include <string>

#include "kavori/proof/encoding.hpp"

namespace kavori {

namespace detail {

// One SHA-512 computation in progress. libcrypto fails here only when it
// cannot allocate.
struct TranscriptHash {
  struct Free {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
  };

  TranscriptHash() : ctx(EVP_MD_CTX_new()) {
    // If this throws, the already constructed ctx member still frees the context.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) != 1) throw std::bad_alloc();
  }
  TranscriptHash(const TranscriptHash& other) : ctx(EVP_MD_CTX_new()) {
    if (!ctx || EVP_MD_CTX_copy_ex(ctx.get(), other.ctx.get()) != 1) throw std::bad_alloc();
  }
  TranscriptHash& operator=(const TranscriptHash&) = delete;

  void update(const void* data, std::size_t size) {
    if (EVP_DigestUpdate(ctx.get(), data, size) != 1) throw std::bad_alloc();
  }
  // The digest of what was fed so far; this state goes on unchanged.
  Transcript::Digest peek() const {
    // Finalizing ends a context for further updates, so it is done on a copy.
    TranscriptHash copy(*this);
    Transcript::Digest out;
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(copy.ctx.get(), out.data(), &size) != 1 || size != out.size()) throw std::bad_alloc();
    return out;
  }

  std::unique_ptr<EVP_MD_CTX, Free> ctx;
};

}  // namespace detail

namespace {

// Most significant byte first, whatever the machine's byte order: 258 in four bytes is 0, 0, 1, 2.
void put_be(std::uint8_t* out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

// The kind is the first field, so transcripts of different kinds differ from the start; kind
// "tally" hashes the domain "kavori/v1/tally".
Transcript::Transcript(std::string_view kind) : hash(std::make_unique<detail::TranscriptHash>()) {
  std::string domain = "kavori/v1/";
  domain.append(kind);
  field("domain", domain);
}

// Copies the hash state itself, so both transcripts continue independently from the same point.
Transcript::Transcript(const Transcript& other) : hash(std::make_unique<detail::TranscriptHash>(*other.hash)) {}

Transcript& Transcript::operator=(const Transcript& other) {
  if (this != &other) hash = std::make_unique<detail::TranscriptHash>(*other.hash);
  return *this;
}

// A moved-from transcript has no hash state left and may only be assigned to or destroyed.
Transcript::Transcript(Transcript&&) noexcept = default;
Transcript& Transcript::operator=(Transcript&&) noexcept = default;
Transcript::~Transcript() = default;

// The layout is a 4-byte label size, the label, an 8-byte value size and the value. Without the
// sizes, label "ab" with value "c" would hash like label "a" with value "bc".
void Transcript::field(std::string_view label, std::span<const std::uint8_t> value) {
  std::uint8_t label_size[4], value_size[8];
  put_be(label_size, label.size(), 4);
  put_be(value_size, value.size(), 8);
  hash->update(label_size, sizeof label_size);
  hash->update(label.data(), label.size());
  hash->update(value_size, sizeof value_size);
  hash->update(value.data(), value.size());
}

void Transcript::field(std::string_view label, std::string_view value) { field(label, as_bytes(value)); }

Transcript& Transcript::append_u64(std::string_view label, std::uint64_t value) {
  std::uint8_t bytes[8];
  put_be(bytes, value, 8);
  field(label, std::span<const std::uint8_t>(bytes, 8));
  return *this;
}

Transcript& Transcript::append_bytes(std::string_view label, std::span<const std::uint8_t> bytes) {
  field(label, bytes);
  return *this;
}

Transcript& Transcript::append_bytes(std::string_view label, std::string_view bytes) {
  field(label, bytes);
  return *this;
}

Transcript& Transcript::append(std::string_view label, const GroupElement& e) {
  std::string bytes;
  encode(bytes, e);
  field(label, bytes);
  return *this;
}

// Encodes all elements in one call, then cuts the result into one field per element. The outcome
// equals appending them singly, and an empty list adds nothing, so a caller for whom the length
// matters must append a count.
Transcript& Transcript::append(std::string_view label, std::span<const GroupElement> elements) {
  std::string bytes;
  encode(bytes, elements);
  std::string_view rest = bytes;
  for (const GroupElement& e : elements) {
    const std::size_t size = encoded_size(e.group());
    field(label, rest.substr(0, size));
    rest.remove_prefix(size);
  }
  return *this;
}

Transcript& Transcript::append(std::string_view label, const ScalarModN& s) {
  const auto bytes = s.to_bytes();
  field(label, bytes);
  return *this;
}

Transcript& Transcript::append(std::string_view label, const Curvepoint& p) { return append(label, GroupElement(p)); }

Transcript& Transcript::append(std::string_view label, const CurveBipoint& c) {
  const GroupElement parts[2] = {GroupElement(c[0][0]), GroupElement(c[1][0])};
  return append(label, parts);
}

Transcript& Transcript::append(std::string_view label, const TwistBipoint& c) {
  const GroupElement parts[2] = {GroupElement(c[0][0]), GroupElement(c[1][0])};
  return append(label, parts);
}

Transcript& Transcript::append(std::string_view label, const Quadripoint& q) {
  for (std::size_t k = 0; k < 4; ++k) append(label, GroupElement(q[k][0]));
  return *this;
}

Transcript::Digest Transcript::digest() const { return hash->peek(); }

// The digest is absorbed after it is taken, so a second challenge differs from the first even
// under the same label.
ScalarModN Transcript::challenge(std::string_view label) {
  field("challenge-label", label);
  const Digest d = hash->peek();
  field("challenge", d);
  return ScalarModN::from_wide_bytes(d);
}

// Works on copies, so the transcript does not advance. The count is not hashed: a shorter request
// returns the first entries of a longer one.
std::vector<ScalarModN> Transcript::weights(std::string_view label, std::size_t count) const {
  Transcript seed(*this);
  seed.field("weights", label);
  std::vector<ScalarModN> weights;
  weights.reserve(count);
  // Each 64-byte digest supplies four weights of 16 bytes, so a count of 6 takes all of block 0
  // and half of block 1.
  for (std::uint64_t block = 0; weights.size() < count; ++block) {
    const Digest d = Transcript(seed).append_u64("block", block).digest();
    for (std::size_t k = 0; k < 4 && weights.size() < count; ++k) {
      // The first eight bytes fill w[1] and the next eight w[0], high byte first; the other two
      // words stay zero, which limits a weight to 128 bits.
      scalar_t w = {0, 0, 0, 0};
      for (int j = 0; j < 8; ++j) {
        w[1] = (w[1] << 8) | d[16 * k + j];
        w[0] = (w[0] << 8) | d[16 * k + 8 + j];
      }
      weights.push_back(ScalarModN::from_words(w));
    }
  }
  return weights;
}

}  // namespace kavori
