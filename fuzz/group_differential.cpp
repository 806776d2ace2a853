// Differential target for the group multiplications: the first byte picks a
// routine, then come three 256-bit little-endian words m, k and l. The base
// point is m times the generator (or, for the twist outside G2, the point of
// E' with the smallest x >= m), given to the kit in the Jacobian form scaled
// by l (affine when l = 0 mod p); the kit's k times it, or its sum with the
// generator, must equal double-and-add (or the chord-and-tangent sum) in GNU
// MP. The multi-scalar cases repeat five terms r times (r from the first
// byte, 1 to 4): (B, k), (B, l), (-B, k), (g, l) and (infinity, k) for the
// base B, so that both methods of the kit meet equal, opposite and infinite
// points in one sum, which must be r l (B + g).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/reference.hpp"
#include "fuzz/stream_input.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/kit/msm.hpp"

using namespace kavori;

namespace {

using namespace reference;

// The same point as (l^2 x, l^3 y, l z), for l != 0.
template <class Kit, class F>
Kit rescaled(const Point<F>& a, const F& l) {
  Kit r = to_kit(a);
  if (a.infinity || l.is_zero()) return r;
  r.m_x = to_kit(a.x * l * l);
  r.m_y = to_kit(a.y * l * l * l);
  r.m_z = to_kit(l);
  return r;
}

// The multi-scalar sum of the terms above for the base (in the kit's form
// `in` and as the reference point `base`) against r l (base + g).
template <class Kit, class F>
void check_msm(const Kit& in, const Point<F>& base, const Kit& g, const Point<F>& g_reference, int r,
               const scalar_t k, const scalar_t l, const mpz_class& l_value,
               void (*neg)(Kit*, const Kit*), void (*setneutral)(Kit*),
               void (*msm)(Kit*, const Kit*, const scalar_t*, size_t), const char* what) {
  Kit minus, infinity, out;
  neg(&minus, &in);
  setneutral(&infinity);
  std::vector<Kit> points;
  std::vector<const uint64_t*> which;
  for (int i = 0; i < r; ++i)
    for (const auto& [point, scalar] : {std::pair{&in, k}, {&in, l}, {&minus, k}, {&g, l}, {&infinity, k}}) {
      points.push_back(*point);
      which.push_back(scalar);
    }
  std::vector<scalar_t> scalars(points.size());
  for (size_t i = 0; i < points.size(); ++i) std::copy(which[i], which[i] + 4, scalars[i]);
  msm(&out, points.data(), scalars.data(), points.size());
  fuzz::require(from_kit(out) == (base + g_reference).times(l_value * r), what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const mpz_class m = word(bytes, 0) % n(), k = word(bytes, 1), l = word(bytes, 2);
  scalar_t words;
  for (int i = 0; i < 4; ++i) words[i] = mpz_getlimbn(k.get_mpz_t(), i);
  const Point<Fp> g1 = from_kit(*bn_curvegen);
  const Point<Fp2> g2 = from_kit(*bn_twistgen);
  const Fp2 l2{Fp(l + 1), Fp(l)};
  const int r = 1 + data[0] / 8 % 4;
  scalar_t l_words;
  for (int i = 0; i < 4; ++i) l_words[i] = mpz_getlimbn(l.get_mpz_t(), i);
  switch (data[0] % 8) {
    case 0: {
      const Point<Fp> base = g1.times(m);
      const curvepoint_fp_struct in = rescaled<curvepoint_fp_struct>(base, Fp(l));
      curvepoint_fp_struct out;
      curvepoint_fp_scalarmult_vartime(&out, &in, words);
      fuzz::require(from_kit(out) == base.times(k), "curvepoint_fp_scalarmult_vartime");
      break;
    }
    case 1: {
      const Point<Fp> base = g1.times(m);
      const curvepoint_fp_struct in = rescaled<curvepoint_fp_struct>(base, Fp(l));
      const Curvepoint product = Curvepoint(&in) * Scalar(k);
      fuzz::require(from_kit(*product.point()) == base.times(Fp(k).value()), "Curvepoint * Scalar");
      break;
    }
    case 2: {
      const Point<Fp> base = g1.times(m);
      const curvepoint_fp_struct in = rescaled<curvepoint_fp_struct>(base, Fp(l));
      curvepoint_fp_struct out;
      curvepoint_fp_add_vartime(&out, &in, bn_curvegen);
      fuzz::require(from_kit(out) == base + g1, "curvepoint_fp_add_vartime");
      break;
    }
    case 3: {
      const Point<Fp2> base = g2.times(m);
      const twistpoint_fp2_struct in = rescaled<twistpoint_fp2_struct>(base, l2);
      twistpoint_fp2_struct out;
      twistpoint_fp2_scalarmult_vartime(&out, &in, words);
      const Point<Fp2> expected = base.times(k);
      fuzz::require(from_kit(out) == expected, "twistpoint_fp2_scalarmult_vartime");
      twistpoint_fp2_scalarmult_g2_vartime(&out, &in, words);
      fuzz::require(from_kit(out) == expected, "twistpoint_fp2_scalarmult_g2_vartime");
      break;
    }
    case 4: {
      const Point<Fp2> base = g2.times(m);
      const twistpoint_fp2_struct in = rescaled<twistpoint_fp2_struct>(base, l2);
      twistpoint_fp2_struct out;
      twistpoint_fp2_add_vartime(&out, &in, bn_twistgen);
      fuzz::require(from_kit(out) == base + g2, "twistpoint_fp2_add_vartime");
      break;
    }
    case 6: {
      const Point<Fp> base = g1.times(m);
      const curvepoint_fp_struct in = rescaled<curvepoint_fp_struct>(base, Fp(l));
      check_msm(in, base, *bn_curvegen, g1, r, words, l_words, l, curvepoint_fp_neg, curvepoint_fp_setneutral,
                curvepoint_fp_msm_vartime, "curvepoint_fp_msm_vartime");
      break;
    }
    case 7: {
      const Point<Fp2> base = g2.times(m);
      const twistpoint_fp2_struct in = rescaled<twistpoint_fp2_struct>(base, l2);
      check_msm(in, base, *bn_twistgen, g2, r, words, l_words, l, twistpoint_fp2_neg, twistpoint_fp2_setneutral,
                twistpoint_fp2_msm_vartime, "twistpoint_fp2_msm_vartime");
      break;
    }
    default: {
      const Point<Fp2> base = twist_point(m);
      const twistpoint_fp2_struct in = rescaled<twistpoint_fp2_struct>(base, l2);
      twistpoint_fp2_struct out;
      twistpoint_fp2_scalarmult_vartime(&out, &in, words);
      fuzz::require(from_kit(out) == base.times(k), "twistpoint_fp2_scalarmult_vartime outside G2");
    }
  }
  return 0;
}
