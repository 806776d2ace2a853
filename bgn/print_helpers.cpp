/*
 * Turns field elements into fixed-width bytes and back by descending the field tower: a larger
 * element hands each coefficient to the next smaller overload until 32-byte F_p values remain.
 * Readers must visit the coefficients in the writers' order, since nothing in the stream marks
 * them. The two operators at the end are the sole entry points.
 */
#include "detail/print_helpers.hpp"

#include <cstdint>

namespace kavori {

namespace {

constexpr int fpe_bytes = 32;

void write_element(std::ostream& out, const fpe_struct& e) {
  uint64_t words[4];
  fpe_get_words(words, &e);
  char bytes[fpe_bytes];
  // Byte 10, for example, is bits 16 to 23 of words[1]. The cast drops the higher bits.
  for (int i = 0; i < fpe_bytes; ++i) bytes[i] = static_cast<char>(words[i / 8] >> (8 * (i % 8)));
  out.write(bytes, fpe_bytes);
}

void write_element(std::ostream& out, const fp2e_struct& e) {
  write_element(out, e.m_a);
  write_element(out, e.m_b);
}

void write_element(std::ostream& out, const fp6e_struct& e) {
  write_element(out, e.m_a);
  write_element(out, e.m_b);
  write_element(out, e.m_c);
}

void write_element(std::ostream& out, const fp12e_struct& e) {
  write_element(out, e.m_a);
  write_element(out, e.m_b);
}

// Each reader fills e only when the whole element was read and every
// coefficient is below p; the callers read into temporaries.
bool read_element(std::istream& in, fpe_struct& e) {
  char bytes[fpe_bytes];
  if (!in.read(bytes, fpe_bytes)) return false;
  uint64_t words[4] = {};
  // Without the unsigned char step a byte from 0x80 up could be sign-extended and set the higher
  // bits of its word.
  for (int i = 0; i < fpe_bytes; ++i) words[i / 8] |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * (i % 8));
  return fpe_set_words(&e, words) == 1;
}

bool read_element(std::istream& in, fp2e_struct& e) { return read_element(in, e.m_a) && read_element(in, e.m_b); }

bool read_element(std::istream& in, fp6e_struct& e) {
  return read_element(in, e.m_a) && read_element(in, e.m_b) && read_element(in, e.m_c);
}

bool read_element(std::istream& in, fp12e_struct& e) { return read_element(in, e.m_a) && read_element(in, e.m_b); }

}  // namespace

template <class Element>
std::ostream& operator<<(std::ostream& out, const FieldElement<Element>& e) {
  write_element(out, e.get());
  return out;
}

template <class Element>
std::istream& operator>>(std::istream& in, FieldElement<Element>& e) {
  // Takes the partial result when a later coefficient fails.
  Element value{};
  if (read_element(in, value))
    e = FieldElement<Element>(&value);
  else
    in.setstate(std::ios::failbit);
  return in;
}

// The operator templates are defined in this source file, so other translation units link against
// these instantiations; a further element type needs its own pair.
template std::ostream& operator<<(std::ostream&, const Fpe&);
template std::ostream& operator<<(std::ostream&, const Fp2e&);
template std::ostream& operator<<(std::ostream&, const Fp6e&);
template std::ostream& operator<<(std::ostream&, const Fp12e&);
template std::istream& operator>>(std::istream&, Fpe&);
template std::istream& operator>>(std::istream&, Fp2e&);
template std::istream& operator>>(std::istream&, Fp6e&);
template std::istream& operator>>(std::istream&, Fp12e&);

}  // namespace kavori
