// KavoriServer: registration and pseudonym order, vote intake and the
// tally, the two epoch halves and the exchange of state between servers.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/protocol/fixtures.hpp"
#include "kavori/protocol/server.hpp"

using namespace kavori;

using namespace kavori_test;

namespace {

// Each test gets its own fixture object, so the server and keys members are fresh copies that one
// test can change without the next one noticing. The prototype itself is only read and never gets
// a participant, which lets a test use it as a source of an empty state.
class ServerTest : public testing::Test {
 protected:
  // Key generation is the expensive part of building a server: every test
  // starts from a copy of one server.
  static void SetUpTestSuite() { prototype.emplace(); }
  // Destroys the prototype when the suite ends rather than leaving it to the destruction of static
  // objects at program exit.
  static void TearDownTestSuite() { prototype.reset(); }

  // This initializer dereferences the prototype, so it depends on gtest running SetUpTestSuite
  // before it constructs the first fixture.
  KavoriServer server = *prototype;
  // The same key pair the server copy holds. With it a test can encrypt states the server will
  // accept and decrypt what the server stored, which comparing ciphertexts alone cannot show.
  BGN keys = prototype->get_bgn_details();

  // Registers random points and returns them in registration order, which is also their order of
  // position until something re-sorts. Nobody knows a secret for such a point, so tests that must
  // trace a pseudonym back to its owner build their pseudonyms from secrets instead.
  std::vector<Curvepoint> register_random(std::size_t count) {
    std::vector<Curvepoint> registered;
    for (std::size_t i = 0; i < count; ++i) {
      registered.push_back(random_point());
      std::string proofOut;
      server.add_new_client("PROOF", proofOut, registered.back());
      EXPECT_EQ(proofOut, "PROOF");
    }
    return registered;
  }

  // Optional because a server cannot exist before key generation has run; it stays empty until
  // SetUpTestSuite fills it.
  static inline std::optional<KavoriServer> prototype;
};

bool is_ascending(const std::vector<Curvepoint>& points) {
  return std::is_sorted(points.begin(), points.end());
}

}  // namespace

// Three registrations must grow the matrix to 3 by 3, with the earlier rows gaining a cell for
// each newcomer. All nine cells hold zero, yet each is compared with every cell before it, because
// two equal ciphertexts would show that their votes are equal.
TEST_F(ServerTest, RegistrationAddsDistinctEncryptionsOfTheDefaultsInRegistrationOrder) {
  const auto registered = register_random(3);
  const ServerState state = state_of(server);
  EXPECT_EQ(state.pseudonyms, registered);
  ASSERT_EQ(state.tallies.size(), 3u);
  for (const auto& tally : state.tallies) EXPECT_EQ(keys.decrypt(tally), Scalar());

  ASSERT_EQ(state.votes.size(), 3u);
  std::vector<CurveBipoint> cells;
  for (const auto& row : state.votes) {
    ASSERT_EQ(row.size(), 3u);
    for (const auto& vote : row) {
      EXPECT_EQ(keys.decrypt(vote), Scalar());
      for (const auto& earlier : cells) EXPECT_NE(vote, earlier);
      cells.push_back(vote);
    }
  }
}

// The accepted placeholder proof is compared exactly: lower case is enough to be refused. The
// output string keeps its old content, so a caller must not take a non-empty string as a sign of
// success.
TEST_F(ServerTest, RejectedKeyProofChangesNothing) {
  register_random(1);
  const ServerState before = state_of(server);
  std::string proofOut = "untouched";
  EXPECT_EQ(stderr_of([&] { server.add_new_client("proof", proofOut, random_point()); }),
            "Could not verify proof of valid key.\n");
  EXPECT_EQ(proofOut, "untouched");
  EXPECT_EQ(state_of(server), before);
}

