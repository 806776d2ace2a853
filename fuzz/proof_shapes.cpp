/*
 * Builds a fixed list of proof statements once, proves them on request, and checks bytes as proofs
 * of them. Prover and checker start from the same proof kind and transcript context, so changing
 * either on one side alone makes honest proofs fail. A check reads, re-encodes and verifies before
 * it compares the bytes.
 */
#include "fuzz/proof_shapes.hpp"

#include <cstdio>
#include <cstdlib>

#include "kavori/proof/generators.hpp"
#include "kavori/proof/relations.hpp"
#include "kavori/proof/sigma.hpp"

using namespace kavori;

namespace fuzz {

namespace {

Transcript context() { return Transcript(proof_kind).append_u64("position", 1); }

}  // namespace

const std::vector<ProofShape>& proof_shapes() {
  static const std::vector<ProofShape> shapes = [] {
    const GroupElement g1 = GroupElement::generator(Group::g1);
    const GroupElement g2 = GroupElement::generator(Group::g2);
    const GroupElement gt = GroupElement::generator(Group::gt);
    const GroupElement f(*hash_to_g1("fuzz", 0).point());
    const ScalarModN x(0x1234567), y(0x89abcdef);
    LinearRelation mixed(2);
    // Each pair names a witness index and its base, so y is shared with the G2 equation and x with
    // the GT one.
    mixed.equation(g1 * x + f * y, {{0, g1}, {1, f}});
    mixed.equation(g2 * y, {{1, g2}});
    mixed.equation(gt * x, {{0, gt}});
    std::vector<LinearRelation> branches;
    // The targets are g1 x, f + g1 x and 2 f + g1 x, so x alone opens branch 0, which is why known
    // is 0 below.
    for (std::uint64_t v = 0; v < 3; ++v) branches.push_back(schnorr_relation(g1, f * ScalarModN(v) + g1 * x));
    return std::vector<ProofShape>{
        {{schnorr_relation(g1, g1 * x)}, false, 0, {x}},
        {{dleq_relation(g1, g1 * x, g2, g2 * x)}, false, 0, {x}},
        {{schnorr_relation(gt, gt * y)}, false, 0, {y}},
        {{mixed}, false, 0, {x, y}},
        {branches, true, 0, {x}},
    };
  }();
  return shapes;
}

std::string prove_shape(const ProofShape& shape) {
  ProofWriter out(proof_kind);
  if (shape.is_or)
    prove_or(shape.relations, shape.known, shape.witness, context()).write(out);
  else
    prove(shape.relations[0], shape.witness, context()).write(out);
  return std::move(out).take();
}

bool check_proof(const ProofShape& shape, std::string_view bytes) {
  ProofReader in(bytes, proof_kind);
  ProofWriter again(proof_kind);
  bool verified;
  if (shape.is_or) {
    OrProof proof;
    if (!proof.read(in, shape.relations) || !in.finish()) return false;
    proof.write(again);
    verified = verify_or(shape.relations, proof, context());
  } else {
    LinearProof proof;
    if (!proof.read(in, shape.relations[0]) || !in.finish()) return false;
    proof.write(again);
    verified = verify(shape.relations[0], proof, context());
  }
  // Runs for proofs that failed verification too; bytes that did not read have returned earlier
  // and cannot abort here.
  if (again.bytes() != bytes) {
    std::fprintf(stderr, "a proof that reads does not write back to its own bytes\n");
    std::abort();
  }
  return verified;
}

}  // namespace fuzz
