// KavoriClient: pseudonym, proof checks, vote rows and the decryption of
// its ElGamal-encrypted score through the growing score table.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/bgn/key_fixture.hpp"
#include "tests/protocol/fixtures.hpp"
#include "kavori/protocol/client.hpp"

using namespace kavori;

using namespace kavori_test;

namespace {

// GoogleTest builds a new fixture object for each test, so the client, its score table and both
// random points start afresh every time, while the key pair is reached through the base class.
class ClientTest : public OneKeyPerSuite<> {
 protected:
  // Runs after the members are built, so each test body starts with a client that already has a
  // generator. Until one is received the pseudonym is the point at infinity, and the ciphertexts
  // built below would carry no usable key part.
  ClientTest() { client.receive_fresh_generator("PROOF", fresh); }

  // (P*r, F*r + H*m) for the client's pseudonym P.
  EGCiphertext score_ciphertext(unsigned long m, const Curvepoint& pseudonym) const {
    const Scalar r = ScalarModN::random_nonzero().to_scalar();
    // With P = F*x for the client's secret x, multiplying the key part by the inverse of x gives
    // F*r. Subtracting that from the message part leaves H*m, which the client looks up among the
    // multiples of H.
    return {pseudonym * r, fresh * r + H * scalar(m)};
  }
  EGCiphertext score_ciphertext(unsigned long m) const {
    std::string proof;
    return score_ciphertext(m, client.get_short_term_public_key(proof));
  }

  // Members are initialised in declaration order, so H has to stay above the client whose
  // initialiser reads it.
  const Curvepoint H = random_point();
  const Curvepoint fresh = random_point();
  KavoriClient client{keys->get_public_key(), H};
};

}  // namespace

// The table holds one entry for each score from 0 to its top, so its size is the highest score
// searched so far plus one. Score 5 gives 6 entries, 3 is then found without growth, 7 adds two
// more, and repeating 7 adds none.
TEST_F(ClientTest, ScoreTableGrowsOnlyUpwardAndOnlyOnce) {
  struct Step {
    unsigned long score;
    std::size_t tableSize;
  };
  for (const Step step : {Step{0, 1}, Step{5, 6}, Step{3, 6}, Step{7, 8}, Step{7, 8}}) {
    const EGCiphertext tally = score_ciphertext(step.score);
    client.receive_vote_tally("PROOF", tally, false);
    EXPECT_EQ(client.get_encrypted_score(), tally);
    EXPECT_EQ(client.get_score(), scalar(step.score));
    EXPECT_EQ(client.get_score_table_size(), step.tableSize);
    EXPECT_EQ(client.get_score_table_top(), scalar(step.tableSize - 1));
  }
}

TEST_F(ClientTest, SearchStopsAtTheScoreLimitAndResumesFromThere) {
  EXPECT_EQ(client.get_score_limit(), 65536u);
  // Leaves entries 0 to 2 in the table and a known score of 2, which the failed search below must
  // not overwrite.
  client.decrypt_score(score_ciphertext(2));
  client.set_score_limit(10);
  // The search tabulates up to the limit and then gives up: entries 0 to 10 make 11, and 12 is not
  // among them. The failure is reported on stderr, not thrown.
  const std::string message = stderr_of([&] { client.decrypt_score(score_ciphertext(12)); });
  EXPECT_NE(message.rfind("Score not found", 0), std::string::npos) << message;
  EXPECT_NE(message.find(" 10;"), std::string::npos) << message;
  EXPECT_EQ(client.get_score(), scalar(2));
  EXPECT_EQ(client.get_score_table_size(), 11u);
  EXPECT_EQ(client.get_score_table_top(), scalar(10));

  // Raising the limit is enough to retry: the table goes on from 10, adds 11 and 12, and ends with
  // 13 entries.
  client.set_score_limit(12);
  client.decrypt_score(score_ciphertext(12));
  EXPECT_EQ(client.get_score(), scalar(12));
  EXPECT_EQ(client.get_score_table_size(), 13u);

  // A ciphertext for somebody else's pseudonym unblinds to no small multiple.
  client.set_score_limit(20);
  // The limit of 20 is what ends this search, so the table fills to 21 entries and the earlier
  // score of 12 stays.
  EXPECT_NE(stderr_of([&] { client.decrypt_score(score_ciphertext(1, random_point())); }), "");
  EXPECT_EQ(client.get_score(), scalar(12));
  EXPECT_EQ(client.get_score_table_top(), scalar(20));
  EXPECT_EQ(client.get_score_table_size(), 21u);

  // Valid limits run from 1 to maxScoreLimit inclusive; a value just outside either end throws and
  // leaves the previous limit of 20 in force.
  for (std::uint64_t bad : {std::uint64_t(0), KavoriClient::maxScoreLimit + 1})
    EXPECT_THROW(client.set_score_limit(bad), std::invalid_argument) << bad;
  EXPECT_EQ(client.get_score_limit(), 20u);
}

