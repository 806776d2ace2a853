// Refusals: every one reaches the reporter the caller set, with its kind, the
// party that refused and the default's text, is the party's last refusal, and
// goes nowhere else; the default reporter writes the text on standard error.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/protocol/fixtures.hpp"
#include "kavori/protocol/client.hpp"
#include "kavori/protocol/refusal.hpp"
#include "kavori/protocol/server_entity.hpp"

using namespace kavori;

using namespace kavori_test;

namespace {

// An entity of two servers and two registered clients, all reporting to log.
class RefusalTest : public testing::Test {
 protected:
  RefusalTest() : entity(2) {
    // One call is enough for the servers too: cases below call servers[0] and servers[1] directly
    // and still expect their refusals in log.
    entity.set_refusal_reporter(&log);
    for (std::size_t i = 0; i < 2; ++i) {
      clients.emplace_back(entity.get_bgn_public_key(), entity.get_blinding_generator());
      // The index i becomes the party's number, so clients[1] must report as {client, 1}.
      clients.back().set_refusal_reporter(&log, i);
    }
    entity.add_new_clients(clients);
    std::string proof;
    // The row holds one vote per registered participant, two here. The proof made with it is
    // dropped, because the cases pass their own proof strings.
    clients[0].make_votes(proof, row, {scalar(1), scalar(2)}, {true, true});
  }

  // Declared before entity and clients, which are given its address: members are destroyed in
  // reverse order, so the reporter outlives both.
  Refusals log;
  KavoriServerEntity entity;
  std::vector<KavoriClient> clients;
  std::vector<CurveBipoint> row;
};

}  // namespace

