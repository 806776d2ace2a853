// Reader for the reference vectors of the curve (tests/data/bn256_reference.txt):
// one record per line, the kind first, then hexadecimal fields, big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kavori;

namespace kavori_test {

struct VectorRecord {
  std::string kind;
  std::vector<std::string> fields;
};

inline std::vector<VectorRecord> read_reference_vectors() {
  std::ifstream in(std::string(KAVORI_TEST_DATA) + "/bn256_reference.txt");
  if (!in) throw std::runtime_error("cannot open bn256_reference.txt");
  std::vector<VectorRecord> records;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    VectorRecord record;
    fields >> record.kind;
    for (std::string field; fields >> field;) record.fields.push_back(field);
    records.push_back(record);
  }
  return records;
}

// A big-endian hexadecimal number below 2^256 as four words, least significant first.
inline std::array<uint64_t, 4> hex_to_words(const std::string& hex) {
  if (hex.size() > 64) throw std::invalid_argument("more than 256 bits: " + hex);
  std::string padded = std::string(64 - hex.size(), '0') + hex;
  std::array<uint64_t, 4> words{};
  for (int i = 0; i < 4; ++i) words[3 - i] = std::stoull(padded.substr(16 * i, 16), nullptr, 16);
  return words;
}

}  // namespace kavori_test
