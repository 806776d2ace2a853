// Vote rows built from votes per participant: after an epoch has moved
// every participant, the votes still reach the participants they were
// meant for (checked against a plaintext tally), and the builders refuse
// what names no participant or one twice.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/protocol/fixtures.hpp"
#include "kavori/protocol/plain_vote_row.hpp"

using namespace kavori;

using namespace kavori_test;

namespace {

// One server, four clients registered in list order, everyone's score 1.
class PlainVoteRowTest : public testing::Test {
 protected:
  PlainVoteRowTest() : entity(1, scalar(1)) {
    for (int i = 0; i < 4; ++i) clients.emplace_back(entity.get_bgn_public_key(), entity.get_blinding_generator());
    entity.add_new_clients(clients);
  }

  // Every client sends the row plain[i] (its votes in the servers' order).
  void send(const std::vector<PlainVoteRow>& plain) {
    for (std::size_t i = 0; i < clients.size(); ++i) {
      std::string proof;
      std::vector<CurveBipoint> row;
      clients[i].make_votes(proof, row, plain[i].votes, plain[i].replace);
      entity.receive_vote(proof, row, pseudonym_of(clients[i]));
    }
  }

  void epoch() {
    entity.epoch();
    for (auto& client : clients) entity.transmit_score(client);
  }

  // Whether the servers' order is still the list's.
  bool in_list_order() const {
    for (std::size_t k = 0; k < clients.size(); ++k)
      if (entity.binary_search(pseudonym_of(clients[k])) != k) return false;
    return true;
  }

  KavoriServerEntity entity;
  std::vector<KavoriClient> clients;
};

}  // namespace

TEST_F(PlainVoteRowTest, VotesByRegistrationReachTheirParticipantsInAnyOrder) {
  const std::size_t n = clients.size();
  const std::vector<bool> all(n, true);
  // Rounds in which everyone votes 1 about everyone: every score becomes
  // the sum of all, 4 times the last, until an epoch has moved someone.
  unsigned long score = 1;
  do {
    std::vector<PlainVoteRow> ones(n, row_by_registration(entity, clients, std::vector<Scalar>(n, scalar(1)), all));
    send(ones);
    epoch();
    score *= n;
  } while (in_list_order());

  // vote[i][j]: client i about client j, all different across each column.
  std::vector<PlainVoteRow> plain;
  std::vector<unsigned long> expected(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<Scalar> votes;
    for (std::size_t j = 0; j < n; ++j) {
      const unsigned long vote = (i + 3 * j) % 5 + j;
      votes.push_back(scalar(vote));
      expected[j] += vote * score;
    }
    plain.push_back(row_by_registration(entity, clients, votes, all));
  }
  send(plain);
  epoch();
  for (std::size_t j = 0; j < n; ++j) EXPECT_EQ(clients[j].get_score(), scalar(expected[j])) << "client " << j;
}

TEST_F(PlainVoteRowTest, ParticipantsNotNamedKeepTheirEarlierVotes) {
  const Curvepoint second = pseudonym_of(clients[1]), fourth = pseudonym_of(clients[3]);
  const PlainVoteRow row = row_by_pseudonym(entity, {{fourth, scalar(3)}, {second, scalar(2)}});
  PlainVoteRow expected{std::vector<Scalar>(4), std::vector<bool>(4, false)};
  for (const auto& [participant, vote] : {std::pair{second, 2ul}, std::pair{fourth, 3ul}}) {
    expected.votes[entity.binary_search(participant)] = scalar(vote);
    expected.replace[entity.binary_search(participant)] = true;
  }
  EXPECT_EQ(row, expected);
  // By registration, a vote that is not new is not sent as one.
  EXPECT_EQ(row_by_registration(entity, clients, {scalar(0), scalar(2), scalar(1), scalar(3)},
                                {false, true, false, true}),
            expected);
}

TEST_F(PlainVoteRowTest, RefusesRowsThatNameNoParticipantOrOneTwice) {
  const Curvepoint first = pseudonym_of(clients[0]);
  EXPECT_THROW(row_by_pseudonym(entity, {{random_point(), scalar(1)}}), std::invalid_argument);
  EXPECT_THROW(row_by_pseudonym(entity, {{first, scalar(1)}, {first, scalar(2)}}), std::invalid_argument);
  std::vector<KavoriClient> stranger = clients;
  stranger.emplace_back(entity.get_bgn_public_key(), entity.get_blinding_generator());
  EXPECT_THROW(row_by_registration(entity, stranger, std::vector<Scalar>(5), std::vector<bool>(5)),
               std::invalid_argument);
  std::vector<KavoriClient> twice = {clients[0], clients[0]};
  EXPECT_THROW(row_by_registration(entity, twice, std::vector<Scalar>(2), std::vector<bool>(2)), std::invalid_argument);
  EXPECT_THROW(row_by_registration(entity, clients, std::vector<Scalar>(3), std::vector<bool>(4)), std::invalid_argument);
}
