/*
 * Keeps a plain-integer copy of the voting: cast overwrites the flagged entries of one voter's
 * row, and advance replaces the scores with the product of the old scores and the vote matrix.
 */
#include "kavori/simulation/score_model.hpp"

namespace kavori {

ScoreModel::ScoreModel(std::size_t participants, const mpz_class& initialScore)
    : votes(participants, std::vector<std::uint32_t>(participants, 0)), scores(participants, initialScore) {}

void ScoreModel::cast(std::size_t voter, const std::vector<std::uint32_t>& votes,
                      const std::vector<bool>& replace) {
  for (std::size_t j = 0; j < votes.size(); ++j)
    if (replace[j]) this->votes[voter][j] = votes[j];
}

std::vector<mpz_class> ScoreModel::next_scores() const {
  std::vector<mpz_class> next(scores.size(), 0);
  // Row r is the voter and column c the receiver, so each vote counts with its voter's current
  // score.
  for (std::size_t r = 0; r < scores.size(); ++r)
    for (std::size_t c = 0; c < scores.size(); ++c) next[c] += votes[r][c] * scores[r];
  return next;
}

void ScoreModel::advance() { scores = next_scores(); }

}  // namespace kavori
