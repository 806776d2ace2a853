// The reputation protocol with Kavori: an entity of two servers in which
// every participant starts with score 2, three clients, one epoch. Client i
// votes i + 1 about every participant, so every new score is
// (1 + 2 + 3) * 2 = 12: the sum over voters of vote times the voter's score.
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
  // then registered.
  std::vector<KavoriClient> clients;
  for (int i = 0; i < 3; ++i) {
    KavoriClient client(entity.get_bgn_public_key(), entity.get_blinding_generator());
    entity.add_new_client(client);
    clients.push_back(client);
  }

  // Each client sends one encrypted vote per participant, in the servers'
  // order of pseudonyms, with the proof that goes with it.
  for (std::size_t i = 0; i < clients.size(); ++i) {
    const std::vector<Scalar> votes(clients.size(), Scalar(mpz_class(i + 1)));
    const std::vector<bool> replace(clients.size(), true);
    std::string proof, key_proof;
    std::vector<CurveBipoint> row;
    clients[i].make_votes(proof, row, votes, replace);
    entity.receive_vote(proof, row, clients[i].get_short_term_public_key(key_proof));
  }

  // The epoch tallies every score and moves every pseudonym; each client
  // then receives and decrypts its new score.
  entity.epoch();
  bool right = true;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    entity.transmit_score(clients[i]);
    std::cout << "client " << i << ": score " << clients[i].get_score() << '\n';
    right = right && clients[i].get_score() == Scalar(mpz_class(12));
  }
  return right ? EXIT_SUCCESS : EXIT_FAILURE;
}
