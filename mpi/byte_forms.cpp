/*
 * Turns group elements, public keys, digests, scalars, 64-bit words and votes into byte strings
 * for sending between ranks, and back again. The forms of a list are laid end to end at a fixed
 * length each, so entry i starts at i times that length. A list decoder is told how many entries
 * to expect and which rank sent them; it compares the total length first, then reads each entry. A
 * wrong length or an invalid entry goes to end_run with the sender and a description, so callers
 * get only complete results. Votes travel as words and so share the word functions' byte order.
 */
#include "kavori/mpi/byte_forms.hpp"

#include <cstring>
#include <ios>
#include <sstream>
#include <stdexcept>
#include <string>

#include "kavori/bgn/threads.hpp"
#include "kavori/mpi/fault.hpp"

namespace kavori {

namespace {

// Does not return, so a decoder can slice the bytes straight after its length test.
[[noreturn]] void wrong_length(const Bytes& bytes, std::size_t expected, int sender, std::string_view what) {
  end_run("rank " + std::to_string(sender) + " sent " + std::to_string(bytes.size()) + " bytes of " +
          std::string(what) + ", expected " + std::to_string(expected));
}

[[noreturn]] void invalid(std::size_t entry, int sender, std::string_view what) {
  end_run("bytes from rank " + std::to_string(sender) + " failed validation: " + std::string(what) + ", entry " +
          std::to_string(entry));
}

// The type's own stream operator defines its form, and read_whole reads it back with the matching
// one.
template <class T>
Bytes form_of(const T& value) {
  std::ostringstream out(std::ios::binary);
  out << value;
  return std::move(out).str();
}

// Reads one T from all of bytes; false if the form is invalid or does not
// fill them exactly.
template <class T>
bool read_whole(std::string_view bytes, T& value) {
  std::istringstream in(std::string(bytes), std::ios::binary);
  in >> value;
  return !in.fail() && in.peek() == std::char_traits<char>::eof();
}

// The index that failed, for parallel_for to carry out as its lowest one.
struct InvalidEntry {
  std::size_t index;
};

}  // namespace

template <class T>
std::size_t form_length() {
  // Measured once, on a default-constructed T. encode and decode use it as the stride for every
  // value, so a type used here must write all its values at the same length.
  static const std::size_t length = form_of(T()).size();
  return length;
}

template <class T>
Bytes encode(const std::vector<T>& values) {
  const std::size_t length = form_length<T>();
  // Allocated at full size before the loop, so each thread copies into its own slot without a
  // lock. With a length of 64, value 3 fills bytes 192 to 255.
  Bytes bytes(values.size() * length, '\0');
  kavori::parallel_for(values.size(), [&](std::size_t i) {
    const Bytes form = form_of(values[i]);
    std::memcpy(bytes.data() + i * length, form.data(), length);
  });
  return bytes;
}

template <class T>
std::vector<T> decode(const Bytes& bytes, std::size_t count, int sender, std::string_view what) {
  const std::size_t length = form_length<T>();
  // Comes before the slicing, so that every substr below lies inside bytes. A count of 0 accepts
  // only an empty string.
  if (bytes.size() != count * length) wrong_length(bytes, count * length, sender, what);
  std::vector<T> values(count);
  try {
    kavori::parallel_for(count, [&](std::size_t i) {
      // The index is thrown out of the loop and reported after it, so that end_run is called once,
      // from the calling thread.
      if (!read_whole(std::string_view(bytes).substr(i * length, length), values[i])) throw InvalidEntry{i};
    });
  } catch (const InvalidEntry& e) {
    invalid(e.index, sender, what);
  }
  return values;
}

// The templates are defined in this source file, so other files can link only against the types
// instantiated here. A further type needs its own line for form_length, encode and decode.
template std::size_t form_length<Curvepoint>();
template std::size_t form_length<CurveBipoint>();
template std::size_t form_length<TwistBipoint>();
template std::size_t form_length<Quadripoint>();
template Bytes encode(const std::vector<Curvepoint>&);
template Bytes encode(const std::vector<CurveBipoint>&);
template Bytes encode(const std::vector<TwistBipoint>&);
template Bytes encode(const std::vector<Quadripoint>&);
template std::vector<Curvepoint> decode(const Bytes&, std::size_t, int, std::string_view);
template std::vector<CurveBipoint> decode(const Bytes&, std::size_t, int, std::string_view);
template std::vector<TwistBipoint> decode(const Bytes&, std::size_t, int, std::string_view);
template std::vector<Quadripoint> decode(const Bytes&, std::size_t, int, std::string_view);

Bytes encode_key(const BGNPublicKey& key) { return form_of(key); }

// There is no count to compare with: read_whole alone rejects a form that is cut short or has
// bytes left over. A failure is reported as entry 0, the only one.
BGNPublicKey decode_key(const Bytes& bytes, int sender, std::string_view what) {
  BGNPublicKey key;
  if (!read_whole(bytes, key)) invalid(0, sender, what);
  return key;
}

Bytes encode_digests(const std::vector<Transcript::Digest>& digests) {
  Bytes bytes;
  bytes.reserve(digests.size() * Transcript::digest_size);
  for (const Transcript::Digest& d : digests) bytes.append(reinterpret_cast<const char*>(d.data()), d.size());
  return bytes;
}

std::vector<Transcript::Digest> decode_digests(const Bytes& bytes, std::size_t count, int sender,
                                               std::string_view what) {
  if (bytes.size() != count * Transcript::digest_size) wrong_length(bytes, count * Transcript::digest_size, sender, what);
  std::vector<Transcript::Digest> digests(count);
  for (std::size_t i = 0; i < count; ++i)
    std::memcpy(digests[i].data(), bytes.data() + i * Transcript::digest_size, Transcript::digest_size);
  return digests;
}

Bytes encode_weights(const std::vector<ScalarModN>& weights) {
  Bytes bytes;
  bytes.reserve(weights.size() * ScalarModN::byte_size);
  for (const ScalarModN& w : weights) {
    const auto form = w.to_bytes();
    bytes.append(reinterpret_cast<const char*>(form.data()), form.size());
  }
  return bytes;
}

std::vector<ScalarModN> decode_weights(const Bytes& bytes, std::size_t count, int sender, std::string_view what) {
  if (bytes.size() != count * ScalarModN::byte_size) wrong_length(bytes, count * ScalarModN::byte_size, sender, what);
  std::vector<ScalarModN> weights(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data()) + i * ScalarModN::byte_size;
    const auto weight = ScalarModN::from_bytes(std::span<const std::uint8_t, ScalarModN::byte_size>(at, ScalarModN::byte_size));
    // Tested before it is dereferenced, since from_bytes can refuse the bytes. invalid does not
    // return.
    if (!weight) invalid(i, sender, what);
    weights[i] = *weight;
  }
  return weights;
}