// The search returns a position even for a point that is not registered, and 0 when there are no
// participants at all. A caller therefore has to compare the pseudonym at the returned position
// before relying on it. Nothing re-sorts here, so the five pseudonyms are found at their
// registration positions.
TEST_F(ServerTest, BinarySearchFindsEveryRegisteredPseudonym) {
  EXPECT_EQ(server.binary_search(random_point()), 0u);
  register_random(1);
  EXPECT_EQ(server.binary_search(random_point()), 0u);
  register_random(4);
  const auto pseudonyms = state_of(server).pseudonyms;
  for (std::size_t i = 0; i < pseudonyms.size(); ++i) EXPECT_EQ(server.binary_search(pseudonyms[i]), i);
  // The point at infinity is below every pseudonym; the search never steps
  // below position 0 and never past the last one.
  EXPECT_EQ(server.binary_search(Curvepoint()), 0u);
  EXPECT_LT(server.binary_search(random_point()), pseudonyms.size());
}

TEST_F(ServerTest, OrderDataPermutesRowsColumnsAndTalliesTogether) {
  std::vector<Curvepoint> pseudonyms = {random_point(), random_point(), random_point(), random_point()};
  // Sorting through reverse iterators gives descending order, so the re-sort has to move every
  // participant: the expected permutation is 3, 2, 1, 0.
  std::sort(pseudonyms.rbegin(), pseudonyms.rend());
  const ServerState unsorted =
      encrypted_state(keys, pseudonyms, {0, 1, 2, 3}, {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}});
  install(server, unsorted);

  // Entry i of the permutation is the old position of the participant now at position i, not the
  // other way round.
  const auto permutation = server.order_data();
  const ServerState sorted = state_of(server);
  ASSERT_EQ(permutation.size(), 4u);
  EXPECT_TRUE(is_ascending(sorted.pseudonyms));
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sorted.pseudonyms[i], unsorted.pseudonyms[permutation[i]]);
    EXPECT_EQ(sorted.tallies[i], unsorted.tallies[permutation[i]]);
    // Rows and columns must move by the same permutation, or a vote would end up under another
    // participant. With the order reversed, new cell (0, 1) is old cell (3, 2), which holds 1.
    // Ciphertexts are compared, so the re-sort has to move cells without re-encrypting them.
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(sorted.votes[i][j], unsorted.votes[permutation[i]][permutation[j]]);
  }

  // Data already in order yields the identity permutation and stays exactly as it was.
  EXPECT_EQ(server.order_data(), (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(state_of(server), sorted);
}

// An unknown pseudonym gets an empty row, both on an empty server and on one with participants,
// where the search would still have produced somebody's position.
TEST_F(ServerTest, VoteRowsGoOnlyToTheirOwner) {
  std::string proof;
  EXPECT_TRUE(server.get_current_votes_by(proof, random_point()).empty());
  register_random(3);
  const ServerState state = state_of(server);
  for (std::size_t i = 0; i < 3; ++i) {
    proof.clear();
    auto row = server.get_current_votes_by(proof, state.pseudonyms[i]);
    EXPECT_EQ(proof, "PROOF");
    EXPECT_EQ(row, state.votes[i]);
    // Overwriting the delivered row must not reach the stored matrix, which the comparison after
    // the loop confirms.
    row[0] = CurveBipoint();
  }
  EXPECT_EQ(state_of(server), state);
  EXPECT_TRUE(server.get_current_votes_by(proof, random_point()).empty());
}

TEST_F(ServerTest, ReceiveVoteReplacesExactlyTheSendersRow) {
  register_random(3);
  const ServerState before = state_of(server);
  // Only the encrypted row is wanted here, so pseudonyms and tallies are left empty.
  const ServerState votes = encrypted_state(keys, {}, {}, {{3, 1, 2}});
  EXPECT_EQ(stderr_of([&] { server.receive_vote("PROOF", votes.votes[0], before.pseudonyms[1]); }), "");
  // Comparing the whole state with an edited copy shows two things at once: the row is stored with
  // the ciphertexts it arrived with, and no other row, tally or pseudonym changes.
  ServerState expected = before;
  expected.votes[1] = votes.votes[0];
  EXPECT_EQ(state_of(server), expected);
}

// Three reasons for refusal are covered: a wrong proof, a sender who is not registered, and a row
// of two cells where three participants need three. The second matters because the search also
// returns a position for a stranger, whose row would otherwise replace a participant's.
TEST_F(ServerTest, ReceiveVoteRejectsAndReportsWithoutStoring) {
  register_random(3);
  const ServerState before = state_of(server);
  const auto pseudonym = before.pseudonyms[0];
  const auto row = encrypted_state(keys, {}, {}, {{1, 1, 1}}).votes[0];
  const std::vector<CurveBipoint> shortRow(row.begin(), row.begin() + 2);

  EXPECT_EQ(stderr_of([&] { server.receive_vote("PROOF.", row, pseudonym); }), "Could not verify votes.\n");
  for (const auto& unfit : {std::pair{row, random_point()}, std::pair{shortRow, pseudonym}}) {
    const std::string message = stderr_of([&] { server.receive_vote("PROOF", unfit.first, unfit.second); });
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the message is left open, apart from it being a single line.
    EXPECT_NE(message.rfind("Vote row not stored", 0), std::string::npos) << message;
  }
  EXPECT_EQ(state_of(server), before);
}

// A participant's new score is the sum down its column, each vote multiplied by the voter's
// previous score. With scores 1, 2, 3, column 0 gives 0*1 + 3*2 + 1*3 = 9, column 1 gives 1*1 +
// 0*2 + 1*3 = 4 and column 2 gives 2*1 + 1*2 + 0*3 = 4.
TEST_F(ServerTest, TallyWeighsEveryVoteByTheVotersPreviousScore) {
  install(server, encrypted_state(keys, {random_point(), random_point(), random_point()}, {1, 2, 3},
                                  {{0, 1, 2}, {3, 0, 1}, {1, 1, 0}}));
  std::string proof;
  EXPECT_EQ(server.tally_scores(proof), (std::vector<Scalar>{scalar(9), scalar(4), scalar(4)}));
  EXPECT_EQ(proof, "PROOF");

  install(server, encrypted_state(keys, {random_point()}, {2}, {{3}}));
  EXPECT_EQ(server.tally_scores(proof), std::vector<Scalar>{scalar(6)});

  // Installing an empty state removes all participants. The tally is then an empty vector, but the
  // call still succeeds and must write its proof, which is why the string is cleared first.
  install(server, {});
  proof.clear();
  EXPECT_TRUE(server.tally_scores(proof).empty());
  EXPECT_EQ(proof, "PROOF");
}

// Thread limits of 1, 4 and 40: with 40 the 16 columns are fewer than a
// few pieces per thread, so each is cut into two row chunks.
TEST_F(ServerTest, TallyGivesThePlaintextModelsScoresForEveryThreadCount) {
  constexpr std::size_t n = 16;
  std::vector<unsigned long> scores;
  std::vector<std::vector<unsigned long>> votes(n);
  std::vector<Curvepoint> pseudonyms;
  for (std::size_t r = 0; r < n; ++r) {
    scores.push_back(1 + r % 3);
    pseudonyms.push_back(random_point());
    // Votes stay within 0 to 3 and the pattern is not symmetric, so swapping rows and columns
    // would change the result. The scores add up to 31, so no column can exceed 93.
    for (std::size_t c = 0; c < n; ++c) votes[r].push_back((r * 7 + c * 3 + r * c) % 4);
  }
  std::vector<Scalar> expected;
  for (std::size_t c = 0; c < n; ++c) {
    unsigned long sum = 0;
    for (std::size_t r = 0; r < n; ++r) sum += votes[r][c] * scores[r];
    expected.push_back(scalar(sum));
  }
  install(server, encrypted_state(keys, pseudonyms, scores, votes));
  for (std::size_t threads : {1u, 4u, 40u}) {
    const ThreadLimit limit(threads);
    std::string proof;
    EXPECT_EQ(server.tally_scores(proof), expected) << threads << " threads";
    EXPECT_EQ(proof, "PROOF");
  }
}

// Scores (3, 1, 2); the column sums are 2, 9 and 16, the last two beyond the
// limit 8: the lowest of them is reported, on one thread and on four.
TEST_F(ServerTest, TallyBeyondTheDecryptionLimitReportsTheLowestFailingParticipant) {
  // The limit is set on a copy of the keys, so the fixture's own keys keep theirs. Both copies
  // belong to one key pair, which is why cells encrypted with keys can be tallied by the limited
  // server.
  BGN limited = keys;
  limited.set_decryption_limit(8);
  for (std::size_t threads : {1u, 4u}) {
    const ThreadLimit limit(threads);
    KavoriServer small(limited, prototype->get_blinding_generator());
    install(small, encrypted_state(keys, {random_point(), random_point(), random_point()}, {3, 1, 2},
                                   {{0, 3, 3}, {2, 0, 1}, {0, 0, 3}}));
    std::string proof;
    try {
      small.tally_scores(proof);
      ADD_FAILURE() << "no exception on " << threads << " threads";
    } catch (const TallyDecryptionError& error) {
      // Column 1 is 3*3 = 9 and column 2 is 3*3 + 1*1 + 2*3 = 16. On several threads column 2 may
      // fail first, but the error must still name position 1, so that the report does not depend
      // on scheduling.
      EXPECT_EQ(error.participant(), 1u) << threads << " threads";
      EXPECT_EQ(error.limit(), 8u);
      EXPECT_EQ(error.kind(), CiphertextKind::gt);
      EXPECT_NE(std::string(error.what()).find("position 1"), std::string::npos) << error.what();
    }
    // A tally that throws leaves no proof behind.
    EXPECT_EQ(proof, "");
  }
}

TEST_F(ServerTest, RerandomizingVotesKeepsEveryPlaintext) {
  const ServerState before = encrypted_state(keys, {random_point(), random_point()}, {0, 0}, {{0, 1}, {2, 3}});
  install(server, before);
  server.rerandomize_vote_matrix();
  const ServerState after = state_of(server);
  for (std::size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(decrypt_row(keys, after.votes[r]), decrypt_row(keys, before.votes[r]));
    // Positions do not move in this operation, so old and new cells are compared at the same
    // indices. The cell holding zero must change as well.
    for (std::size_t c = 0; c < 2; ++c) EXPECT_NE(after.votes[r][c], before.votes[r][c]);
  }
}

// One server alone runs both halves: each pseudonym F*x becomes F'*x, and a
// score ciphertext built between the halves ends as an ElGamal ciphertext for
// the new pseudonym.
TEST_F(ServerTest, BothHalvesMoveEveryPseudonymToTheNewFreshGenerator) {
  std::string proof;
  const Curvepoint fresh = server.add_seed_to_generator(proof, KavoriServer::elGamalGenerator());
  EXPECT_EQ(proof, "PROOF");
  // The secrets must be non-zero, since the check at the end divides by them.
  const std::vector<Scalar> secrets = {ScalarModN::random_nonzero().to_scalar(), ScalarModN::random_nonzero().to_scalar(), ScalarModN::random_nonzero().to_scalar()};
  for (const auto& secret : secrets) {
    std::string proofOut;
    server.add_new_client("PROOF", proofOut, fresh * secret);
  }
  // Score of the participant with secret k is k + 1 (its index in secrets).
  const auto owner = [&](const Curvepoint& pseudonym, const Curvepoint& generator) {
    for (std::size_t k = 0; k < secrets.size(); ++k)
      if (generator * secrets[k] == pseudonym) return k;
    ADD_FAILURE() << "a pseudonym of nobody";
    return secrets.size();
  };
  std::vector<Scalar> scores;
  // Scores are passed by position, so they are listed in the order the server stores its
  // participants. The first half then reorders this vector together with them.
  for (const auto& pseudonym : state_of(server).pseudonyms) scores.push_back(scalar(owner(pseudonym, fresh) + 1));

  // The running generator starts from the common base and each server multiplies in its new seed.
  // With a single server, the value after one call is already the new fresh generator.
  Curvepoint next = KavoriServer::elGamalGenerator();
  server.epoch_part_one(proof, next, scores);
  EXPECT_EQ(proof, "PROOF");
  EXPECT_NE(next, KavoriServer::elGamalGenerator());
  const ServerState middle = state_of(server);
  EXPECT_TRUE(is_ascending(middle.pseudonyms));

  const Curvepoint H = server.get_blinding_generator();
  std::vector<EGCiphertext> encrypted;
  std::vector<Scalar> blindings;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    blindings.push_back(ScalarModN::random_nonzero().to_scalar());
    // For blinding b, the key part is the half-way pseudonym times b and the message part is F'*b
    // + H*score. Index i matches in all three vectors because the first half permuted the scores
    // along with the pseudonyms.
    encrypted.push_back({middle.pseudonyms[i] * blindings[i], next * blindings[i] + H * scores[i]});
  }
  server.epoch_part_two(proof, encrypted);
  EXPECT_EQ(proof, "PROOF");

  // The seed now in force must be the one drawn in the first half, or later registrations would
  // use a different generator from the moved pseudonyms.
  EXPECT_EQ(server.add_seed_to_generator(proof, KavoriServer::elGamalGenerator()), next);
  const ServerState after = state_of(server);
  EXPECT_TRUE(is_ascending(after.pseudonyms));
  for (std::size_t i = 0; i < after.pseudonyms.size(); ++i) {
    const std::size_t k = owner(after.pseudonyms[i], next);
    ASSERT_LT(k, secrets.size());
    // After the second half the key part is F'*x*b. Multiplied by -1/x it becomes -F'*b, which
    // cancels the blinding in the message part and leaves H*score. For the secret at index 2 that
    // is H*3.
    const Scalar unblinding = (-ScalarModN(secrets[k]).inverse().value()).to_scalar();
    EXPECT_EQ(encrypted[i].messagePart + encrypted[i].keyPart * unblinding, H * scalar(k + 1));
  }
}

