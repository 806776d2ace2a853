// The proof engine's reader of untrusted bytes: the first byte picks a
// statement (proof_shapes.hpp), the rest is read as a proof of it and, if
// it reads, verified. The reader and verifiers must refuse without crashing
// or throwing, and every proof that reads must be in its canonical form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/proof_shapes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& shapes = fuzz::proof_shapes();
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzz::check_proof(shapes[data[0] % shapes.size()], bytes);
  return 0;
}
