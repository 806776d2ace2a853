// Differential target for the kit's field tower: the first byte picks an
// operation, the bytes after it are the operands' coefficients (32 bytes
// each, little-endian, reduced mod p; zero where the input ends): two F_p12
// elements x and y of 12 coefficients each, then a 256-bit exponent k. The
// kit's result must equal the schoolbook one in GNU MP.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/reference.hpp"
#include "fuzz/stream_input.hpp"

using namespace kavori;

namespace {

using namespace reference;

// An index counts 32-byte words from the start of the operands, whatever the type read, so a wider
// element takes its parts at fixed offsets: fp12(12) covers words 12 to 23.
class Operands {
 public:
  Operands(const std::uint8_t* data, std::size_t size) : bytes(reinterpret_cast<const char*>(data), size) {}
  mpz_class word(std::size_t index) const { return reference::word(bytes, index); }
  Fp fp(std::size_t index) const { return Fp(word(index)); }
  Fp2 fp2(std::size_t index) const { return {fp(index), fp(index + 1)}; }
  Fp6 fp6(std::size_t index) const { return {fp2(index), fp2(index + 2), fp2(index + 4)}; }
  Fp12 fp12(std::size_t index) const { return {fp6(index), fp6(index + 6)}; }

 private:
  // Not owned: the fuzzer's buffer must outlive this object, which it does within one call.
  std::string_view bytes;
};

// The kit's result is converted to the reference type and compared there, so Ref, deduced from the
// expected value, decides the form of the comparison.
template <class Ref, class Kit>
void expect(const Ref& expected, const Kit& got, const char* operation) {
  fuzz::require(Ref::from(got) == expected, operation);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no operation to pick, and size - 1 below would wrap around.
  if (size == 0) return 0;
  const Operands in(data + 1, size - 1);
  const Fp12 x = in.fp12(0), y = in.fp12(12);
  // Word 24 follows the 2 * 12 coefficients, at operand byte 768. Unlike them it is not reduced,
  // so exponents up to 2^256 - 1 occur.
  const mpz_class k = in.word(24);
  const fp12e_struct kx = to_kit(x), ky = to_kit(y);
  // The operands of the smaller fields are coefficients of x and y, so one input layout serves
  // every operation.
  const Fp ax = x.b.c0.b, ay = y.b.c0.b;
  const Fp2 bx = x.b.c0, by = y.b.c0;
  const Fp6 cx = x.b, cy = y.b;
  const fpe_struct fx = to_kit(ax), fy = to_kit(ay);
  const fp2e_struct ex = to_kit(bx), ey = to_kit(by);
  const fp6e_struct sx = to_kit(cx), sy = to_kit(cy);
  scalar_t exponent;
  // mpz_getlimbn gives 0 past the top limb, so a short k is padded: k = 5 becomes {5, 0, 0, 0}.
  for (int i = 0; i < 4; ++i) exponent[i] = mpz_getlimbn(k.get_mpz_t(), i);
  fpe_struct f;
  fp2e_struct e;
  fp6e_struct s;
  fp12e_struct t;
  // The remainder is 0 to 24, so default is reached by 24 alone, for example from first byte 49.
  switch (data[0] % 25) {
    case 0: fpe_mul(&f, &fx, &fy); expect(ax * ay, f, "fpe_mul"); break;
    case 1: fpe_square(&f, &fx); expect(ax * ax, f, "fpe_square"); break;
    case 2: fpe_add(&f, &fx, &fy); expect(ax + ay, f, "fpe_add"); break;
    case 3: fpe_sub(&f, &fx, &fy); expect(ax - ay, f, "fpe_sub"); break;
    case 4: fpe_neg(&f, &fx); expect(-ax, f, "fpe_neg"); break;
    case 5: fpe_invert(&f, &fx); expect(ax.inverse(), f, "fpe_invert"); break;
    case 6: fp2e_mul(&e, &ex, &ey); expect(bx * by, e, "fp2e_mul"); break;
    case 7: fp2e_square(&e, &ex); expect(bx * bx, e, "fp2e_square"); break;
    // Zero has no inverse; the kit is expected to return zero for it, here and in the two larger
    // fields.
    case 8: fp2e_invert(&e, &ex); expect(bx.is_zero() ? bx : bx.inverse(), e, "fp2e_invert"); break;
    case 9: fp2e_mulxi(&e, &ex); expect(bx.times_xi(), e, "fp2e_mulxi"); break;
    // The F_p factor is embedded as the constant coefficient, which Fp2 lists last.
    case 10: fp2e_mul_fpe(&e, &ex, &fy); expect(bx * Fp2{Fp(), ay}, e, "fp2e_mul_fpe"); break;
    case 11: fp6e_mul(&s, &sx, &sy); expect(cx * cy, s, "fp6e_mul"); break;
    case 12: fp6e_square(&s, &sx); expect(cx * cx, s, "fp6e_square"); break;
    case 13: fp6e_invert(&s, &sx); expect(cx.is_zero() ? cx : cx.inverse(), s, "fp6e_invert"); break;
    case 14: fp6e_multau(&s, &sx); expect(cx.times_y(), s, "fp6e_multau"); break;
    // Fp6 lists its constant coefficient first, so by stands before the two zeros.
    case 15: fp6e_mul_fp2e(&s, &sx, &ey); expect(cx * Fp6{by, {}, {}}, s, "fp6e_mul_fp2e"); break;
    case 16: fp12e_mul(&t, &kx, &ky); expect(x * y, t, "fp12e_mul"); break;
    case 17: fp12e_square(&t, &kx); expect(x * x, t, "fp12e_square"); break;
    case 18: fp12e_invert(&t, &kx); expect(x.is_zero() ? x : x.inverse(), t, "fp12e_invert"); break;
    // The Frobenius maps are checked against plain powers, so the kit's constants play no part in
    // the expected value.
    case 19: fp12e_frobenius_p(&t, &kx); expect(x.pow(p()), t, "fp12e_frobenius_p"); break;
    case 20: fp12e_frobenius_p2(&t, &kx); expect(x.pow(p() * p()), t, "fp12e_frobenius_p2"); break;
    case 21: fp12e_frobenius_p3(&t, &kx); expect(x.pow(p() * p() * p()), t, "fp12e_frobenius_p3"); break;
    case 22: fp12e_pow_vartime(&t, &kx, exponent); expect(x.pow(k), t, "fp12e_pow_vartime"); break;
    case 23: fp12e_conjugate(&t, &kx); expect(Fp12{x.b, Fp6() - x.a}, t, "fp12e_conjugate"); break;
    default: {
      // x^((p^6 - 1)(p^2 + 1)) = (conj(x) / x)^(p^2) (conj(x) / x) lies in
      // the cyclotomic subgroup, where the Granger-Scott square and the
      // cyclotomic power hold.
      if (x.is_zero()) break;
      fp12e_struct c, g;
      fp12e_invert(&c, &kx);
      fp12e_conjugate(&g, &kx);
      // Now g = conj(x) / x; c is free to hold g^(p^2) next.
      fp12e_mul(&g, &g, &c);
      fp12e_frobenius_p2(&c, &g);
      fp12e_mul(&g, &c, &g);
      // Both checks below start from the kit's own g, so they test only the cyclotomic routines;
      // the steps that build g have cases of their own.
      const Fp12 cyclotomic = Fp12::from(g);
      fp12e_cyclotomic_square(&t, &g);
      expect(cyclotomic * cyclotomic, t, "fp12e_cyclotomic_square");
      fp12e_cyclotomic_pow_vartime(&t, &g, exponent);
      expect(cyclotomic.pow(k), t, "fp12e_cyclotomic_pow_vartime");
    }
  }
  return 0;
}
