// The one harness of the stream-input fuzz targets. For a type T with a
// StreamInput<T> specialisation (stream_inputs.hpp) it reads the fuzzer's
// bytes into a copy of a known value and checks:
// - acceptance agrees with StreamInput<T>::check, an independent reading of
//   the byte form and of the rules the input must enforce;
// - a failed read leaves the target as it was (value and bytes);
// - a successful read consumes exactly the bytes of the form;
// - the value written is the canonical form the check derived (where it
//   derives one), and writing, reading back and writing again gives an
//   equal value and the same bytes.
// A failed check prints what failed and aborts, which libFuzzer reports
// with the input.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

using namespace kavori;

namespace fuzz {

// What a valid input must give: the length of its byte form and, where the
// check can derive it, the canonical bytes the value writes.
struct Expected {
  std::size_t consumed;
  std::optional<std::string> canonical;
};

template <class T>
struct StreamInput;

inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

template <class T>
std::string written(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Value equality where the type has it; the byte form in any case.
template <class T>
bool same(const T& a, const T& b) {
  if constexpr (std::equality_comparable<T>)
    if (!(a == b)) return false;
  return written(a) == written(b);
}

template <class T>
int stream_input(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const T& known = StreamInput<T>::sentinel();
  T target = known;
  std::istringstream in(input);
  const bool read = static_cast<bool>(in >> target);
  const std::optional<Expected> expected = StreamInput<T>::check(input);
  require(read == expected.has_value(), read ? "accepted an input the check refuses" : "refused a valid input");
  if (!read) {
    require(same(target, known), "a failed read changed its target");
    return 0;
  }
  const std::size_t consumed = in.eof() ? input.size() : static_cast<std::size_t>(in.tellg());
  require(consumed == expected->consumed, "a read consumed other than its byte form");

  const std::string first = written(target);
  if (expected->canonical) require(first == *expected->canonical, "the value read writes other than the canonical form");
  T again = known;
  std::istringstream back(first);
  require(static_cast<bool>(back >> again), "the written form does not read back");
  require(back.peek() == std::char_traits<char>::eof(), "reading the written form leaves bytes over");
  require(same(again, target), "writing and reading back changed the value");
  require(written(again) == first, "writing, reading back and writing again changed the bytes");
  return 0;
}

}  // namespace fuzz
