/*
 * Lets the holder of a private key vouch for a delivered row of ciphertexts. The relation speaks
 * only of the key, and the row is bound through the transcript, much as a message is bound by a
 * signature. Prover and verifier therefore need the same epoch, pseudonym and cells in the same
 * order.
 */
#include "kavori/proof/row_delivery_proof.hpp"

#include "kavori/proof/encoding.hpp"
#include "kavori/proof/relations.hpp"
#include "kavori/proof/sigma.hpp"

namespace kavori {

namespace {

constexpr std::string_view kind = "row";

Transcript row_transcript(const RowDelivery& row) {
  Transcript t(kind);
  // The cell count precedes the cells, so the length of the row is bound along with its contents.
  t.append_u64("epoch", row.epoch).append("pseudonym", row.pseudonym).append_u64("cells", row.cells.size());
  for (const CurveBipoint& c : row.cells) t.append("cell", c);
  return t;
}

LinearRelation key_holder_relation(const BGNPublicKey& key) {
  const CurveBipoint sub = key.get_bipoint_curve_subgroup_gen();
  return schnorr_relation(GroupElement(sub[0][0]), GroupElement(sub[1][0]));
}

}  // namespace

std::string prove_row_delivery(const RowDelivery& row, const BGNPrivateKey& key) {
  // Entry 0 is the ratio for the curve side, matching sub[1] = beta sub[0] in key_holder_relation.
  const ScalarModN witness = decryption_witness(key)[0];
  const LinearProof proof = prove(key_holder_relation(row.key), {&witness, 1}, row_transcript(row));
  ProofWriter out(kind);
  proof.write(out);
  return std::move(out).take();
}

bool verify_row_delivery(const RowDelivery& row, std::string_view proof) {
  ProofReader in(proof, kind);
  const LinearRelation relation = key_holder_relation(row.key);
  LinearProof sigma;
  if (!sigma.read(in, relation) || !in.finish()) return false;
  return verify(relation, sigma, row_transcript(row));
}

}  // namespace kavori
