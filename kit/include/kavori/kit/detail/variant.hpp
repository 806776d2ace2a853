// The two kinds of names in the kit's headers.
//
// The inline field routines (F_p, F_p2) are compiled into every unit that
// includes them, with that unit's instruction set: the mulx/adx form where
// the compiler may use BMI2 and ADX, the portable form otherwise. They are
// declared between KAVORI_KIT_INLINE_BEGIN and KAVORI_KIT_INLINE_END, in an
// inline namespace named after the form, so that units compiled for
// different instruction sets (a portable library and a consumer built with
// -march=native, say) never share one definition of a routine.
//
// The kit's other field, group and pairing functions are declared between
// KAVORI_KIT_BEGIN and KAVORI_KIT_END. A library built for any x86-64 CPU
// compiles their units twice, once for each form, each copy in its own
// namespace (KAVORI_KIT_VARIANT names it while the kit itself compiles);
// calls within one copy stay in that copy. The plain names that everything
// above the kit calls are bound once per process, when it is loaded, to the
// mulx/adx copy if the CPU has both extensions and to the portable one
// otherwise (kit/dispatch.cpp lists every such name). A build for one CPU
// (KAVORI_NATIVE) compiles them once, under the plain names.
#pragma once

#include "kavori/kit/cxx20.hpp"

#if defined(__x86_64__) && defined(__BMI2__) && defined(__ADX__) && defined(__OPTIMIZE__)
// The mulx/adx code needs an optimising build: unoptimised code has too few
// registers left for its operands, and takes the portable path.
#define KAVORI_KIT_MULX 1
#if defined(__AVX512F__)
// Units compiled with AVX-512 (the kit's vector units, kit/*_ifma.cpp, or a
// consumer built for such a CPU) keep copies of their own: the compiler may
// use AVX-512 registers in them, and the linker keeps one copy of each
// inline routine for a whole program, which must not be one that a CPU
// without AVX-512 cannot run.
#define KAVORI_KIT_INLINE_BEGIN inline namespace kavori_inline_mulx_avx512 {
#else
#define KAVORI_KIT_INLINE_BEGIN inline namespace kavori_inline_mulx {
#endif
#else
#define KAVORI_KIT_INLINE_BEGIN inline namespace kavori_inline_portable {
#endif
#define KAVORI_KIT_INLINE_END }

#if defined(KAVORI_KIT_VARIANT)
#define KAVORI_KIT_BEGIN namespace KAVORI_KIT_VARIANT {
#define KAVORI_KIT_END }
#else
#define KAVORI_KIT_BEGIN
#define KAVORI_KIT_END
#endif
