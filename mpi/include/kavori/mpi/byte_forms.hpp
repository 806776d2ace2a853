// The library's byte forms as messages between ranks: a run of values of one
// type, each in the form its stream output writes, read back through its
// stream input, which validates it (coordinates below p, points on their
// curve, G2 points and GT elements in their subgroup). A message of the wrong
// length, or one value that fails validation, ends the run naming the
// sending rank, the message and the entry (fault.hpp).
//
// Forms of fixed length: Curvepoint, CurveBipoint, TwistBipoint, Quadripoint
// (the public key's too). Control words (counts, positions) travel as
// little-endian 64-bit words; a plain vote as five: its replace flag (0 or
// 1), then the vote, an integer below p, in four.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/bgn/scalar.hpp"
#include "kavori/mpi/transport.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/proof/transcript.hpp"

namespace kavori {

// The length of T's fixed byte form.
template <class T>
std::size_t form_length();

template <class T>
Bytes encode(const std::vector<T>& values);
// Exactly count values of T from bytes sent by rank `sender`.
template <class T>
std::vector<T> decode(const Bytes& bytes, std::size_t count, int sender, std::string_view what);

Bytes encode_key(const BGNPublicKey& key);
BGNPublicKey decode_key(const Bytes& bytes, int sender, std::string_view what);

// Column digests (64 bytes each, any bytes) and folding weights (32
// big-endian bytes each, below n; any other fails validation).
Bytes encode_digests(const std::vector<Transcript::Digest>& digests);
std::vector<Transcript::Digest> decode_digests(const Bytes& bytes, std::size_t count, int sender,
                                               std::string_view what);
Bytes encode_weights(const std::vector<ScalarModN>& weights);
std::vector<ScalarModN> decode_weights(const Bytes& bytes, std::size_t count, int sender, std::string_view what);

Bytes encode_words(const std::vector<std::uint64_t>& words);
std::vector<std::uint64_t> decode_words(const Bytes& bytes, std::size_t count, int sender, std::string_view what);

// The bytes of one plain vote.
inline constexpr std::size_t voteFormLength = 40;

// A run of plain votes and their replace flags.
struct PlainVotes {
  std::vector<Scalar> votes;
  std::vector<bool> replace;
};
// Entries first ... first + count - 1 of votes and replace.
Bytes encode_votes(const std::vector<Scalar>& votes, const std::vector<bool>& replace, std::size_t first,
                   std::size_t count);
// Exactly count plain votes; a flag other than 0 or 1, or a vote not below
// p, fails validation.
PlainVotes decode_votes(const Bytes& bytes, std::size_t count, int sender, std::string_view what);

}  // namespace kavori
