// One stream-input fuzz target: KAVORI_FUZZ_TYPE names the type whose
// stream input it reads (one executable per type, built by fuzz/CMakeLists).
#include <cstddef>
#include <cstdint>

#include "fuzz/stream_inputs.hpp"

using namespace kavori;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::stream_input<KAVORI_FUZZ_TYPE>(data, size);
}
