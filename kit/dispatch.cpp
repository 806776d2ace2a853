// The kit's plain names in a library built for any x86-64 CPU: each is a GNU
// indirect function (ifunc) whose resolver the dynamic loader, or the start-up
// code of a static program, runs once when the process loads; it binds the
// name to the mulx/adx copy (kavori_kit_mulx) where the CPU has BMI2 and ADX,
// and to the portable copy (kavori_kit_portable) otherwise. Calls within the
// kit stay in the copy they started in, so the tower pays nothing per field
// operation. Every function declared between KAVORI_KIT_BEGIN and
// KAVORI_KIT_END in the kit's headers is listed here.
//
// Resolvers run while the process is being relocated (no sanitizer runtime,
// no constructors, calls into other libraries not yet bound), so this unit is
// built without sanitizers and asks the CPU itself (kit/detail/cpu.hpp). A
// build with KAVORI_KIT_FORCE_PORTABLE binds the portable copy everywhere, to
// test it on any machine.
#include "kavori/kit/curve.hpp"
#include "kavori/kit/fp.hpp"
#include "kavori/kit/fp12.hpp"
#include "kavori/kit/fp2.hpp"
#include "kavori/kit/fp6.hpp"
#include "kavori/kit/msm.hpp"
#include "kavori/kit/optate.hpp"
#include "kavori/kit/twist.hpp"
#include "detail/cpu.hpp"

