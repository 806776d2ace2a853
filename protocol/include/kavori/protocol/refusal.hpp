// Refusals: what a party does instead of throwing when what it is handed
// does not hold. A server, a client or the entity that refuses changes
// nothing and hands a Refusal (its kind, the party, the one-line message) to
// a RefusalReporter. The caller may replace the reporter, as it sets a phase
// observer; the default writes the message and a newline on standard error
// and flushes, which is all the parties ever did.
//
// Every party also keeps the last refusal of its last operation, so that a
// caller can test for it right after a call (last_refusal()), whatever the
// reporter does with it.
//
// Threads: a party refuses on the thread that drives it. A reporter that
// several parties share (the driver's clients, say) is called from every
// thread that drives one of them; the default writes each line whole.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace kavori {

enum class RefusalKind {
  // A proof that does not verify (the message begins "Could not verify").
  key_proof,              // server, registration
  votes_proof,            // server, a vote row
  update_proof,           // server, an update from another server
  tally_proof,            // server, the scores of another server's tally
  fresh_generator_proof,  // client
  default_votes_proof,    // client, the row of its registration
  valid_votes_proof,      // client, the row of a score delivery
  default_tally_proof,    // client, the score of its registration
  valid_tally_proof,      // client, the score of a score delivery
  // Input that the proofs do not cover.
  repeated_pseudonym,     // server: a registration of a pseudonym registered already
  unregistered_voter,     // server: a vote row whose pseudonym is not registered
  vote_row_length,        // server: a vote row without one vote per participant
  mismatched_update,      // server: tallies, pseudonyms and votes of different sizes
  score_not_found,        // client: a tally that decrypts to no score up to its limit
  no_servers,             // entity: asked for no server (it builds one)
};

enum class PartyRole { server, client, entity };

// Who refused: a server by its position in its entity, a client by the
// number its owner gave it (the driver's: its registration order), the
// entity as 0.
struct Party {
  PartyRole role;
  std::size_t index = 0;

  bool operator==(const Party&) const = default;
};

struct Refusal {
  RefusalKind kind;
  Party party;
  // The line as the default reporter writes it, without the newline.
  std::string message;

  bool operator==(const Refusal&) const = default;
};

class RefusalReporter {
 public:
  virtual ~RefusalReporter() = default;
  virtual void refused(const Refusal& refusal) = 0;
};

// The default reporter: the message and a newline on standard error, flushed.
RefusalReporter& standard_error_reporter();

// A party's side of reporting: who it is, the reporter it hands its
// refusals to (not owned, shared by copies; nullptr for the default), and
// the last refusal of its last operation.
class RefusalChannel {
 public:
  explicit RefusalChannel(Party self) : self(self) {}

  void set_reporter(RefusalReporter* reporter) { this->reporter = reporter; }
  void set_index(std::size_t index) { self.index = index; }
  const Party& party() const { return self; }

  // An operation that may refuse begins: the last one's refusal is dropped.
  void begin() { last.reset(); }
  // Keeps the refusal as the last one and hands it to the reporter.
  void refuse(RefusalKind kind, std::string message);
  // Keeps another party's refusal as this one's last (the entity, for its
  // servers), if there is one; it has been reported already.
  void take(const std::optional<Refusal>& refusal) {
    if (refusal) last = refusal;
  }
  // The last refusal since the operation began; none if it refused nothing.
  const std::optional<Refusal>& last_refusal() const { return last; }

 private:
  Party self;
  RefusalReporter* reporter = nullptr;
  std::optional<Refusal> last;
};

}  // namespace kavori
