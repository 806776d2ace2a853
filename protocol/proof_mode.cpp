/*
 * Translates proof modes and cheats to and from their text names. Both cheat functions search one
 * table, so a name that is written out reads back as the same cheat.
 */
#include "kavori/protocol/proof_mode.hpp"

#include <array>
#include <utility>

namespace kavori {

namespace {

// The size must match the number of entries: with a larger one the spare pairs would have empty
// names, and cheat_from_name would accept an empty string.
constexpr std::array<std::pair<Cheat, std::string_view>, 15> cheatNames = {{
    {Cheat::vote_range, "vote-range"},
    {Cheat::replay_row, "replay-row"},
    {Cheat::foreign_row, "foreign-row"},
    {Cheat::second_pseudonym, "second-pseudonym"},
    {Cheat::generator, "generator"},
    {Cheat::tally, "tally"},
    {Cheat::score, "score"},
    {Cheat::columns, "columns"},
    {Cheat::cell, "cell"},
    {Cheat::duplicate, "duplicate"},
    {Cheat::exponent, "exponent"},
    {Cheat::tallies, "tallies"},
    {Cheat::seed, "seed"},
    {Cheat::old_seed, "old-seed"},
    {Cheat::stale_row, "stale-row"},
}};

}  // namespace

// Any mode other than placeholder is named "zk".
std::string_view proof_mode_name(ProofMode mode) { return mode == ProofMode::placeholder ? "placeholder" : "zk"; }

std::optional<ProofMode> proof_mode_from_name(std::string_view name) {
  if (name == "placeholder") return ProofMode::placeholder;
  if (name == "zk") return ProofMode::zero_knowledge;
  return std::nullopt;
}

std::string_view cheat_name(Cheat cheat) {
  for (const auto& [kind, name] : cheatNames)
    if (kind == cheat) return name;
  // An empty view means that the table has no entry for the cheat.
  return {};
}

std::optional<Cheat> cheat_from_name(std::string_view name) {
  for (const auto& [kind, text] : cheatNames)
    if (text == name) return kind;
  return std::nullopt;
}

}  // namespace kavori
