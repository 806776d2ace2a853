// The conventions every party shares: placeholder proofs, adversary
// switches, class-wide constants, arithmetic modulo the group order.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/protocol/fixtures.hpp"
#include "kavori/protocol/eg_ciphertext.hpp"
#include "kavori/protocol/client.hpp"
#include "kavori/protocol/server.hpp"
#include "kavori/protocol/server_entity.hpp"

using namespace kavori;

namespace {

using Verifier = std::function<bool(const std::string&)>;

// Every verifier with a statement of its own: each holds copies, since the
// statement's locals end with this call.
std::vector<Verifier> all_verifiers() {
  // Default-constructed statements are enough here, because in placeholder mode the verdict
  // depends on the proof string and not on what it is about.
  const Curvepoint point;
  const EGCiphertext tally;
  const std::vector<CurveBipoint> row(2);
  return {
      [=](const std::string& p) { return KavoriServer::verify_valid_key_proof(p, point); },
      [=](const std::string& p) { return KavoriServer::verify_vote_proof(p, row, point); },
      [=](const std::string& p) { return KavoriServer::verify_update_proof(p, {}, {}, {}); },
      [=](const std::string& p) { return KavoriClient::verify_generator_proof(p, point); },
      [=](const std::string& p) { return KavoriClient::verify_reputation_proof(p, point); },
      [=](const std::string& p) { return KavoriClient::verify_default_tally_proof(p, tally); },
      [=](const std::string& p) { return KavoriClient::verify_valid_tally_proof(p, tally); },
      [=](const std::string& p) { return KavoriClient::verify_default_votes_proof(p, row); },
      [=](const std::string& p) { return KavoriClient::verify_valid_votes_proof(p, row); },
      [](const std::string& p) { return KavoriClient::verify_score_proof(p); },
  };
}

// The forgeries are near misses: padding on either side, other letter case, an empty string, a
// truncation and a repetition. A prefix, substring or case-insensitive comparison would let at
// least one of them through.
void expect_only_placeholder_accepted() {
  const auto verifiers = all_verifiers();
  // Goes by index so that a failure names the verifier by its position in the list above, counted
  // from 0.
  for (std::size_t v = 0; v < verifiers.size(); ++v) {
    EXPECT_TRUE(verifiers[v]("PROOF")) << "verifier " << v;
    for (const char* forged : {"PROOF ", " PROOF", "proof", "", "PROO", "PROOFPROOF"})
      EXPECT_FALSE(verifiers[v](forged)) << "verifier " << v << " accepted \"" << forged << '"';
  }
}

}  // namespace

// The same check runs before and after the switches are set. The switches are static, so they
// would reach these static verifiers if any of them consulted one.
TEST(Proofs, VerifiersAcceptExactlyThePlaceholderWhicheverSwitchesAreSet) {
  expect_only_placeholder_accepted();
  KavoriServer::set_malicious_server();
  KavoriServer::set_malicious_client();
  KavoriClient::set_malicious_server();
  KavoriClient::set_malicious_client();
  // Confirms that the setters took effect; otherwise the second pass would merely repeat the
  // first.
  EXPECT_TRUE(KavoriServer::malicious_server && KavoriServer::malicious_client);
  EXPECT_TRUE(KavoriClient::malicious_server && KavoriClient::malicious_client);
  expect_only_placeholder_accepted();
}

TEST(Proofs, EveryGeneratorGivesThePlaceholder) {
  const Curvepoint point;
  const EGCiphertext tally;
  // The arguments range from arbitrary text to empty lists, and both overloads of
  // generate_vote_proof, for a vector and for a row store, are called. The result must be the same
  // string the verifiers accept, or honest parties would refuse each other.
  const std::vector<std::string> proofs = {
      KavoriServer::generate_valid_fresh_generator_proof("anything"),
      KavoriServer::generate_votes_valid_proof({}, point),
      KavoriServer::generate_proof_of_added_user(point),
      KavoriServer::generate_score_proof(tally),
      KavoriServer::generate_proof_of_correct_tally({}, {}),
      KavoriServer::generate_proof_of_shuffle({1, 0}),
      KavoriClient::generate_reputation_proof(),
      KavoriClient::generate_stpk_proof(),
      KavoriClient::generate_vote_proof(std::vector<CurveBipoint>(), {}),
      KavoriClient::generate_vote_proof(LocalVoteRowStore(BGNPublicKey()), {}),
      KavoriServerEntity::generate_valid_default_tally_proof(tally, Scalar()),
      KavoriServerEntity::generate_epoch_round_one_proof("a", "b"),
      KavoriServerEntity::generate_epoch_proof("a", tally),
  };
  for (const auto& proof : proofs) EXPECT_EQ(proof, "PROOF");
}

TEST(Constants, HoldTheGeneratorTheGroupOrderAndZeroDefaults) {
  const Curvepoint generator(bn_curvegen);
  // Server and client must agree on this point, because generators and pseudonyms derived from it
  // pass between them.
  EXPECT_EQ(KavoriServer::elGamalGenerator(), generator);
  EXPECT_EQ(KavoriClient::elGamalGenerator(), generator);
  // Starting from an mpz_class keeps the whole product in multiprecision; as plain int the second
  // factor would already overflow, since 1868033 squared is about 3.5 * 10^12.
  const mpz_class u = mpz_class(1868033) * 1868033 * 1868033;
  // This is the Barreto-Naehrig group order polynomial 36u^4 + 36u^3 + 18u^2 + 6u + 1. The outer
  // mpz_class turns GMP's lazy expression into a value that EXPECT_EQ can compare and print.
  EXPECT_EQ(KavoriServer::scalarN().value(), mpz_class(36 * u * u * u * u + 36 * u * u * u + 18 * u * u + 6 * u + 1));
  EXPECT_EQ(KavoriServer::defaultTally(), Scalar());
  // A zero default is also what a client encrypts for a position beyond its stored row when the
  // replace flag there is false.
  EXPECT_EQ(KavoriServer::defaultVote(), Scalar());
  // A default ciphertext has both parts at infinity, which is zero under any key with no blinding.
  const EGCiphertext empty;
  EXPECT_EQ(empty.keyPart, Curvepoint());
  EXPECT_EQ(empty.messagePart, Curvepoint());
}
