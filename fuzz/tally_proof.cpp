// The tally proof's verifier on untrusted bytes: the input is read as a
// proof of the fixed statement of statement_proofs.cpp and verified, which
// must refuse without crashing or throwing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/statement_proofs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::check_tally_proof(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
