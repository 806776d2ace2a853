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

#include "kavori/bgn/kit.hpp"

namespace kavori {

// One kit field element (fpe_struct, fp2e_struct, fp6e_struct or
// fp12e_struct) as a value.
template <class Element>
class FieldElement {
 public:
  // Zero.
  FieldElement() : element{} {}
  // A copy of the kit record e.
  explicit FieldElement(const Element* e) : element(*e) {}
  const Element& get() const { return element; }

 private:
  Element element;
};

using Fpe = FieldElement<fpe_struct>;
using Fp2e = FieldElement<fp2e_struct>;
using Fp6e = FieldElement<fp6e_struct>;
using Fp12e = FieldElement<fp12e_struct>;

// Defined for the four wrappers above.
template <class Element>
std::ostream& operator<<(std::ostream& out, const FieldElement<Element>& e);
template <class Element>
std::istream& operator>>(std::istream& in, FieldElement<Element>& e);

}  // namespace kavori