TEST_F(ServerTest, FirstHalfWithoutParticipantsStillDrawsASeed) {
  std::string proof;
  Curvepoint next = KavoriServer::elGamalGenerator();
  std::vector<Scalar> scores;
  server.epoch_part_one(proof, next, scores);
  EXPECT_NE(next, KavoriServer::elGamalGenerator());
  // The point at infinity would mean a seed of zero, and every pseudonym derived from it would
  // collapse to the same point.
  EXPECT_NE(next, Curvepoint());
  EXPECT_TRUE(scores.empty());
}

TEST_F(ServerTest, EpochHalvesRefuseVectorsOfTheWrongSize) {
  register_random(2);
  const ServerState before = state_of(server);
  std::string proof;
  Curvepoint next = KavoriServer::elGamalGenerator();
  std::vector<Scalar> scores(3);
  std::vector<EGCiphertext> encrypted(1);
  EXPECT_THROW(server.epoch_part_one(proof, next, scores), std::invalid_argument);
  // No first half has run either, so this also fixes the order of the checks: the size is tested
  // first, since a plain std::logic_error would not satisfy the expectation.
  EXPECT_THROW(server.epoch_part_two(proof, encrypted), std::invalid_argument);
  EXPECT_EQ(next, KavoriServer::elGamalGenerator());
  EXPECT_EQ(state_of(server), before);
}

