// Quadripoint: quadruples of GT elements, the third BGN ciphertext group. The
// group law of GT is multiplication in F_p12, written + here, and repeated
// application is written * by a Scalar. F_p12 elements are stored fully
// reduced, so equal values have identical coefficients.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <istream>
#include <ostream>

#include "kavori/bgn/scalar.hpp"
#include "kavori/bgn/kit.hpp"

namespace kavori {

class Quadripoint {
 public:
  // Four copies of the identity of GT.
  Quadripoint();
  // Copies of a, b, c, d as components 0 to 3.
  Quadripoint(const fp12e_t a, const fp12e_t b, const fp12e_t c, const fp12e_t d);

  // The kit record of component k (0 to 3).
  fp12e_t& operator[](std::size_t k) { return element[k]; }
  const fp12e_t& operator[](std::size_t k) const { return element[k]; }

  // Componentwise product in F_p12.
  Quadripoint operator+(const Quadripoint& b) const;
  // Componentwise power; s == 0 gives Quadripoint().
  Quadripoint operator*(const Scalar& s) const;
  bool operator==(const Quadripoint& b) const;
  bool operator!=(const Quadripoint& b) const;

 private:
  fp12e_t element[4];
};

struct QuadripointHash {
  std::size_t operator()(const Quadripoint& a) const;
};

// Whether c lies in GT, the subgroup of order n of F_p12*: a cyclotomic test,
// then c^n = 1 (about one GT exponentiation). Every reader of GT values
// checks its components with it.
bool in_gt(const fp12e_t c);

// Byte form: the F_p12 forms of components 0 to 3 (1,536 bytes).
std::ostream& operator<<(std::ostream& out, const Quadripoint& a);
// Reads the byte form. A coefficient >= p, a component outside GT (0, or
// c^n != 1) or a short read set failbit and leave a unchanged.
std::istream& operator>>(std::istream& in, Quadripoint& a);

}  // namespace kavori
