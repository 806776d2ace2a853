// Value wrappers of the kit's field elements, for their byte forms on streams.
// An F_p element is written as its canonical value in [0, p): four 64-bit
// words, least significant first, each as 8 bytes little-endian (32 bytes).
// F_p2 writes the coefficient of i, then the constant (64 bytes); F_p6 its
// three F_p2 coefficients in stored order (Y^2, Y, constant; 192 bytes); F_p12
// its two F_p6 coefficients in stored order (Z, constant; 384 bytes).
//
// Input sets failbit and leaves the target unchanged on a short read or on a
// coefficient not below p. Nothing else is checked (in particular not that an
// F_p12 element lies in GT).
#pragma once

#include <istream>
#include <ostream>

#include "bgn/kit.hpp"

class Fpe {
 public:
  Fpe();
  explicit Fpe(const fpe_t e);
  const fpe_t& get() const { return element; }

 private:
  fpe_t element;
};

class Fp2e {
 public:
  Fp2e();
  explicit Fp2e(const fp2e_t e);
  const fp2e_t& get() const { return element; }

 private:
  fp2e_t element;
};

class Fp6e {
 public:
  Fp6e();
  explicit Fp6e(const fp6e_t e);
  const fp6e_t& get() const { return element; }

 private:
  fp6e_t element;
};

class Fp12e {
 public:
  Fp12e();
  explicit Fp12e(const fp12e_t e);
  const fp12e_t& get() const { return element; }

 private:
  fp12e_t element;
};

std::ostream& operator<<(std::ostream& out, const Fpe& e);
std::ostream& operator<<(std::ostream& out, const Fp2e& e);
std::ostream& operator<<(std::ostream& out, const Fp6e& e);
std::ostream& operator<<(std::ostream& out, const Fp12e& e);
std::istream& operator>>(std::istream& in, Fpe& e);
std::istream& operator>>(std::istream& in, Fp2e& e);
std::istream& operator>>(std::istream& in, Fp6e& e);
std::istream& operator>>(std::istream& in, Fp12e& e);