TEST_F(ServerTest, SecondHalfBeforeAnyFirstHalfIsRefused) {
  register_random(1);
  const ServerState before = state_of(server);
  std::string proof;
  // One ciphertext fits the one participant, so size cannot be the reason for the refusal. That
  // matters because std::invalid_argument derives from std::logic_error and would pass here too.
  std::vector<EGCiphertext> encrypted(1);
  EXPECT_THROW(server.epoch_part_two(proof, encrypted), std::logic_error);
  EXPECT_EQ(state_of(server), before);
}

TEST_F(ServerTest, UpdatesCarryTheCollectionsButNotTheSeeds) {
  register_random(2);
  KavoriServer other(server.get_bgn_details(), server.get_blinding_generator());
  std::string proof;
  EXPECT_EQ(stderr_of([&] { install(other, state_of(server)); }), "");
  EXPECT_EQ(state_of(other), state_of(server));
  const Curvepoint& generator = KavoriServer::elGamalGenerator();
  // Seeds are not exposed, so they are compared by their effect on the same generator.
  EXPECT_NE(other.add_seed_to_generator(proof, generator), server.add_seed_to_generator(proof, generator));
  EXPECT_EQ(other.get_bgn_public_key().get_bipoint_curvegen(), server.get_bgn_public_key().get_bipoint_curvegen());

  const ServerState kept = state_of(other);
  // The offered state is empty while the receiver has two participants, so an import that went
  // ahead despite the bad proof would be visible as lost data.
  const ServerState offered = state_of(*prototype);
  EXPECT_EQ(stderr_of([&] { other.import_updates("", offered.tallies, offered.pseudonyms, offered.votes); }),
            "Could not verify valid update.\n");
  EXPECT_EQ(state_of(other), kept);
}