namespace kavori {

namespace {

#if defined(KAVORI_KIT_FORCE_PORTABLE)
bool choose_mulx() { return false; }
#else
// The choice, made by the first resolver and kept for the others.
int mulx_chosen = -1;

bool choose_mulx() {
  if (mulx_chosen < 0) mulx_chosen = detail::runs_mulx();
  return mulx_chosen;
}
#endif

}  // namespace

#define KAVORI_KIT_DISPATCH(name)                                                        \
  namespace kavori_kit_mulx {                                                            \
  decltype(::kavori::kavori_kit_portable::name) name;                                            \
  }                                                                                      \
  extern "C" decltype(&::kavori::kavori_kit_portable::name) kavori_kit_resolve_##name() {       \
    return choose_mulx() ? &::kavori::kavori_kit_mulx::name : &::kavori::kavori_kit_portable::name;      \
  }                                                                                      \
  decltype(::kavori::kavori_kit_portable::name) name __attribute__((ifunc("kavori_kit_resolve_" #name)));

KAVORI_KIT_DISPATCH(fpe_setzero)
KAVORI_KIT_DISPATCH(fpe_setone)
KAVORI_KIT_DISPATCH(fpe_invert)
KAVORI_KIT_DISPATCH(fpe_sqrt)
KAVORI_KIT_DISPATCH(fpe_set_words)
KAVORI_KIT_DISPATCH(fpe_get_words)
KAVORI_KIT_DISPATCH(fpe_arithmetic)

KAVORI_KIT_DISPATCH(fp2e_setzero)
KAVORI_KIT_DISPATCH(fp2e_setone)
KAVORI_KIT_DISPATCH(fp2e_iszero)
KAVORI_KIT_DISPATCH(fp2e_isone)
KAVORI_KIT_DISPATCH(fp2e_iseq)
KAVORI_KIT_DISPATCH(fp2e_to_2fpe)
KAVORI_KIT_DISPATCH(_2fpe_to_fp2e)
KAVORI_KIT_DISPATCH(fp2e_invert)
KAVORI_KIT_DISPATCH(fp2e_sqrt)

KAVORI_KIT_DISPATCH(fp6e_setzero)
KAVORI_KIT_DISPATCH(fp6e_setone)
KAVORI_KIT_DISPATCH(fp6e_set)
KAVORI_KIT_DISPATCH(fp6e_iszero)
KAVORI_KIT_DISPATCH(fp6e_isone)
KAVORI_KIT_DISPATCH(fp6e_iseq)
KAVORI_KIT_DISPATCH(fp6e_add)
KAVORI_KIT_DISPATCH(fp6e_sub)
KAVORI_KIT_DISPATCH(fp6e_neg)
KAVORI_KIT_DISPATCH(fp6e_mul)
KAVORI_KIT_DISPATCH(fp6e_mul_fp2e)
KAVORI_KIT_DISPATCH(fp6e_square)
KAVORI_KIT_DISPATCH(fp6e_invert)
KAVORI_KIT_DISPATCH(fp6e_multau)
KAVORI_KIT_DISPATCH(fp6e_frobenius_p)
KAVORI_KIT_DISPATCH(fp6e_frobenius_p2)
KAVORI_KIT_DISPATCH(fp6wide_mul)
KAVORI_KIT_DISPATCH(fp6wide_add)
KAVORI_KIT_DISPATCH(fp6wide_sub)
KAVORI_KIT_DISPATCH(fp6wide_multau)
KAVORI_KIT_DISPATCH(fp6wide_reduce)

KAVORI_KIT_DISPATCH(fp12e_setzero)
KAVORI_KIT_DISPATCH(fp12e_setone)
KAVORI_KIT_DISPATCH(fp12e_set)
KAVORI_KIT_DISPATCH(fp12e_iszero)
KAVORI_KIT_DISPATCH(fp12e_isone)
KAVORI_KIT_DISPATCH(fp12e_iseq)
KAVORI_KIT_DISPATCH(fp12e_mul)
KAVORI_KIT_DISPATCH(fp12e_karatsuba_reduce)
KAVORI_KIT_DISPATCH(fp12e_square)
KAVORI_KIT_DISPATCH(fp12e_invert)
KAVORI_KIT_DISPATCH(fp12e_conjugate)
KAVORI_KIT_DISPATCH(fp12e_frobenius_p)
KAVORI_KIT_DISPATCH(fp12e_frobenius_p2)
KAVORI_KIT_DISPATCH(fp12e_frobenius_p3)
KAVORI_KIT_DISPATCH(fp12e_pow_vartime)
KAVORI_KIT_DISPATCH(fp12e_cyclotomic_square)
KAVORI_KIT_DISPATCH(fp12e_cyclotomic_pow_vartime)
KAVORI_KIT_DISPATCH(fp12e_cyclotomic_pow_u)
KAVORI_KIT_DISPATCH(fp12e_gt_pow_vartime)

KAVORI_KIT_DISPATCH(curvepoint_fp_set)
KAVORI_KIT_DISPATCH(curvepoint_fp_setneutral)
KAVORI_KIT_DISPATCH(curvepoint_fp_double)
KAVORI_KIT_DISPATCH(curvepoint_fp_add_vartime)
KAVORI_KIT_DISPATCH(curvepoint_fp_neg)
KAVORI_KIT_DISPATCH(curvepoint_fp_makeaffine)
KAVORI_KIT_DISPATCH(curvepoint_fp_makeaffine_all)
KAVORI_KIT_DISPATCH(curvepoint_fp_scalarmult_vartime)
KAVORI_KIT_DISPATCH(curvepoint_fp_oncurve)
KAVORI_KIT_DISPATCH(curvepoint_fp_iseq)

KAVORI_KIT_DISPATCH(twistpoint_fp2_set)
KAVORI_KIT_DISPATCH(twistpoint_fp2_setneutral)
KAVORI_KIT_DISPATCH(twistpoint_fp2_double)
KAVORI_KIT_DISPATCH(twistpoint_fp2_add_vartime)
KAVORI_KIT_DISPATCH(twistpoint_fp2_neg)
KAVORI_KIT_DISPATCH(twistpoint_fp2_makeaffine)
KAVORI_KIT_DISPATCH(twistpoint_fp2_makeaffine_all)
KAVORI_KIT_DISPATCH(twistpoint_fp2_scalarmult_vartime)
KAVORI_KIT_DISPATCH(twistpoint_fp2_scalarmult_g2_vartime)
KAVORI_KIT_DISPATCH(twistpoint_fp2_oncurve)
KAVORI_KIT_DISPATCH(twistpoint_fp2_ingroup)
KAVORI_KIT_DISPATCH(twistpoint_fp2_iseq)

KAVORI_KIT_DISPATCH(curvepoint_fp_msm_vartime)
KAVORI_KIT_DISPATCH(twistpoint_fp2_msm_vartime)

KAVORI_KIT_DISPATCH(optate)
KAVORI_KIT_DISPATCH(optate_prepare)
KAVORI_KIT_DISPATCH(optate_prepared)
KAVORI_KIT_DISPATCH(optate_multi)
KAVORI_KIT_DISPATCH(optate_final_exponentiation)

}  // namespace kavori