// Each case provokes one kind of refusal, then compares what the log heard with what the refusing
// party remembers.
TEST_F(RefusalTest, EveryRefusalReachesTheReporterWithItsKindAndParty) {
  auto& servers = entity.get_servers();
  const Curvepoint voter = pseudonym_of(clients[0]);
  // One vote where two participants are registered, which gives the "1 votes for 2 participants"
  // of the message.
  const std::vector<CurveBipoint> shortRow(row.begin(), row.begin() + 1);
  ServerState mismatched = state_of(servers[0]);
  // Leaves one tally beside two pseudonyms. The intact state below serves the update_proof case,
  // so that there only the empty proof can be the reason.
  mismatched.tallies.pop_back();
  const ServerState state = state_of(servers[0]);
  std::string proofOut;
  const auto ofEntity = [&] { return entity.last_refusal(); };
  // j is captured by value because the returned lambda outlives this call's parameter; servers
  // outlives the whole table and can stay a reference.
  const auto ofServer = [&](std::size_t j) { return [&, j] { return servers[j].last_refusal(); }; };
  const auto ofClient = [&](std::size_t i) { return [&, i] { return clients[i].last_refusal(); }; };
  // Bounds the search for a score, and the number reappears in the score_not_found message. A
  // random tally is practically never one of so few multiples, so that case refuses reliably.
  clients[1].set_score_limit(16);
  const Party server0{PartyRole::server, 0}, server1{PartyRole::server, 1}, client1{PartyRole::client, 1};
  // act is stored rather than run here, so that the loop can empty the log and capture standard
  // error first. refusals is the number of log entries expected, and party is the one that refuses
  // last.
  const struct {
    std::function<void()> act;
    std::function<std::optional<Refusal>()> last;
    std::size_t refusals;
    RefusalKind kind;
    Party party;
    const char* message;
  } cases[] = {
      {[&] { servers[1].add_new_client("proof", proofOut, random_point()); }, ofServer(1), 1, RefusalKind::key_proof,
       server1, "Could not verify proof of valid key."},
      // The entity hands the row to both servers; each refuses it.
      {[&] { entity.receive_vote("PROOF!", row, voter); }, ofEntity, 2, RefusalKind::votes_proof, server1,
       "Could not verify votes."},
      {[&] { entity.receive_vote("PROOF", row, random_point()); }, ofEntity, 2, RefusalKind::unregistered_voter,
       server1, "Vote row not stored: its pseudonym is not registered."},
      {[&] { entity.receive_vote("PROOF", shortRow, voter); }, ofEntity, 2, RefusalKind::vote_row_length, server1,
       "Vote row not stored: it has 1 votes for 2 participants."},
      {[&] { servers[0].import_updates("", state.tallies, state.pseudonyms, state.votes); }, ofServer(0), 1,
       RefusalKind::update_proof, server0, "Could not verify valid update."},
      {[&] { install(servers[0], mismatched); }, ofServer(0), 1, RefusalKind::mismatched_update, server0,
       "Update not imported: its tallies, pseudonyms and vote matrix do not describe one set of participants."},
      {[&] { clients[1].receive_fresh_generator("", random_point()); }, ofClient(1), 1,
       RefusalKind::fresh_generator_proof, client1, "Could not verify proof of valid fresh generator."},
      {[&] { clients[1].receive_encrypted_votes("", row, true); }, ofClient(1), 1, RefusalKind::default_votes_proof,
       client1, "Could not verify proof of valid default votes."},
      {[&] { clients[1].receive_encrypted_votes("", row, false); }, ofClient(1), 1, RefusalKind::valid_votes_proof,
       client1, "Could not verify proof of valid votes."},
      {[&] { clients[1].receive_vote_tally("", EGCiphertext(), true); }, ofClient(1), 1,
       RefusalKind::default_tally_proof, client1, "Could not verify proof of valid default tally."},
      {[&] { clients[1].receive_vote_tally("", EGCiphertext(), false); }, ofClient(1), 1,
       RefusalKind::valid_tally_proof, client1, "Could not verify proof of valid tally."},
      {[&] { clients[1].decrypt_score({random_point(), random_point()}); }, ofClient(1), 1,
       RefusalKind::score_not_found, client1,
       "Score not found: the tally is no multiple of the blinding generator up to 16; the score stays as it was."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // All cases share one log, so without this the counts would add up from case to case.
    log.seen.clear();
    // Nothing may be printed: a reporter that has been set replaces the default one.
    EXPECT_EQ(stderr_of(c.act), "");
    // Must be an ASSERT, since the indexing and back() below rely on that many entries.
    ASSERT_EQ(log.seen.size(), c.refusals);
    for (std::size_t k = 0; k < c.refusals; ++k) {
      EXPECT_EQ(log.seen[k].kind, c.kind);
      EXPECT_EQ(log.seen[k].message, c.message);
      // Only the role is compared here, because a vote row is refused by servers with different
      // indices; the full party is checked on the last entry.
      EXPECT_EQ(log.seen[k].party.role, c.party.role);
    }
    EXPECT_EQ(log.seen.back().party, c.party);
    // For the entity, this means its last refusal is that of server 1, the last to refuse.
    EXPECT_EQ(c.last(), log.seen.back());
  }
  // Server j of the entity refuses as server j.
  EXPECT_EQ(servers[0].last_refusal()->party, server0);
}

TEST_F(RefusalTest, AnOperationThatRefusesNothingLeavesNoLastRefusal) {
  entity.receive_vote("", row, pseudonym_of(clients[0]));
  ASSERT_TRUE(entity.last_refusal());
  // The same row with an accepted proof must clear what the entity and its server remembered from
  // the call before.
  entity.receive_vote("PROOF", row, pseudonym_of(clients[0]));
  EXPECT_FALSE(entity.last_refusal());
  EXPECT_FALSE(entity.get_servers()[0].last_refusal());

  clients[0].receive_vote_tally("", EGCiphertext(), false);
  ASSERT_TRUE(clients[0].last_refusal());
  // An accepted tally clears the client's memory in the same way.
  entity.transmit_score(clients[0]);
  EXPECT_FALSE(clients[0].last_refusal());

  // An epoch's own updates hold.
  entity.receive_vote("", row, pseudonym_of(clients[0]));
  entity.epoch();
  EXPECT_FALSE(entity.last_refusal());
  // Clearing the last refusal leaves the log alone: 2 from the first row (one per server), 1 from
  // the client's tally and 2 from the second row make 5.
  EXPECT_EQ(log.seen.size(), 5u);
}

TEST(Refusal, TheDefaultReporterWritesTheLineOnStandardError) {
  std::optional<Refusal> refused;
  // The refusal happens during construction, before any reporter could be set, so it takes the
  // default path. It is copied into refused because the entity is a temporary that is gone after
  // this statement.
  EXPECT_EQ(stderr_of([&] { refused = KavoriServerEntity(0).last_refusal(); }),
            "You have to have at least 1 server. I'm making it anyways.\n");
  ASSERT_TRUE(refused);
  // The stored message has no line break; the one seen on standard error is added when it is
  // written.
  EXPECT_EQ(*refused, (Refusal{RefusalKind::no_servers, {PartyRole::entity, 0},
                               "You have to have at least 1 server. I'm making it anyways."}));
  EXPECT_FALSE(KavoriServerEntity(1).last_refusal());

  // A reporter taken back (nullptr) gives the refusals to standard error again.
  Refusals log;
  const BGN keys;
  KavoriClient client(keys.get_public_key(), random_point());
  client.set_refusal_reporter(&log, 7);
  // The index is passed again along with nullptr, and the client still refuses as number 7 below.
  client.set_refusal_reporter(nullptr, 7);
  EXPECT_EQ(stderr_of([&] { client.receive_fresh_generator("", random_point()); }),
            "Could not verify proof of valid fresh generator.\n");
  EXPECT_TRUE(log.seen.empty());
  // The refusal is remembered by the client even when it goes to the default reporter.
  EXPECT_EQ(client.last_refusal()->party, (Party{PartyRole::client, 7}));
}