Bytes encode_words(const std::vector<std::uint64_t>& words) {
  Bytes bytes(words.size() * 8, '\0');
  // Shifting puts the lowest byte first whatever the host's byte order. The word 0x0102 becomes
  // the bytes 02, 01 and six zeros.
  for (std::size_t i = 0; i < words.size(); ++i)
    for (std::size_t b = 0; b < 8; ++b) bytes[i * 8 + b] = static_cast<char>((words[i] >> (8 * b)) & 0xff);
  return bytes;
}

std::vector<std::uint64_t> decode_words(const Bytes& bytes, std::size_t count, int sender, std::string_view what) {
  if (bytes.size() != count * 8) wrong_length(bytes, count * 8, sender, what);
  std::vector<std::uint64_t> words(count, 0);
  // Each byte goes through unsigned char before it is widened; a negative char would otherwise set
  // all the higher bits of the word. The words start at 0 because the bytes are or-ed in.
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t b = 0; b < 8; ++b)
      words[i] |= std::uint64_t{static_cast<unsigned char>(bytes[i * 8 + b])} << (8 * b);
  return words;
}

namespace {

// A vote's length in words: one word for the replace flag, the rest for the value.
constexpr std::size_t voteWords = voteFormLength / 8;

}  // namespace

// Encodes the votes at first to first + count - 1. Both vectors must reach that far; this is not
// checked here.
Bytes encode_votes(const std::vector<Scalar>& votes, const std::vector<bool>& replace, std::size_t first,
                   std::size_t count) {
  std::vector<std::uint64_t> words(count * voteWords, 0);
  for (std::size_t k = 0; k < count; ++k) {
    std::uint64_t* entry = words.data() + k * voteWords;
    entry[0] = replace[first + k] ? 1 : 0;
    // mpz_export writes as many words as the value needs, so a larger value would run into the
    // next entry's flag.
    if (mpz_sizeinbase(votes[first + k].value().get_mpz_t(), 2) > 64 * (voteWords - 1))
      throw std::invalid_argument("a vote of more than 256 bits");
    // Lowest word first, in host order within a word; encode_words then fixes the byte order.
    // Words above the value's top word keep the zeros they were created with.
    mpz_export(entry + 1, nullptr, -1, sizeof(std::uint64_t), 0, 0, votes[first + k].value().get_mpz_t());
  }
  return encode_words(words);
}

PlainVotes decode_votes(const Bytes& bytes, std::size_t count, int sender, std::string_view what) {
  const auto words = decode_words(bytes, count * voteWords, sender, what);
  PlainVotes plain{std::vector<Scalar>(count), std::vector<bool>(count)};
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint64_t* entry = words.data() + k * voteWords;
    mpz_class vote;
    mpz_import(vote.get_mpz_t(), voteWords - 1, -1, sizeof(std::uint64_t), 0, 0, entry + 1);
    // The flag must be exactly 0 or 1 and the value already reduced, so a vote has just one
    // accepted form. mpz_import yields no negative number, so the upper bound is enough.
    if (entry[0] > 1 || vote >= Scalar::mpz_bn_p()) invalid(k, sender, what);
    plain.replace[k] = entry[0] == 1;
    plain.votes[k] = Scalar(vote);
  }
  return plain;
}

}  // namespace kavori
