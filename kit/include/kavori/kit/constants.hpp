// Constants of the 256-bit Barreto-Naehrig curve of the kit, u = 1868033^3:
//   p = 36u^4 + 36u^3 + 24u^2 + 6u + 1, n = 36u^4 + 36u^3 + 18u^2 + 6u + 1,
//   E: y^2 = x^3 + 3 over F_p, twist E': y^2 = x^3 + 3/xi over F_p2, xi = i + 3.
// Field elements are in Montgomery form (value * 2^256 mod p); all are
// constant-initialised, so no start-up code runs for them.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include "kavori/kit/curve.hpp"
#include "kavori/kit/scalar.hpp"
#include "kavori/kit/twist.hpp"

namespace kavori {

// The prime p and the group order n as plain four-word integers.
inline constexpr scalar_t bn_p = {0x185cac6c5e089667ULL, 0xee5b88d120b5b59eULL, 0xaa6fecb86184dc21ULL, 0x8fb501e34aa387f9ULL};
inline constexpr scalar_t bn_n = {0x1a2ef45b57ac7261ULL, 0x2e8d8e12f82b3924ULL, 0xaa6fecb86184dc21ULL, 0x8fb501e34aa387f9ULL};
// u, the curve parameter (positive, 63 bits).
inline constexpr uint64_t bn_u = 0x5a76ae9aec588301ULL;

// Signed digits of 6u + 2 in non-adjacent form, least significant first.
inline constexpr int bn_naf_6u_plus_2_len = 66;
inline constexpr signed char bn_naf_6u_plus_2[66] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, -1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, -1, 0, 1, 0, 0, 0, 1, 0, -1, 0, 0, 0, -1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 1};

// G1 generator (1, -2), affine (z = 1), t = 0.
inline constexpr curvepoint_fp_t bn_curvegen = {{{{0xe7a35393a1f76999ULL, 0x11a4772edf4a4a61ULL, 0x559013479e7b23deULL, 0x704afe1cb55c7806ULL}}, {{0x6172b1b17822599cULL, 0xb96e234482d6d678ULL, 0xa9bfb2e186137087ULL, 0x3ed4078d2a8e1fe6ULL}}, {{0xe7a35393a1f76999ULL, 0x11a4772edf4a4a61ULL, 0x559013479e7b23deULL, 0x704afe1cb55c7806ULL}}, {{0, 0, 0, 0}}}};
// G2 generator, affine (z = 1), t = 0.
inline constexpr twistpoint_fp2_t bn_twistgen = {{{{{0x402c4ab7139e1404ULL, 0xce1c368a183d85a4ULL, 0xd67cf9a6cb8d3983ULL, 0x3cf246bbc2a9fbe8ULL}}, {{0x88f9f11da7cdc184ULL, 0x18293f95d69509d3ULL, 0xb5ce0c55a735d5a1ULL, 0x015134189bfd45a0ULL}}}, {{{0xbfac7d731e9e87a2ULL, 0xa50bb8007962e441ULL, 0xafe910a4e8270556ULL, 0x5075c5429d69159aULL}}, {{0xc2e07c1463ea9e56ULL, 0xee4442052072ebd2ULL, 0x561a519486036937ULL, 0x05bd9394cc0d2cceULL}}}, {{{0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL, 0x0000000000000000ULL}}, {{0xe7a35393a1f76999ULL, 0x11a4772edf4a4a61ULL, 0x559013479e7b23deULL, 0x704afe1cb55c7806ULL}}}, {{{0, 0, 0, 0}}, {{0, 0, 0, 0}}}}};

// b' = 3/xi, the constant of the twist.
inline constexpr fp2e_struct bn_twist_b = {{{0x75046774386b8d71ULL, 0x5bd0854a46d36cf8ULL, 0x664327a1d41c8414ULL, 0x096c9abb932eeb2fULL}}, {{0xb94f760fb4c5ee14ULL, 0xdae9f8f24c3b6eb4ULL, 0x77a675d2e52f4fe4ULL, 0x736f31b09116c66bULL}}};

// Frobenius constants xi^e; gamma_{k,j} in the notation of Beuchat et al.,
// "High-speed software implementation of the optimal ate pairing over
// Barreto-Naehrig curves" (eprint 2010/354).
inline constexpr fp2e_struct bn_xi_p_minus_1_over_6 = {{{0x25af52988477cdb7ULL, 0x3d81a455ddced86aULL, 0x227d012e872c2431ULL, 0x0179198d3ea65d05ULL}}, {{0x7407634dd9cca958ULL, 0x36d5bd6c7afb8f26ULL, 0xf4b1c32cebd880faULL, 0x06aa7869306f455fULL}}};
inline constexpr fp2e_struct bn_xi_p_minus_1_over_3 = {{{0x4f59e37c01832e57ULL, 0xae6be39ac2bbbfe4ULL, 0xe04ea1bb697512f8ULL, 0x3097caa8fc40e10eULL}}, {{0xf8606916d3816f2cULL, 0x1e5c0d7926de927eULL, 0xbc45f3946d81185eULL, 0x80752a25aa738091ULL}}};
inline constexpr fp2e_struct bn_xi_p_minus_1_over_2 = {{{0x19da71333653ee20ULL, 0x7eaaf34fc6ed6019ULL, 0xc4ba3a29a60cdd1dULL, 0x75281311bcc9df79ULL}}, {{0x18dbee03fb7708faULL, 0x1e7601a602c843c7ULL, 0x5dde0688cdb231cbULL, 0x86db5cf2c605a524ULL}}};
inline constexpr fp2e_struct bn_xi_2p_minus_2_over_3 = {{{0x51678e7469b3c52aULL, 0x4fb98f8b13319fc9ULL, 0x29b2254db3f1df75ULL, 0x1c044935a3d22fb2ULL}}, {{0x4d2ea218872f3d2cULL, 0x2fcb27fc4abe7b69ULL, 0xd31d972f0e88ced9ULL, 0x53adc04a00a73b15ULL}}};
// lies in F_p
inline constexpr fpe_struct bn_xi_p2_minus_1_over_6 = {{0xe21a761d259c78afULL, 0x06358fa3f5e84f7eULL, 0xb7c444d01ac33f0dULL, 0x35a9333f6e50d058ULL}};
// lies in F_p
inline constexpr fpe_struct bn_xi_p2_minus_1_over_3 = {{0x12d3cef5e1ada57dULL, 0xe2eca1463753babbULL, 0x0ca41e40ddccf750ULL, 0x551337060397e04cULL}};
// lies in F_p
inline constexpr fpe_struct bn_xi_2p2_minus_2_over_3 = {{0x3642364f386c1db8ULL, 0xe825f92d2acd661fULL, 0xf2aba7e846c19d14ULL, 0x5a0bcea3dc52b7a0ULL}};

// GLV endomorphism of E: lambda * (x, y) = (beta * x, y), beta^3 = 1 in F_p,
// lambda^3 = 1 mod n.
inline constexpr fpe_struct bn_glv_beta = {{0x3642364f386c1db8ULL, 0xe825f92d2acd661fULL, 0xf2aba7e846c19d14ULL, 0x5a0bcea3dc52b7a0ULL}};
inline constexpr scalar_t bn_glv_lambda = {0x3be518b5264ac23dULL, 0xcf9176e4f8bfcd51ULL, 0x96ac037f07e9f9eeULL, 0x0000000000000001ULL};

}  // namespace kavori
