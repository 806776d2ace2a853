// The plaintext model of the tally that the driver checks the protocol
// against: every participant's vote about every other and every score, in
// exact integers, indexed by the participant (its place in the client list),
// not by its position in the servers' pseudonym order, so that votes follow
// their participants through every re-sorting. A new score is
// score'(c) = sum over voters r of vote(r -> c) * score(r).
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gmpxx.h>

namespace kavori {

class ScoreModel {
 public:
  // Every score initialScore, every vote 0 (the default vote, which every
  // cell holds until its voter replaces it).
  ScoreModel(std::size_t participants, const mpz_class& initialScore);

  // Voter's row: where replace[j] is set, voter's vote about participant j
  // becomes votes[j], elsewhere it stays.
  void cast(std::size_t voter, const std::vector<std::uint32_t>& votes, const std::vector<bool>& replace);
  // The scores the next tally gives.
  std::vector<mpz_class> next_scores() const;
  // Moves to the next scores.
  void advance();

  const std::vector<mpz_class>& get_scores() const { return scores; }
  void set_score(std::size_t participant, const mpz_class& score) { scores[participant] = score; }
  std::uint32_t get_vote(std::size_t voter, std::size_t about) const { return votes[voter][about]; }

 private:
  std::vector<std::vector<std::uint32_t>> votes;
  std::vector<mpz_class> scores;
};

}  // namespace kavori
