// A verifier of one of the protocol's own proofs on untrusted bytes
// (KAVORI_FUZZ_STATEMENT names it, protocol_statements.hpp): the input is
// verified as a proof of the fixed statement, which must refuse without
// crashing or throwing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/protocol_statements.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::check_protocol_statement(KAVORI_FUZZ_STATEMENT, std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
