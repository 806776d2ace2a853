// A context integer carried in a proof (an epoch number) as a scalar field
// of the proof string, so that the reader checks its canonical form like
// every other field.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>
#include <optional>

#include "kavori/proof/scalar_mod_n.hpp"

namespace kavori {

inline ScalarModN epoch_field(std::uint64_t epoch) { return ScalarModN(epoch); }

// The integer if the field is below 2^64; none otherwise.
inline std::optional<std::uint64_t> epoch_from_field(const ScalarModN& field) {
  const auto bytes = field.to_bytes();
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
    if (bytes[i] != 0) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size() - 8; i < bytes.size(); ++i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace kavori