// Past the linear window of 2^16 scores the client searches by baby-step
// giant-step and tabulates nothing more; the limit still holds exactly.
TEST_F(ClientTest, ScoresBeyondTheWindowAreFoundUpToTheLimit) {
  client.set_score_limit(KavoriClient::maxScoreLimit);
  const unsigned long window = 65536;
  // The first value lies one past the window and the last equals the limit itself, so both edges
  // of the second search are covered. The table stops at 65536, which with the entry for 0 makes
  // 65537 entries.
  for (unsigned long m : {window + 1, 3'000'000'000ul, KavoriClient::maxScoreLimit}) {
    client.decrypt_score(score_ciphertext(m));
    EXPECT_EQ(client.get_score(), scalar(m));
    EXPECT_EQ(client.get_score_table_top(), scalar(window));
    EXPECT_EQ(client.get_score_table_size(), window + 1);
  }
  // The limit is now 66536, inside the range the second search covers: 66537 must be refused and
  // 66536 still found, so the limit is not rounded to a step size.
  client.set_score_limit(window + 1000);
  EXPECT_EQ(stderr_of([&] { client.decrypt_score(score_ciphertext(window + 1001)); }).rfind("Score not found", 0),
            0u);
  client.decrypt_score(score_ciphertext(window + 1000));
  EXPECT_EQ(client.get_score(), scalar(window + 1000));
  // A copy keeps the whole linear table.
  const KavoriClient copy = client;
  EXPECT_EQ(copy.get_score_table_size(), window + 1);
}

// With H at infinity, H*m would be the same point for every m and no score could be told from
// another.
TEST(ClientConstruction, BlindingGeneratorAtInfinityIsRefused) {
  const BGN keys;
  EXPECT_THROW(KavoriClient(keys.get_public_key(), Curvepoint()), std::invalid_argument);
  EXPECT_NO_THROW(KavoriClient(keys.get_public_key(), random_point()));
}

TEST_F(ClientTest, RejectedProofsReportAndChangeNothing) {
  // Sets the state each rejected message must leave alone: two votes, score 4 and a table of 5
  // entries. The offered replacements differ visibly, with three votes and score 6.
  client.receive_encrypted_votes("PROOF", std::vector<CurveBipoint>(2), true);
  client.receive_vote_tally("PROOF", score_ciphertext(4), false);
  const EGCiphertext other = score_ciphertext(6);
  const std::vector<CurveBipoint> otherVotes(3);
  const struct {
    std::function<void()> receive;
    const char* message;
  } cases[] = {
      {[&] { client.receive_fresh_generator("proof", random_point()); },
       "Could not verify proof of valid fresh generator.\n"},
      {[&] { client.receive_encrypted_votes("", otherVotes, true); }, "Could not verify proof of valid default votes.\n"},
      {[&] { client.receive_encrypted_votes("PROOF ", otherVotes, false); }, "Could not verify proof of valid votes.\n"},
      {[&] { client.receive_vote_tally("PROO", other, true); }, "Could not verify proof of valid default tally.\n"},
      {[&] { client.receive_vote_tally("Proof", other, false); }, "Could not verify proof of valid tally.\n"},
  };
  for (const auto& c : cases) {
    // Compares the whole of stderr, so a second message or a missing newline fails too.
    EXPECT_EQ(stderr_of(c.receive), c.message);
    EXPECT_EQ(client.get_fresh_generator(), fresh);
    EXPECT_EQ(client.get_encrypted_votes().size(), 2u);
    EXPECT_NE(client.get_encrypted_score(), other);
    EXPECT_EQ(client.get_score(), scalar(4));
    EXPECT_EQ(client.get_score_table_size(), 5u);
  }
}

TEST_F(ClientTest, PseudonymIsTheFreshGeneratorTimesTheSecret) {
  KavoriClient newcomer(keys->get_public_key(), H);
  std::string proof;
  // Before any generator arrives the pseudonym is infinity, yet the proof string is still filled
  // in.
  EXPECT_EQ(newcomer.get_short_term_public_key(proof), Curvepoint());
  EXPECT_EQ(proof, "PROOF");
  newcomer.receive_fresh_generator("PROOF", fresh);
  const Curvepoint pseudonym = newcomer.get_short_term_public_key(proof);
  EXPECT_NE(pseudonym, Curvepoint());
  EXPECT_NE(pseudonym, client.get_short_term_public_key(proof));
  // Asking again must give the same point, since the secret is kept and not drawn anew.
  EXPECT_EQ(newcomer.get_short_term_public_key(proof), pseudonym);
  // Only the owner of the secret behind the pseudonym can unblind.
  newcomer.decrypt_score(score_ciphertext(3, pseudonym));
  EXPECT_EQ(newcomer.get_score(), scalar(3));
}

TEST_F(ClientTest, MakeVotesEncryptsNewVotesAndRerandomizesTheRest) {
  std::vector<CurveBipoint> stored(2);
  keys->encrypt(stored[0], scalar(2));
  keys->encrypt(stored[1], scalar(3));
  client.receive_encrypted_votes("PROOF", stored, false);
  const std::vector<Scalar> votes = {scalar(1), scalar(0), scalar(1), scalar(2)};

  struct Case {
    std::vector<bool> replace;
    std::vector<Scalar> expected;
  };
  // Position 3 lies beyond the stored row: a false flag there sends the
  // default vote, as the servers hold it.
  for (const Case& c : {Case{{true, true, true, true, true}, votes},
                        Case{{false, false, true, false}, {scalar(2), scalar(3), scalar(1), Scalar()}}}) {
    std::string proof;
    // Deliberately longer than the four votes: make_votes must resize the row, or the decrypted
    // row would not match the expected length. The first case likewise passes five flags, and the
    // surplus one is ignored.
    std::vector<CurveBipoint> row(7);
    client.make_votes(proof, row, votes, c.replace);
    EXPECT_EQ(proof, "PROOF");
    EXPECT_EQ(decrypt_row(*keys, row), c.expected);
    // In the second case positions 0 and 1 still decrypt to 2 and 3, so a differing cell shows
    // that the old vote was re-randomised, not copied.
    EXPECT_NE(row[0], stored[0]);
    EXPECT_NE(row[1], stored[1]);
    EXPECT_EQ(client.get_encrypted_votes(), stored);
  }

  std::string proof;
  std::vector<CurveBipoint> row(1);
  client.make_votes(proof, row, {}, {});
  EXPECT_TRUE(row.empty());
  EXPECT_EQ(proof, "PROOF");
  // Surplus flags are tolerated, but three flags for four votes leave one vote undecided and
  // throw.
  EXPECT_THROW(client.make_votes(proof, row, votes, {true, false, true}), std::invalid_argument);
}
