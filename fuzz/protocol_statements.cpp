/*
 * Proves and checks fixed protocol statements, looked up by name in a table of prover and checker
 * pairs. Both sides of a pair draw on one shared set of values and keys, so they describe the same
 * statement. The first lookup of a name also checks the statement's own proof before it judges the
 * caller's bytes.
 */
#include "fuzz/protocol_statements.hpp"

#include <cstdio>
#include <cstdlib>

#include "fuzz/statement_proofs.hpp"
#include "kavori/proof/defaults_proof.hpp"
#include "kavori/proof/generator_link_proof.hpp"
#include "kavori/proof/generators.hpp"
#include "kavori/proof/key_proof.hpp"
#include "kavori/proof/score_proof.hpp"
#include "kavori/proof/state_inclusion.hpp"

using namespace kavori;

namespace fuzz {

namespace {

constexpr std::uint64_t epoch = 3;

Scalar value(unsigned long v) { return Scalar(mpz_class(v)); }

// A client of secret 12345 under a hashed fresh generator, with a score of
// 2 under ElGamal (lambda 77) and BGN (rho 88), and a row of two cells.
struct Fixed {
  // Members initialise in declaration order and build on earlier ones: pseudonym needs
  // freshGenerator and secret, keyPart needs pseudonym. Keep each one below its inputs.
  Curvepoint base = Curvepoint(bn_curvegen);
  Curvepoint freshGenerator = hash_to_g1("fuzz/fresh-generator", 0);
  Curvepoint blindingGenerator = hash_to_g1("fuzz/blinding-generator", 0);
  Scalar secret = value(12345);
  Curvepoint pseudonym = freshGenerator * secret;
  Scalar score = value(2), lambda = value(77), rho = value(88);
  Curvepoint keyPart = pseudonym * lambda;
  // keyPart divided by the secret is freshGenerator * 77; taking that from messagePart leaves
  // blindingGenerator * 2, the score.
  Curvepoint messagePart = freshGenerator * lambda + blindingGenerator * score;
  TwistBipoint tally = keys().pub.get_bipoint_twistgen() * score + keys().pub.get_bipoint_twist_subgroup_gen() * rho;
  ScoreRecipient to{pseudonym, freshGenerator, blindingGenerator, epoch};
  // Server seeds 5 and 6: F_1 = 5 g, F_2 = 6 F_1.
  Curvepoint first = base * value(5);
  Curvepoint second = first * value(6);
  std::vector<CurveBipoint> cells = std::vector<CurveBipoint>(2);
  std::vector<TwistBipoint> tallies{keys().pub.get_bipoint_twistgen() * value(1) +
                                    keys().pub.get_bipoint_twist_subgroup_gen() * value(99)};

  // encrypt writes into an existing element, so cells is sized to two beforehand. The plaintext
  // Scalar() here and the 1 in tallies must match what defaults() states, or its proof would not
  // hold.
  Fixed() {
    keys().pub.encrypt(cells[0], Scalar(), value(111));
    keys().pub.encrypt(cells[1], Scalar(), value(112));
  }
  DefaultsStatement defaults() const {
    return {keys().pub, cells, Scalar(), tallies, value(1), epoch, 0, "registration"};
  }
  // A final state of three participants, the client first, every row
  // the two cells.
  FinalStateTree state() const {
    // The client must stay at index 0, because state_inclusion takes row_path(0) and checks it
    // against the client's pseudonym and cells. The chain points only fill the other two rows.
    const std::vector<Curvepoint> pseudonyms{pseudonym, first, second}, keyParts{keyPart, first, second},
        messageParts{messagePart, second, first};
    const std::vector<std::vector<CurveBipoint>> rows(3, cells);
    return FinalStateTree(pseudonyms, rows, keyParts, messageParts);
  }
};

// Built on the first call, so the table below can be set up at program start without touching keys
// or generators.
const Fixed& fixed() {
  static const Fixed f;
  return f;
}

const std::vector<ProtocolStatement> statements = {
    {"key_proof", [] { return prove_key(fixed().base, fixed().freshGenerator, fixed().secret, epoch); },
     [](std::string_view bytes) {
       const Fixed& f = fixed();
       return verify_key(bytes, f.base, f.freshGenerator, f.pseudonym, epoch).has_value();
     }},
    {"generator_chain",
     [] {
       const Fixed& f = fixed();
       // The second link starts at the point where the first ends; the checker gets only the base
       // and the joined bytes.
       return prove_generator_link(f.base, f.first, value(5), epoch, 0) +
              prove_generator_link(f.first, f.second, value(6), epoch, 1);
     },
     [](std::string_view bytes) { return verify_generator_chain(fixed().base, bytes).has_value(); }},
    {"defaults_proof", [] { return prove_defaults(fixed().defaults(), keys().priv); },
     [](std::string_view bytes) { return verify_defaults(fixed().defaults(), bytes); }},
    {"default_tally_proof",
     [] {
       const Fixed& f = fixed();
       return prove_default_tally(f.to, f.keyPart, f.messagePart, f.score, f.lambda);
     },
     [](std::string_view bytes) {
       const Fixed& f = fixed();
       return verify_default_tally(f.to, f.keyPart, f.messagePart, bytes).has_value();
     }},
    {"score_proof",
     [] {
       const Fixed& f = fixed();
       return prove_score(keys().pub, f.to, f.keyPart, f.messagePart, f.tally, f.score, f.lambda, f.rho);
     },
     [](std::string_view bytes) {
       const Fixed& f = fixed();
       return verify_score(keys().pub, f.to, f.keyPart, f.messagePart, bytes).has_value();
     }},
    {"state_inclusion", [] { return fixed().state().row_path(0); },
     [](std::string_view bytes) { return verify_row_inclusion({fixed().pseudonym, fixed().cells}, bytes); }},
};

}  // namespace

const std::vector<ProtocolStatement>& protocol_statements() { return statements; }

bool check_protocol_statement(std::string_view name, std::string_view bytes) {
  static std::vector<bool> checkedOnce(statements.size(), false);
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const ProtocolStatement& s = statements[i];
    if (name != s.name) continue;
    // Without this, a checker that refuses everything would look like one that refuses bad input.
    // The extra proof is made only on the first call for each statement.
    if (!checkedOnce[i] && !s.check(s.prove())) {
      std::fprintf(stderr, "the fixed %s statement's own proof fails\n", s.name);
      std::abort();
    }
    checkedOnce[i] = true;
    return s.check(bytes);
  }
  // An unknown name aborts, since returning false would pass for a refused proof. The length is
  // given because a string_view need not end in a null byte.
  std::fprintf(stderr, "no fuzzed statement is called %.*s\n", static_cast<int>(name.size()), name.data());
  std::abort();
}

}  // namespace fuzz
