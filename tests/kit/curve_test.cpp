// G1: the shared group tests over E(F_p).
#include "kavori/kit/curve.hpp"

#include "tests/kit/group_tests.hpp"

using namespace kavori;

namespace kavori_test {
namespace {

// Binds the shared group tests to the curve routines through function pointers. Names declared
// together under one auto must have the same function type, so a routine with another signature
// needs its own line.
struct G1 {
  using point = curvepoint_fp_struct;
  static constexpr const char* kind = "g1";
  static constexpr const point* generator = bn_curvegen;
  static constexpr auto set = curvepoint_fp_set, dbl = curvepoint_fp_double, neg = curvepoint_fp_neg;
  static constexpr auto setneutral = curvepoint_fp_setneutral, makeaffine = curvepoint_fp_makeaffine;
  static constexpr auto add = curvepoint_fp_add_vartime;
  static constexpr auto mul = curvepoint_fp_scalarmult_vartime;
  static constexpr auto oncurve = curvepoint_fp_oncurve;
  static constexpr auto iseq = curvepoint_fp_iseq;
  static constexpr auto coord_eq = fpe_iseq;
  // Appends x, then y, and leaves out z, so the words identify a point only in affine form.
  static void words(std::vector<words_t>& out, const point& p) {
    for (const fpe_struct* c : {&p.m_x, &p.m_y}) fpe_get_words(out.emplace_back().data(), c);
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(G1, GroupTest, G1);

}  // namespace
}  // namespace kavori_test
