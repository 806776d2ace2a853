/*
 * Proves and checks knowledge of scalars that satisfy a set of linear group equations, with the
 * challenge drawn from a transcript instead of a live verifier. A prover commits to random nonces,
 * derives the challenge from the relation and those commitments, and answers with responses; a
 * verifier rebuilds the commitments from the responses and compares. The OR form proves one
 * relation among several by simulating the others and making all branch challenges add up to the
 * transcript's challenge. Prover and verifier must feed the transcript the same fields in the same
 * order. It is passed by value to the proving and verifying functions, so the caller's copy does
 * not advance.
 */
#include "kavori/proof/sigma.hpp"

#include <exception>
#include <stdexcept>

#include "detail/multi_scalar.hpp"
#include "detail/sigma_equations.hpp"

namespace kavori {

namespace detail {

// The relation and commitments are absorbed before the challenge is drawn, so the challenge
// depends on both. read_and_verify repeats these steps on raw bytes and has to change together
// with this function.
ScalarModN linear_challenge(const LinearRelation& relation, std::span<const GroupElement> commitments, Transcript& t) {
  relation.absorb(t);
  t.append("commitment", commitments);
  return t.challenge("challenge");
}

// Only commitments are read from the branches, which lets prove_or call this while the known
// branch still has no responses.
ScalarModN or_challenge(std::span<const LinearRelation> relations, std::span<const LinearProof> branches, Transcript& t) {
  t.append_u64("branches", relations.size());
  for (const LinearRelation& relation : relations) relation.absorb(t);
  for (const LinearProof& branch : branches) t.append("commitment", branch.commitments);
  return t.challenge("challenge");
}

// A proof carries one challenge fewer than it has branches, and the last is c minus the rest: c =
// 10 with stored 3 and 4 gives 3, 4, 3. The sum is thereby c by construction and needs no separate
// check.
std::vector<ScalarModN> branch_challenges(const OrProof& proof, const ScalarModN& c) {
  std::vector<ScalarModN> all = proof.challenges;
  ScalarModN last = c;
  for (const ScalarModN& ci : proof.challenges) last -= ci;
  all.push_back(last);
  return all;
}

// Appends to bases and scalars without clearing them, so several equations can be gathered into
// one sum. The responses must cover every witness index the row uses.
void equation_terms(const LinearRelation& relation, std::span<const ScalarModN> responses, std::size_t k,
                    const ScalarModN& c, std::vector<GroupElement>& bases, std::vector<ScalarModN>& scalars) {
  const LinearRelation::Equation& row = relation.equations()[k];
  for (const LinearTerm& term : row.terms) {
    bases.push_back(term.base);
    scalars.push_back(responses[term.witness]);
  }
  bases.push_back(row.image);
  scalars.push_back(-c);
}

}  // namespace detail

namespace {

// sum_j z_j B_kj - c Y_k for every equation k: what the commitments must be.
std::vector<GroupElement> expected_commitments(const LinearRelation& relation, std::span<const ScalarModN> responses,
                                               const ScalarModN& c) {
  std::vector<GroupElement> expected;
  std::vector<GroupElement> bases;
  std::vector<ScalarModN> scalars;
  for (std::size_t k = 0; k < relation.equations().size(); ++k) {
    bases.clear();
    scalars.clear();
    detail::equation_terms(relation, responses, k, c, bases, scalars);
    expected.push_back(detail::sum_of_multiples(relation.equations()[k].image.group(), bases, scalars));
  }
  return expected;
}

// sum_j z_j B_kj = T_k + c Y_k for every k, one equation at a time.
bool equations_hold(const LinearRelation& relation, const LinearProof& proof, const ScalarModN& c) {
  return expected_commitments(relation, proof.responses, c) == proof.commitments;
}

// Serves for the prover's nonces and for simulated responses. Nonces must be fresh for each proof:
// two responses to different challenges under the same nonce reveal the witness as (z - z') / (c -
// c').
std::vector<ScalarModN> random_scalars(std::size_t count) {
  std::vector<ScalarModN> r;
  r.reserve(count);
  for (std::size_t j = 0; j < count; ++j) r.push_back(ScalarModN::random());
  return r;
}

// Commitments T = sum z B - c Y for random z: a run that verifies for the
// challenge c, made without a witness.
LinearProof simulate(const LinearRelation& relation, const ScalarModN& c) {
  LinearProof proof;
  // The responses are picked first and the commitments solved from them, which works only because
  // the challenge is already fixed.
  proof.responses = random_scalars(relation.witness_count());
  proof.commitments = expected_commitments(relation, proof.responses, c);
  return proof;
}

// z_j = r_j + c w_j.
std::vector<ScalarModN> responses(std::span<const ScalarModN> nonces, std::span<const ScalarModN> witness,
                                  const ScalarModN& c) {
  std::vector<ScalarModN> z;
  z.reserve(nonces.size());
  for (std::size_t j = 0; j < nonces.size(); ++j) z.push_back(nonces[j] + c * witness[j]);
  return z;
}

}  // namespace

void LinearProof::write(ProofWriter& out) const { out.put(commitments).put(responses); }

// No counts are read: the relation says how many commitments and responses follow and in which
// group each commitment lies. Bytes after the responses are left in the reader for the caller to
// deal with.
bool LinearProof::read(ProofReader& in, const LinearRelation& relation) {
  commitments.clear();
  responses.clear();
  for (const LinearRelation::Equation& row : relation.equations())
    if (!in.get(row.image.group(), 1, commitments)) return false;
  return in.get(relation.witness_count(), responses);
}

// Verification indexes responses by witness and commitments by equation, so the counts and groups
// have to match before any equation is evaluated.
bool LinearProof::fits(const LinearRelation& relation) const {
  if (commitments.size() != relation.equations().size() || responses.size() != relation.witness_count()) return false;
  for (std::size_t k = 0; k < commitments.size(); ++k)
    if (commitments[k].group() != relation.equations()[k].image.group()) return false;
  return true;
}

LinearProof prove(const LinearRelation& relation, std::span<const ScalarModN> witness, Transcript transcript) {
  if (witness.size() != relation.witness_count()) throw std::invalid_argument("prove: wrong number of witnesses");
  // The order is fixed: nonces, commitments, challenge, responses. The result verifies because sum
  // z B = sum r B + c sum w B, which is T + c Y when the witness satisfies the relation.
  const std::vector<ScalarModN> nonces = random_scalars(witness.size());
  LinearProof proof;
  proof.commitments = relation.evaluate(nonces);
  const ScalarModN c = detail::linear_challenge(relation, proof.commitments, transcript);
  proof.responses = responses(nonces, witness, c);
  return proof;
}

bool verify(const LinearRelation& relation, const LinearProof& proof, Transcript transcript) {
  try {
    if (!proof.fits(relation)) return false;
    const ScalarModN c = detail::linear_challenge(relation, proof.commitments, transcript);
    return equations_hold(relation, proof, c);
  } catch (const std::exception&) {
    return false;
  }
}

// Gives the checks of verify without decoding the commitments: their encodings go straight into
// the transcript, and the recomputed commitments are encoded for comparison.
bool read_and_verify(ProofReader& in, const LinearRelation& relation, Transcript transcript) {
  try {
    const auto& rows = relation.equations();
    std::vector<std::string_view> commitments(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k)
      if (!in.get_encoded(rows[k].image.group(), commitments[k])) return false;
    std::vector<ScalarModN> z;
    if (!in.get(relation.witness_count(), z)) return false;
    relation.absorb(transcript);
    // One field per commitment under the same label matches what Transcript::append writes for a
    // list of elements, so the challenge equals the prover's.
    for (std::string_view commitment : commitments) transcript.append_bytes("commitment", commitment);
    const ScalarModN c = transcript.challenge("challenge");
    std::string encoded;
    encode(encoded, expected_commitments(relation, z, c));
    std::string presented;
    for (std::string_view commitment : commitments) presented.append(commitment);
    return encoded == presented;
  } catch (const std::exception&) {
    return false;
  }
}

void OrProof::write(ProofWriter& out) const {
  for (const LinearProof& branch : branches) branch.write(out);
  out.put(challenges);
}

bool OrProof::read(ProofReader& in, std::span<const LinearRelation> relations) {
  branches.assign(relations.size(), LinearProof());
  challenges.clear();
  for (std::size_t i = 0; i < relations.size(); ++i)
    if (!branches[i].read(in, relations[i])) return false;
  // The test for an empty list keeps size() - 1 from wrapping around to a huge count.
  return relations.empty() ? in.ok() : in.get(relations.size() - 1, challenges);
}

bool OrProof::fits(std::span<const LinearRelation> relations) const {
  if (relations.empty() || branches.size() != relations.size() || challenges.size() + 1 != relations.size())
    return false;
  for (std::size_t i = 0; i < relations.size(); ++i)
    if (!branches[i].fits(relations[i])) return false;
  return true;
}

// Each branch other than the known one gets a random challenge and a simulated run; the known one
// is answered with the witness. The proof does not record which branch was known.
OrProof prove_or(std::span<const LinearRelation> relations, std::size_t known, std::span<const ScalarModN> witness,
                 Transcript transcript) {
  if (relations.empty() || known >= relations.size())
    throw std::invalid_argument("prove_or: the known branch is not among the branches");
  if (witness.size() != relations[known].witness_count())
    throw std::invalid_argument("prove_or: wrong number of witnesses");
  const std::size_t count = relations.size();
  std::vector<ScalarModN> challenges(count);
  OrProof proof;
  proof.branches.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (i == known) continue;
    challenges[i] = ScalarModN::random();
    proof.branches[i] = simulate(relations[i], challenges[i]);
  }
  const std::vector<ScalarModN> nonces = random_scalars(witness.size());
  proof.branches[known].commitments = relations[known].evaluate(nonces);
  // All commitments, simulated ones included, must be in place here. The known branch then gets
  // what is left of the challenge: with c = 10 and simulated challenges 2 and 5 it answers for 3.
  ScalarModN rest = detail::or_challenge(relations, proof.branches, transcript);
  for (std::size_t i = 0; i < count; ++i)
    if (i != known) rest -= challenges[i];
  challenges[known] = rest;
  proof.branches[known].responses = responses(nonces, witness, rest);
  // The last challenge is dropped whether or not it belongs to the known branch, since
  // branch_challenges recovers it.
  proof.challenges.assign(challenges.begin(), challenges.end() - 1);
  return proof;
}

// Every branch has to hold under its own challenge. An exception on the way, from a mismatched
// input for instance, counts as a failed proof.
bool verify_or(std::span<const LinearRelation> relations, const OrProof& proof, Transcript transcript) {
  try {
    if (!proof.fits(relations)) return false;
    const ScalarModN c = detail::or_challenge(relations, proof.branches, transcript);
    const std::vector<ScalarModN> challenges = detail::branch_challenges(proof, c);
    for (std::size_t i = 0; i < relations.size(); ++i)
      if (!equations_hold(relations[i], proof.branches[i], challenges[i])) return false;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kavori
