// Honest epoch halves over plain lists, for the tests, the benchmarks and
// the fuzz seeds: random inputs of n participants, a permutation, the
// half's exponent and re-randomisers, the outputs an honest server
// publishes and, for a second half, the root of the tree over them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/proof/epoch_half_data.hpp"
#include "kavori/proof/epoch_half_proof.hpp"
#include "tests/bgn/key_pair.hpp"

namespace epoch_half_instance {

using namespace kavori;

using kavori_test::key_pair;

// A half's data with the witness that makes its outputs.
struct Instance : EpochHalfData {
  EpochHalfWitness witness;

  std::string prove() const { return prove_epoch_half(statement(), witness); }
  bool verifies(const std::string& proof) const { return verify_epoch_half(statement(), proof); }
};

inline Scalar small(std::uint64_t v) { return Scalar(mpz_class(static_cast<unsigned long>(v))); }

inline Curvepoint random_point() {
  return Curvepoint(bn_curvegen) * ScalarModN::random().to_scalar();
}

// A random permutation of n from the generator.
inline std::vector<std::size_t> random_permutation(std::size_t n, std::mt19937_64& rng) {
  std::vector<std::size_t> pi(n);
  std::iota(pi.begin(), pi.end(), std::size_t{0});
  std::shuffle(pi.begin(), pi.end(), rng);
  return pi;
}

// Inputs of n participants with votes and scores in 0 ... 3 drawn from
// `seed`, the permutation from it too, group elements and randomisers from
// the operating system. First half: the exponent is the new seed s and the
// link F_{j+1} = s F_j; second half: it is s^-1 for the link F_{j+1} = s F_j.
inline Instance make(std::size_t n, EpochHalf half, std::uint64_t seed = 1) {
  std::mt19937_64 rng(seed);
  BGN& bgn = key_pair();
  Instance in;
  static_cast<EpochHalfData&>(in) = EpochHalfData(bgn.get_public_key(), half, 3, 1);
  const ScalarModN s = ScalarModN::random();
  const Curvepoint f = random_point();
  in.message_base = random_point();
  const Curvepoint blinding = random_point();
  for (std::size_t k = 0; k < n; ++k) {
    in.pseudonyms_in.push_back(random_point());
    TwistBipoint t;
    bgn.encrypt(t, small(rng() % 4));
    in.tallies_in.push_back(t);
    std::vector<CurveBipoint> row(n);
    for (CurveBipoint& cell : row) bgn.encrypt(cell, small(rng() % 4));
    in.matrix_in.push_back(row);
    const Scalar score = small(rng() % 4);
    if (half == EpochHalf::first) {
      in.scores_in.push_back(score);
      continue;
    }
    const Scalar lambda = ScalarModN::random().to_scalar();
    in.key_parts_in.push_back(in.pseudonyms_in[k] * lambda);
    in.message_parts_in.push_back(in.message_base * lambda + blinding * score);
  }
  ScalarModN exponent = s;
  if (half == EpochHalf::first) {
    in.link_base = f;
    in.link_image = f * s.to_scalar();
  } else {
    exponent = *s.inverse();
    in.link_base = f * s.to_scalar();
    in.link_image = f;
  }
  in.witness = EpochHalfWitness::random(random_permutation(n, rng), exponent, half);
  in.out = shuffle_epoch_half(bgn.get_public_key(), in.statement(), in.witness);
  if (half == EpochHalf::second) in.final_state = final_state_tree(in.out).root();
  return in;
}

}  // namespace epoch_half_instance
