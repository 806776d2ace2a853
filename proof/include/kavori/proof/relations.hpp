// The basic statements as linear relations (linear_relation.hpp), to be
// proved and verified with sigma.hpp.
//
// BGN notation (kavori/bgn/public_key.hpp): encryption generators G (G1
// pairs) and H (G2 pairs), subgroup generators G' = (A1, B1) = (a1 g1, b1 g1)
// and H' = (A2, B2) = (a2 g2, b2 g2). A G1 ciphertext of m is
// C = m G + r G'. From the private key, mod n: beta1 = b1/a1,
// beta2 = b2/a2, gamma = beta1 beta2. A G1 pair D lies in <G'> exactly when
// D1 = beta1 D0, so "C decrypts to m" says that C - m G does; likewise in G2
// with beta2. A quadripoint D lies in the kernel of the GT projection
// exactly when D3 = -gamma D0 + beta1 D1 + beta2 D2 (written additively),
// and gamma is tied to the key by e(B1, B2) = gamma e(A1, A2).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <array>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/private_key.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/bgn/quadripoint.hpp"
#include "kavori/proof/group_element.hpp"
#include "kavori/proof/linear_relation.hpp"
#include "kavori/proof/scalar_mod_n.hpp"

namespace kavori {

// Schnorr: knowledge of w with image = w base. Witness (w).
LinearRelation schnorr_relation(const GroupElement& base, const GroupElement& image);

// Chaum-Pedersen (equality of discrete logarithms): one w with
// image1 = w base1 and image2 = w base2, each pair in its own group.
// Witness (w).
LinearRelation dleq_relation(const GroupElement& base1, const GroupElement& image1, const GroupElement& base2,
                             const GroupElement& image2);

// Correct encryption: c encrypts the public plaintext m, i.e.
// c - m G = r G' (c - m H = r H'). Witness (r), the randomness of the
// encryption.
LinearRelation encryption_relation(const BGNPublicKey& key, const CurveBipoint& c, const ScalarModN& m);
LinearRelation encryption_relation(const BGNPublicKey& key, const TwistBipoint& c, const ScalarModN& m);

// Correct decryption: c decrypts to m under the private key that belongs to
// `key`. Witness (beta1) for a CurveBipoint, (beta2) for a TwistBipoint,
// (beta1, beta2, gamma) for a Quadripoint (decryption_witness). The GT
// relation has the G1 and G2 equations of the key, the equation tying gamma
// to them, and the kernel equation for q - m e(G, H) (four pairings to
// build).
LinearRelation decryption_relation(const BGNPublicKey& key, const CurveBipoint& c, const ScalarModN& m);
LinearRelation decryption_relation(const BGNPublicKey& key, const TwistBipoint& c, const ScalarModN& m);
LinearRelation decryption_relation(const BGNPublicKey& key, const Quadripoint& q, const ScalarModN& m);

// (beta1, beta2, gamma) of the private key, mod n. std::invalid_argument if
// a1 or a2 is 0 mod n (no key generation makes one).
std::array<ScalarModN, 3> decryption_witness(const BGNPrivateKey& key);

}  // namespace kavori
