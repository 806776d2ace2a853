// The simulation: an entity of two servers, five clients and three rounds in
// which every client replaces three of its five votes with random values in
// 0 ... 3, the servers run an epoch and every client receives its new score.
//
// The simulated choices come from Park and Miller's minimal-standard
// generator (x := 16807 x mod 2^31 - 1) and from nothing else, mapped to
// votes and shuffles by our own rejection sampling, so the draws are the same
// with every standard library. All cryptographic randomness comes from the
// kit's random device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "kavori/protocol/client.hpp"
#include "kavori/protocol/server_entity.hpp"

using SimulationGenerator = std::minstd_rand0;

inline constexpr std::size_t simulationServers = 2;
inline constexpr std::size_t simulationClients = 5;
inline constexpr unsigned simulationRounds = 3;
inline constexpr std::size_t simulationNewVotes = 3;
// Votes are drawn from 0 ... voteValues - 1.
inline constexpr std::uint32_t voteValues = 4;

// Seeded from an empty seed sequence: state 1748231264.
SimulationGenerator make_simulation_generator();
// Uniform in [0, bound), bound >= 1, by rejection sampling: draws that fall
// into the incomplete last block of the generator's range are drawn again.
std::uint32_t draw_below(SimulationGenerator& generator, std::uint32_t bound);
// Fisher-Yates: for i from the last position down to 1, swap position i with
// one drawn from [0, i].
void shuffle(SimulationGenerator& generator, std::vector<bool>& flags);

// One round: every client, in list order, draws one vote per client and
// shuffles newVotes true flags among them, builds its row and sends it; then
// the entity runs its epoch and delivers every client's score.
void epoch(SimulationGenerator& generator, KavoriServerEntity& entity, std::vector<KavoriClient>& clients,
           std::size_t newVotes);

// The whole simulation, writing "Round k commencing." for each round to
// progress. Exceptions of the layers below (a tally beyond the decryption
// bound) propagate.
void run_simulation(std::ostream& progress);
