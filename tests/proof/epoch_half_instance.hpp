// Honest epoch halves over plain lists, for the tests, the benchmarks and
// the fuzz seeds: random inputs of n participants, a permutation, the
// half's exponent and re-randomisers, and the outputs an honest server
// publishes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/proof/epoch_half_proof.hpp"

namespace epoch_half_instance {

using namespace kavori;

inline BGN& key_pair() {
  static BGN bgn;
  return bgn;
}

struct Instance {
  EpochHalf half = EpochHalf::first;
  std::uint64_t epoch = 3, server = 1;
  Curvepoint link_base, link_image, message_base;
  std::vector<Curvepoint> pseudonyms_in, key_parts_in, message_parts_in;
  std::vector<TwistBipoint> tallies_in;
  std::vector<std::vector<CurveBipoint>> matrix_in;
  std::vector<Scalar> scores_in;
  EpochHalfWitness witness;
  EpochHalfLists out;

  std::size_t size() const { return pseudonyms_in.size(); }

  // The statement with the outputs in `out`.
  EpochHalfStatement statement() const {
    const BGNPublicKey& key = key_pair().get_public_key();
    EpochHalfStatement s;
    s.epoch = epoch;
    s.server = server;
    s.half = half;
    s.curve_subgroup = key.get_bipoint_curve_subgroup_gen();
    s.twist_subgroup = key.get_bipoint_twist_subgroup_gen();
    s.link_base = link_base;
    s.link_image = link_image;
    s.pseudonyms_in = pseudonyms_in;
    s.pseudonyms_out = out.pseudonyms;
    s.tallies_in = tallies_in;
    s.tallies_out = out.tallies;
    s.matrix_in = matrix_in;
    s.matrix_out = out.matrix;
    s.scores_in = scores_in;
    s.scores_out = out.scores;
    s.message_base = message_base;
    s.key_parts_in = key_parts_in;
    s.message_parts_in = message_parts_in;
    s.key_parts_out = out.key_parts;
    s.message_parts_out = out.message_parts;
    return s;
  }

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
  in.half = half;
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
  return in;
}

}  // namespace epoch_half_instance
