// The protocol on one thread and on four: registrations, vote rows with new
// and kept votes, epochs and score deliveries must give the same scores, the
// same stored votes and the same standard-error lines for every thread
// count, and the scores a plaintext model of the tally predicts.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kavori/bgn/threads.hpp"
#include "kavori/protocol/client.hpp"
#include "kavori/protocol/server_entity.hpp"
#include "tests/protocol/fixtures.hpp"

using namespace kavori;

using namespace kavori_test;

namespace {

constexpr std::size_t clientCount = 4;
constexpr std::size_t roundCount = 3;

// Client a's vote about client b in a round, and whether it is new then.
unsigned long vote_of(std::size_t a, std::size_t b, std::size_t round) { return (a + 2 * b + round) % 4; }
bool replaced(std::size_t a, std::size_t b, std::size_t round) { return round == 0 || (a + b + round) % 3 != 0; }

// What a run shows: every client's score after every round, every vote the
// servers store after the last one (by voter and subject, in client order),
// and everything written on standard error.
struct Outcome {
  std::vector<std::vector<Scalar>> scores;
  std::vector<std::vector<Scalar>> votes;
  std::string errors;

  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  for (const auto& round : outcome.scores) {
    *out << "scores";
    for (const Scalar& s : round) *out << ' ' << s;
    *out << "; ";
  }
  *out << "errors \"" << outcome.errors << '"';
}

Outcome run_rounds(std::size_t threads) {
  kavori::set_thread_limit(threads);
  Outcome outcome;
  testing::internal::CaptureStderr();
  KavoriServerEntity entity(2);
  std::vector<KavoriClient> clients = register_clients(entity, clientCount);
  // Starting scores 1, 2, 3, 1 by client, so that the tallies are not all 0.
  BGN keys = entity.get_servers()[0].get_bgn_details();
  ServerState state = state_of(entity.get_servers()[0]);
  for (std::size_t a = 0; a < clientCount; ++a)
    keys.encrypt(state.tallies[entity.binary_search(pseudonym_of(clients[a]))], scalar(1 + a % 3));
  for (auto& server : entity.get_servers()) install(server, state);

  const auto position_of = [&](std::size_t a) { return entity.binary_search(pseudonym_of(clients[a])); };
  for (std::size_t round = 0; round < roundCount; ++round) {
    for (std::size_t a = 0; a < clientCount; ++a) {
      std::vector<Scalar> votes(clientCount);
      std::vector<bool> replace(clientCount);
      for (std::size_t b = 0; b < clientCount; ++b) {
        votes[position_of(b)] = scalar(vote_of(a, b, round));
        replace[position_of(b)] = replaced(a, b, round);
      }
      std::string proof;
      std::vector<CurveBipoint> row;
      clients[a].make_votes(proof, row, votes, replace);
      entity.receive_vote(a == 0 ? "forged" : proof, row, pseudonym_of(clients[a]));
      if (a == 0) entity.receive_vote(proof, row, pseudonym_of(clients[a]));
    }
    entity.epoch();
    outcome.scores.emplace_back();
    for (auto& client : clients) {
      entity.transmit_score(client);
      outcome.scores.back().push_back(client.get_score());
    }
  }
  const ServerState last = state_of(entity.get_servers()[1]);
  for (std::size_t a = 0; a < clientCount; ++a) {
    outcome.votes.emplace_back();
    for (std::size_t b = 0; b < clientCount; ++b)
      outcome.votes.back().push_back(keys.decrypt(last.votes[position_of(a)][position_of(b)]));
  }
  outcome.errors = testing::internal::GetCapturedStderr();
  kavori::set_thread_limit(kavori::available_cores());
  return outcome;
}

// The tally in plain integers: score'(b) = sum over a of vote(a -> b) score(a),
// a kept vote being the one last cast.
Outcome plaintext_model() {
  Outcome model;
  std::vector<unsigned long> score(clientCount);
  std::vector<std::vector<unsigned long>> vote(clientCount, std::vector<unsigned long>(clientCount));
  for (std::size_t a = 0; a < clientCount; ++a) score[a] = 1 + a % 3;
  for (std::size_t round = 0; round < roundCount; ++round) {
    for (std::size_t a = 0; a < clientCount; ++a)
      for (std::size_t b = 0; b < clientCount; ++b)
        if (replaced(a, b, round)) vote[a][b] = vote_of(a, b, round);
    std::vector<unsigned long> next(clientCount);
    for (std::size_t b = 0; b < clientCount; ++b)
      for (std::size_t a = 0; a < clientCount; ++a) next[b] += vote[a][b] * score[a];
    score = next;
    model.scores.emplace_back();
    for (unsigned long s : score) model.scores.back().push_back(scalar(s));
  }
  for (const auto& row : vote) {
    model.votes.emplace_back();
    for (unsigned long v : row) model.votes.back().push_back(scalar(v));
  }
  // One forged row per round, rejected by each of the two servers.
  for (std::size_t round = 0; round < roundCount; ++round)
    model.errors += "Could not verify votes.\nCould not verify votes.\n";
  return model;
}

}  // namespace

TEST(ProtocolThreads, OneAndFourThreadsGiveTheSameRoundsAsThePlaintextModel) {
  const Outcome model = plaintext_model();
  EXPECT_EQ(run_rounds(1), model);
  EXPECT_EQ(run_rounds(4), model);
}
