// How the parties prove what they send. Chosen per entity: the entity hands
// its ProofSettings to every server it builds, and a client is built with
// the settings of the entity it joins (KavoriServerEntity::get_proof_settings);
// nothing in the library is switched globally.
//
// - placeholder: every proof is the text "PROOF" and every verifier accepts
//   exactly that text (kavori/protocol/proof.hpp).
// - zero_knowledge: every proof is a versioned binary string of the proof
//   layer (never "PROOF") about its statement, bound to its context (the
//   epoch, the server's index, the participant count), and every verifier
//   checks it and refuses "PROOF".
//
// The cheats are the simulated adversary: with a class-wide adversary
// switch set (KavoriServer/KavoriClient::set_malicious_server/_client), a
// party that has been given a cheat (plan_cheat) makes it once, in the next
// step it applies to, and is honest afterwards. It does so in either mode:
// zero-knowledge proofs catch every cheat, placeholder proofs none.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kavori {

enum class ProofMode { placeholder, zero_knowledge };

struct ProofSettings {
  ProofMode mode = ProofMode::placeholder;
  // Votes lie in 0 ... voteValues - 1: the range a vote row's proof shows.
  std::uint32_t voteValues = 4;

  bool zero_knowledge() const { return mode == ProofMode::zero_knowledge; }
};

// What a server's proofs are bound to besides their statement.
struct ProofContext {
  std::uint64_t epoch = 0;
  std::size_t server = 0;
};

// "placeholder", "zk"; and back (none for another name).
std::string_view proof_mode_name(ProofMode mode);
std::optional<ProofMode> proof_mode_from_name(std::string_view name);

// What a cheating party does, and who makes it:
// - vote_range (client): the first cell of its row (about the participant at
//   position 0) encrypts voteValues;
// - replay_row (client): sends the row, with its proof, of the last round;
// - foreign_row (the driver for client 0): its row under another
//   participant's pseudonym;
// - second_pseudonym (client): registers a second pseudonym for its
//   long-term key;
// - generator (server): its fresh-generator link is not built from its seed;
// - tally (server): adds one to the score of the participant at position 0;
// - score (entity): hands the next client it delivers a score to a
//   ciphertext of its score plus one;
// the epoch halves' cheats (server, zero-knowledge mode only; it sends the
// proof of the honest half with lists it changed, and redoes the half
// honestly once the others refuse it):
// - columns: the matrix's columns moved by another permutation than its
//   rows (columns 0 and 1 swapped after the shuffle), first half;
// - cell: the cell at [0][0] replaced by an encryption of its vote plus one;
// - duplicate: row 0 copied (re-randomised) over row 1;
// - exponent: the pseudonym at position 0 given another exponent;
// - tallies: the tallies at positions 0 and 1 swapped (another permutation
//   than the pseudonyms');
// - seed: the second half removes another seed from the key parts;
// - old_seed: the second half removes another seed than the one its link
//   shows, from the pseudonyms and the key parts alike;
// - stale_row (entity): hands client 0 after the epoch of round 1 the row
//   (and its proof) it handed it after the epoch before.
enum class Cheat {
  vote_range,
  replay_row,
  foreign_row,
  second_pseudonym,
  generator,
  tally,
  score,
  columns,
  cell,
  duplicate,
  exponent,
  tallies,
  seed,
  old_seed,
  stale_row
};

inline constexpr Cheat allCheats[] = {Cheat::vote_range, Cheat::replay_row, Cheat::foreign_row, Cheat::second_pseudonym,
                                      Cheat::generator,  Cheat::tally,      Cheat::score,       Cheat::columns,
                                      Cheat::cell,       Cheat::duplicate,  Cheat::exponent,    Cheat::tallies,
                                      Cheat::seed,       Cheat::old_seed,   Cheat::stale_row};

// Whether the cheat is one of an epoch half's.
constexpr bool is_half_cheat(Cheat cheat) { return cheat >= Cheat::columns && cheat <= Cheat::old_seed; }

// "vote-range", "replay-row", "foreign-row", "second-pseudonym",
// "generator", "tally", "score", "columns", "cell", "duplicate",
// "exponent", "tallies", "seed", "old-seed", "stale-row"; and back (none
// for another name).
std::string_view cheat_name(Cheat cheat);
std::optional<Cheat> cheat_from_name(std::string_view name);

// A party's planned cheat: armed by plan, fired at most once.
class CheatPlan {
 public:
  void plan(Cheat cheat) { planned = cheat; }
  // Whether the party makes `cheat` now (its adversary switch is set and it
  // was planned); a cheat that fires is spent.
  bool fires(Cheat cheat, bool adversarySwitch) {
    if (!adversarySwitch || planned != cheat) return false;
    planned.reset();
    return true;
  }
  bool pending(Cheat cheat) const { return planned == cheat; }
  // Whether any cheat is planned and not yet made.
  bool armed() const { return planned.has_value(); }

 private:
  std::optional<Cheat> planned;
};

}  // namespace kavori