TEST_F(ServerTest, UpdatesThatDoNotDescribeOneSetOfParticipantsAreNotImported) {
  register_random(2);
  const ServerState kept = state_of(server);
  // Each variant breaks one size only: one tally for two participants, one row for two, and a
  // second row with one cell. The state is compared after each attempt, so a partial import cannot
  // hide behind the next one.
  ServerState fewerTallies = kept, fewerRows = kept, shortRow = kept;
  fewerTallies.tallies.pop_back();
  fewerRows.votes.pop_back();
  shortRow.votes[1].pop_back();
  for (const ServerState& offered : {fewerTallies, fewerRows, shortRow}) {
    const std::string reported = stderr_of([&] { install(server, offered); });
    EXPECT_EQ(reported.rfind("Update not imported", 0), 0u) << reported;
    EXPECT_EQ(state_of(server), kept);
  }
}

// Registration keeps every position: with A below B, registering B and then
// A leaves B at position 0 and its cells where they were; the next re-sort
// moves both with their cells, and the search finds both before and after.
TEST_F(ServerTest, RegistrationKeepsEveryPositionUntilTheNextResort) {
  Curvepoint a = random_point(), b = random_point();
  if (b < a) std::swap(a, b);
  std::string proofOut;
  server.add_new_client("PROOF", proofOut, b);
  const ServerState alone = state_of(server);
  server.add_new_client("PROOF", proofOut, a);
  const ServerState both = state_of(server);
  EXPECT_EQ(both.pseudonyms, (std::vector<Curvepoint>{b, a}));
  EXPECT_EQ(both.tallies[0], alone.tallies[0]);
  EXPECT_EQ(both.votes[0][0], alone.votes[0][0]);
  EXPECT_EQ(server.binary_search(b), 0u);
  EXPECT_EQ(server.binary_search(a), 1u);
  EXPECT_EQ(server.order_data(), (std::vector<std::size_t>{1, 0}));
  EXPECT_EQ(state_of(server).pseudonyms, (std::vector<Curvepoint>{a, b}));
  // B's vote for itself sat at (0, 0) and must now be at (1, 1): its row and its column both moved
  // by one.
  EXPECT_EQ(state_of(server).votes[1][1], alone.votes[0][0]);
  EXPECT_EQ(server.binary_search(a), 0u);
  EXPECT_EQ(server.binary_search(b), 1u);
}

