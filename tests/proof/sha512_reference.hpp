// The byte strings and digests the proof layer hashes, recomputed apart from
// it: big-endian integers of a given width, and OpenSSL's SHA-512 read as an
// integer.
#pragma once

#include <gmpxx.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>

namespace sha512_reference {

// v as `bytes` bytes, most significant first.
inline std::string be(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
  return out;
}

// The SHA-512 digest of input as a big-endian integer below 2^512.
inline mpz_class sha512_integer(const std::string& input) {
  unsigned char h[64];
  unsigned int size = 0;
  EVP_Digest(input.data(), input.size(), h, &size, EVP_sha512(), nullptr);
  mpz_class x;
  mpz_import(x.get_mpz_t(), 64, 1, 1, 1, 0, h);
  return x;
}

}  // namespace sha512_reference
