// The proof that comes with a vote row a server hands to a client after an
// epoch: a Schnorr proof of knowledge of beta1 = b1/a1 (B1 = beta1 A1 for
// the BGN public key's G' = (A1, B1)), with the epoch, the pseudonym and
// every cell of the row in its transcript. Only a holder of the private key
// (a server) can make it, so the row cannot have been made up or swapped by
// the channel between servers and clients (the entity), and it is bound to
// this client and this epoch. That the cells are the servers' stored row,
// re-randomised by the epoch's halves, is the business of the halves' own
// proofs.
//
// Proof string: the header of kind "row", then the Schnorr proof (one G1
// commitment, one response).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"
#include "kavori/bgn/private_key.hpp"
#include "kavori/bgn/public_key.hpp"

namespace kavori {

struct RowDelivery {
  const BGNPublicKey& key;
  Curvepoint pseudonym;
  std::span<const CurveBipoint> cells;
  std::uint64_t epoch = 0;
};

std::string prove_row_delivery(const RowDelivery& row, const BGNPrivateKey& key);
// False, never an exception, for malformed or wrong proofs.
bool verify_row_delivery(const RowDelivery& row, std::string_view proof);

}  // namespace kavori
