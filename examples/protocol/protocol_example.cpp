// The reputation protocol with Kavori: an entity of two servers in which
// every participant starts with score 2, three clients, two epochs. In
// round r client i votes (2i + j + r) mod 4 about client j, and client j's
// new score is the sum over voters of vote times the voter's score: 4, 10, 8
// after the first epoch, 42, 24, 46 after the second. The example computes
// the same in plaintext and checks every decrypted score against it. The
// first epoch re-sorts the participants by their new pseudonyms, so the
// second round's rows are in another order than the clients' list (these
// votes give other scores in any other order): row_by_registration puts
// each vote where the servers expect it.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <kavori/kavori.hpp>

using namespace kavori;

int main() {
  // Two servers; every participant they register starts with score 2.
  KavoriServerEntity entity(2, Scalar(mpz_class(2)));

  // Clients are built with the servers' public key and blinding generator,
  // then registered, in list order.
  std::vector<KavoriClient> clients;
  for (int i = 0; i < 3; ++i) clients.emplace_back(entity.get_bgn_public_key(), entity.get_blinding_generator());
  entity.add_new_clients(clients);
  const std::size_t n = clients.size();
  std::vector<unsigned long> scores(n, 2);

  bool right = true;
  for (std::size_t round = 0; round < 2; ++round) {
    // Each client sends one encrypted vote per participant, with the proof
    // that goes with it.
    std::vector<unsigned long> next(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<Scalar> votes;
      for (std::size_t j = 0; j < n; ++j) {
        const unsigned long vote = (2 * i + j + round) % 4;
        votes.emplace_back(mpz_class(vote));
        next[j] += vote * scores[i];
      }
      const PlainVoteRow plain = row_by_registration(entity, clients, votes, std::vector<bool>(n, true));
      std::string proof, key_proof;
      std::vector<CurveBipoint> row;
      clients[i].make_votes(proof, row, plain.votes, plain.replace);
      entity.receive_vote(proof, row, clients[i].get_short_term_public_key(key_proof));
    }
    scores = next;

    // The epoch tallies every score and moves every pseudonym; each client
    // then receives and decrypts its new score.
    entity.epoch();
    for (std::size_t j = 0; j < n; ++j) {
      entity.transmit_score(clients[j]);
      std::cout << "round " << round << ", client " << j << ": score " << clients[j].get_score() << " (expected "
                << scores[j] << ")\n";
      right = right && clients[j].get_score() == Scalar(mpz_class(scores[j]));
    }
  }
  return right ? EXIT_SUCCESS : EXIT_FAILURE;
}