// The search covers the sorted part and the participants registered after
// it, on the server itself and on one that imported its state.
TEST_F(ServerTest, BinarySearchFindsParticipantsRegisteredSinceTheLastResort) {
  register_random(4);
  server.order_data();
  const auto later = register_random(3);
  // This copy has never registered or sorted anybody, so whatever its search needs to know about
  // the sorted part must come from the import.
  KavoriServer other = *prototype;
  install(other, state_of(server));
  for (const KavoriServer* s : {&server, &other}) {
    const auto pseudonyms = state_of(*s).pseudonyms;
    EXPECT_TRUE(is_ascending({pseudonyms.begin(), pseudonyms.begin() + 4}));
    for (std::size_t i = 0; i < pseudonyms.size(); ++i) EXPECT_EQ(s->binary_search(pseudonyms[i]), i);
    EXPECT_EQ(std::vector<Curvepoint>(pseudonyms.begin() + 4, pseudonyms.end()), later);
    EXPECT_LT(s->binary_search(random_point()), pseudonyms.size());
  }
}

// One pseudonym is one participant: its second registration, later or in
// the same batch, is refused with a message of its own and stores nothing.
TEST_F(ServerTest, ARepeatedPseudonymIsRefusedAndNothingStored) {
  const Curvepoint twice = random_point(), other = random_point();
  std::string proofOut;
  server.add_new_client("PROOF", proofOut, twice);
  const ServerState once = state_of(server);
  // Cleared so that the proof of the first registration cannot be mistaken for one issued by the
  // second.
  proofOut.clear();
  server.add_new_client("PROOF", proofOut, twice);
  ASSERT_TRUE(server.last_refusal());
  EXPECT_EQ(server.last_refusal()->kind, RefusalKind::repeated_pseudonym);
  EXPECT_EQ(server.last_refusal()->message, "Registration not stored: its pseudonym is registered already.");
  EXPECT_EQ(proofOut, "");
  EXPECT_EQ(state_of(server), once);
  std::vector<std::string> proofsOut;
  // The first entry is new, the second repeats it within the batch and the third repeats a stored
  // participant. A refused entry does not undo the others, and the output keeps one slot per
  // request, empty where it was refused.
  server.add_new_clients({"PROOF", "PROOF", "PROOF"}, proofsOut, {other, other, twice}, KavoriServer::defaultTally());
  EXPECT_EQ(state_of(server).pseudonyms, (std::vector<Curvepoint>{twice, other}));
  EXPECT_EQ(proofsOut[1], "");
  EXPECT_EQ(proofsOut[2], "");
  EXPECT_NE(proofsOut[0], "");
}

