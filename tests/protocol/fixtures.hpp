// Shared helpers of the protocol tests: small scalars, random points, a
// client's pseudonym, the state a server exports, decryption through a copy
// of a server's keys, and clients registered with an entity.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/bgn/threads.hpp"
#include "kavori/proof/scalar_mod_n.hpp"
#include "kavori/protocol/client.hpp"
#include "kavori/protocol/refusal.hpp"
#include "kavori/protocol/server.hpp"
#include "kavori/protocol/server_entity.hpp"

using namespace kavori;

namespace kavori_test {

inline Scalar scalar(unsigned long value) { return Scalar(mpz_class(value)); }

inline Curvepoint random_point() { return KavoriServer::elGamalGenerator() * ScalarModN::random_nonzero().to_scalar(); }

inline Curvepoint pseudonym_of(const KavoriClient& client) {
  std::string proof;
  return client.get_short_term_public_key(proof);
}

// A reporter that keeps every refusal it hears of.
struct Refusals : RefusalReporter {
  std::vector<Refusal> seen;
  void refused(const Refusal& refusal) override { seen.push_back(refusal); }
};

// The three collections of a server, as export_updates hands them out.
struct ServerState {
  std::vector<TwistBipoint> tallies;
  std::vector<Curvepoint> pseudonyms;
  KavoriServer::VoteMatrix votes;

  bool operator==(const ServerState& b) const = default;
};

inline ServerState state_of(const KavoriServer& server) {
  ServerState state;
  server.export_updates(state.tallies, state.pseudonyms, state.votes);
  return state;
}

inline void install(KavoriServer& server, const ServerState& state) {
  server.import_updates("PROOF", state.tallies, state.pseudonyms, state.votes);
}

// The state set as the server's owner restores one, in either proof mode.
inline void restore(KavoriServer& server, const ServerState& state) {
  server.restore_state(state.tallies, state.pseudonyms, state.votes);
}

// previousTallies[i] encrypts scores[i]; voteMatrix[r][c] encrypts votes[r][c].
inline ServerState encrypted_state(const BGN& bgn, const std::vector<Curvepoint>& pseudonyms,
                                   const std::vector<unsigned long>& scores,
                                   const std::vector<std::vector<unsigned long>>& votes) {
  ServerState state;
  state.pseudonyms = pseudonyms;
  for (unsigned long score : scores) {
    state.tallies.emplace_back();
    bgn.encrypt(state.tallies.back(), scalar(score));
  }
  for (const auto& row : votes) {
    state.votes.emplace_back();
    for (unsigned long vote : row) {
      state.votes.back().emplace_back();
      bgn.encrypt(state.votes.back().back(), scalar(vote));
    }
  }
  return state;
}

inline std::vector<Scalar> decrypt_row(BGN& bgn, const std::vector<CurveBipoint>& row) {
  std::vector<Scalar> plain;
  for (const auto& vote : row) plain.push_back(bgn.decrypt(vote));
  return plain;
}

// `count` clients of the entity's settings, registered one at a time.
inline std::vector<KavoriClient> register_clients(KavoriServerEntity& entity, std::size_t count) {
  std::vector<KavoriClient> clients;
  for (std::size_t i = 0; i < count; ++i) {
    clients.emplace_back(entity.get_bgn_public_key(), entity.get_blinding_generator(), LocalVoteRowStore::factory(),
                         entity.get_proof_settings());
    entity.add_new_client(clients.back());
  }
  return clients;
}

// Sets the library's thread limit for one scope, then restores every
// hardware thread.
struct ThreadLimit {
  explicit ThreadLimit(std::size_t threads) { kavori::set_thread_limit(threads); }
  ~ThreadLimit() { kavori::set_thread_limit(kavori::available_cores()); }
  ThreadLimit(const ThreadLimit&) = delete;
  ThreadLimit& operator=(const ThreadLimit&) = delete;
};

// Runs f and returns what it wrote on standard error.
template <class F>
std::string stderr_of(F&& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

}  // namespace kavori_test
