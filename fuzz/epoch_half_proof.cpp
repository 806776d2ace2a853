// The strict reader of epoch-half proofs on untrusted bytes: the first byte
// chooses the half (bit 7) and the participant count (its low bits mod 6),
// the rest is the proof string. The reader never crashes, and whatever it
// accepts it writes back byte for byte (one canonical form per proof).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kavori/proof/epoch_half_proof.hpp"

using namespace kavori;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const EpochHalf half = (data[0] & 0x80) != 0 ? EpochHalf::second : EpochHalf::first;
  const std::size_t participants = (data[0] & 0x7f) % 6;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  EpochHalfProof proof;
  if (proof.read(bytes, half, participants) && proof.write() != bytes) std::abort();
  return 0;
}