// The whole fixture rests on this property, because every test changes a copy of the shared
// prototype.
TEST_F(ServerTest, ACopyIsIndependentOfItsSource) {
  register_random(1);
  const ServerState before = state_of(server);
  KavoriServer copy = server;
  std::string proofOut;
  copy.add_new_client("PROOF", proofOut, random_point());
  EXPECT_EQ(state_of(server), before);
  EXPECT_EQ(state_of(copy).pseudonyms.size(), 2u);
}

// Each half of an epoch re-randomises the whole vote matrix: followed
// through the half's permutation (which the scores, or the score
// ciphertexts, carry along), no cell keeps its ciphertext, and each still
// decrypts to its vote. Cells and tallies before and after a half thus
// cannot be matched by their bytes.
TEST_F(ServerTest, EachEpochHalfRerandomisesEveryStoredVote) {
  const std::size_t n = 4;
  register_random(n);
  install(server, encrypted_state(keys, state_of(server).pseudonyms, {0, 0, 0, 0},
                                  {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2}}));
  // After each half, label[i] names the position before the half of the
  // participant now at position i.
  const auto expect_every_cell_changed = [&](const ServerState& before, const std::vector<std::size_t>& label) {
    const ServerState after = state_of(server);
    for (std::size_t r = 0; r < n; ++r)
      for (std::size_t c = 0; c < n; ++c) {
        EXPECT_NE(after.votes[r][c], before.votes[label[r]][label[c]]) << r << ", " << c;
        EXPECT_EQ(keys.decrypt(after.votes[r][c]), keys.decrypt(before.votes[label[r]][label[c]]));
      }
  };
  std::vector<Scalar> scores;
  // The scores serve as tags: position i gets score i, so reading the vector after the first half
  // tells where each participant came from.
  for (std::size_t i = 0; i < n; ++i) scores.push_back(scalar(i));
  const ServerState start = state_of(server);
  std::string proof;
  Curvepoint next = KavoriServer::elGamalGenerator();
  server.epoch_part_one(proof, next, scores);
  std::vector<std::size_t> label;
  for (const Scalar& s : scores) label.push_back(s.value().get_ui());
  expect_every_cell_changed(start, label);

  // Part two leaves messagePart alone: G * (i + 1) names position i.
  const ServerState middle = state_of(server);
  std::vector<EGCiphertext> encrypted;
  // The offset of one keeps position 0 from being tagged with the point at infinity. The key parts
  // can be random, since only the message parts are read afterwards.
  for (std::size_t i = 0; i < n; ++i) encrypted.push_back({random_point(), KavoriServer::elGamalGenerator() * scalar(i + 1)});
  server.epoch_part_two(proof, encrypted);
  label.clear();
  for (const EGCiphertext& e : encrypted)
    for (std::size_t i = 0; i < n; ++i)
      if (e.messagePart == KavoriServer::elGamalGenerator() * scalar(i + 1)) label.push_back(i);
  // The tags are distinct, so n labels mean that every ciphertext was recognised exactly once.
  ASSERT_EQ(label.size(), n);
  expect_every_cell_changed(middle, label);
}
