// The vote-row proof: completeness over the kinds of rows a client sends,
// and a soundness table: the cheats (a vote of V, a row of another epoch, a
// row under another pseudonym, proofs swapped), every byte flipped, every
// statement element changed, non-canonical and invalid fields, and the
// batch verifier refusing exactly the batches with a false row.
#include "kavori/proof/vote_row_proof.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/bgn/threads.hpp"
#include "kavori/proof/generators.hpp"
#include "tests/bgn/key_pair.hpp"
#include "tests/proof/malformed_elements.hpp"

using namespace kavori;

namespace {

using malformed_elements::be32;

constexpr std::uint64_t V = 4;

using kavori_test::key_pair;
const BGNPublicKey& key() { return key_pair().get_public_key(); }

const Curvepoint& fresh_generator() {
  static const Curvepoint f = hash_to_g1("vote-row-test", 0);
  return f;
}

// One client's row: its secret and pseudonym, the cells it was given, the
// cells it sends and their openings. A plan entry is a new vote, or nullopt
// to keep the old cell.
struct Row {
  Scalar secret;
  Curvepoint pseudonym;
  std::vector<CurveBipoint> previous, cells;
  std::vector<VoteCellOpening> openings;
};

Row make_row(const std::vector<std::optional<std::uint64_t>>& plan, std::size_t given) {
  Row row;
  row.secret = ScalarModN::random().to_scalar();
  row.pseudonym = fresh_generator() * row.secret;
  VoteCellOpening ignored;
  for (std::size_t i = 0; i < given; ++i) row.previous.push_back(encrypt_vote(key(), i % V, ignored));
  for (std::size_t i = 0; i < plan.size(); ++i) {
    VoteCellOpening opening;
    row.cells.push_back(plan[i] ? encrypt_vote(key(), *plan[i], opening) : keep_vote(key(), row.previous[i], opening));
    row.openings.push_back(opening);
  }
  return row;
}

VoteRowContext context_for(std::size_t n, std::uint64_t epoch = 5) {
  std::vector<Curvepoint> order;
  for (std::size_t i = 0; i < n; ++i) order.push_back(hash_to_g1("vote-row-test/order", i));
  return {epoch, n, pseudonym_order_digest(order)};
}

VoteRowStatement statement_of(const Row& row) {
  return {key(), V, fresh_generator(), row.pseudonym, row.cells, row.previous};
}

std::string proof_of(const Row& row, const VoteRowContext& context) {
  return prove_vote_row(statement_of(row), {row.secret, row.openings}, context);
}

TEST(VoteRowProof, CompleteForEveryKindOfRow) {
  using Plan = std::vector<std::optional<std::uint64_t>>;
  struct Case {
    const char* name;
    Plan plan;
    std::size_t given;
  };
  const std::optional<std::uint64_t> keep;
  const std::vector<Case> cases = {
      {"every vote value", {0, 1, 2, 3}, 4},
      {"every cell kept", {keep, keep, keep}, 3},
      {"new and kept mixed", {3, keep, 0, keep, 2}, 5},
      {"given row shorter than N (just registered)", {keep, 1, 0}, 1},
      {"nothing given", {2, 0}, 0},
      {"one participant", {1}, 1},
  };
  for (const Case& c : cases) {
    const Row row = make_row(c.plan, c.given);
    const VoteRowContext context = context_for(c.plan.size());
    const std::string proof = proof_of(row, context);
    EXPECT_TRUE(verify_vote_row(statement_of(row), proof, context)) << c.name;
    EXPECT_NE(proof, "PROOF");
  }
  // A participant registered after the client's row was delivered: the
  // verifier stores more cells than the client was given, and the client
  // fills the new positions with fresh encryptions of the default vote.
  {
    const Row row = make_row({std::nullopt, 0, 0}, 1);
    Row stored = row;
    VoteCellOpening ignored;
    for (int i = 0; i < 2; ++i) stored.previous.push_back(encrypt_vote(key(), 3, ignored));
    const VoteRowContext context = context_for(3);
    EXPECT_TRUE(verify_vote_row(statement_of(stored), proof_of(row, context), context)) << "registered since";
  }
  // V = 1 leaves a single vote value, 0.
  const Row row = make_row({0, 0}, 2);
  VoteRowStatement statement = statement_of(row);
  statement.vote_values = 1;
  const VoteRowContext context = context_for(2);
  EXPECT_TRUE(verify_vote_row(statement, prove_vote_row(statement, {row.secret, row.openings}, context), context));
}

TEST(VoteRowProof, ProverRefusesInputsOutsideTheStatement) {
  const Row row = make_row({1, 2}, 2);
  const VoteRowContext context = context_for(2);
  std::vector<VoteCellOpening> out_of_range = row.openings;
  out_of_range[1].vote = V;
  EXPECT_THROW(prove_vote_row(statement_of(row), {row.secret, out_of_range}, context), std::invalid_argument);
  EXPECT_THROW(prove_vote_row(statement_of(row), {row.secret, std::span(row.openings).first(1)}, context),
               std::invalid_argument);
  EXPECT_THROW(prove_vote_row(statement_of(row), {row.secret, row.openings}, context_for(3)), std::invalid_argument);
}

// Offsets into a row's proof for V = 4: the header, the count of cells
// given and the Schnorr proof, then 453 bytes a cell, 65 a branch (the
// commitment, the response).
constexpr std::size_t header_size = 14, given_at = header_size, schnorr_at = given_at + 32;
constexpr std::size_t cell_proof_size = 5 * 65 + 4 * 32, cells_start = schnorr_at + 33 + 32;
std::size_t response_at(std::size_t cell, std::size_t branch) { return cells_start + cell * cell_proof_size + branch * 65 + 33; }

// The cheats a client can make, each with an honest prover's best effort:
// the proof is made for the statement the servers check, with the
// openings the cheater has.
TEST(VoteRowProof, RefusesEveryCheat) {
  const VoteRowContext context = context_for(3);
  // A vote of V, claimed as every branch in turn.
  for (std::uint64_t claimed = 0; claimed <= V; ++claimed) {
    Row row = make_row({1, 2, 0}, 3);
    VoteCellOpening opening;
    row.cells[1] = encrypt_vote(key(), V, opening);
    row.openings[1] = {claimed == V, claimed == V ? 0 : claimed, opening.randomness};
    EXPECT_FALSE(verify_vote_row(statement_of(row), proof_of(row, context), context)) << "claimed " << claimed;
  }
  // A keep claimed for a cell that re-randomises another cell than the one
  // given.
  {
    Row row = make_row({1, 2, 0}, 3);
    row.cells[0] = keep_vote(key(), row.previous[2], row.openings[0]);
    EXPECT_FALSE(verify_vote_row(statement_of(row), proof_of(row, context), context)) << "keep of another cell";
  }
  const Row row = make_row({1, std::nullopt, 3}, 3);
  const std::string proof = proof_of(row, context);
  ASSERT_TRUE(verify_vote_row(statement_of(row), proof, context));
  // The same row replayed in the next epoch, or against another order.
  EXPECT_FALSE(verify_vote_row(statement_of(row), proof, context_for(3, 6))) << "replayed next epoch";
  VoteRowContext reordered = context;
  reordered.order[0] ^= 1;
  EXPECT_FALSE(verify_vote_row(statement_of(row), proof, reordered)) << "other order";
  // A row under another client's pseudonym, proved with the sender's own
  // secret.
  const Row other = make_row({0, 0, 0}, 3);
  Row foreign = row;
  foreign.pseudonym = other.pseudonym;
  EXPECT_FALSE(verify_vote_row(statement_of(foreign), proof_of(foreign, context), context)) << "foreign pseudonym";
  EXPECT_FALSE(verify_vote_row(statement_of(foreign), proof, context)) << "own proof, foreign pseudonym";
  // Other cells sent under one's own pseudonym with one's own proof of its
  // secret: another client's cells and their proofs, or cells of the
  // channel's making with valid proofs of their own.
  Row copied = other;
  copied.pseudonym = row.pseudonym;
  for (const auto& [cellsProof, name] : {std::pair{proof_of(other, context), "another's cells under one's pseudonym"},
                                         std::pair{proof_of(copied, context), "other cells under the owner's secret"}}) {
    const std::string spliced = proof.substr(0, cells_start) + cellsProof.substr(cells_start);
    EXPECT_FALSE(verify_vote_row(statement_of(copied), spliced, context)) << name;
  }
  // Two clients' proofs swapped.
  const std::string other_proof = proof_of(other, context);
  EXPECT_FALSE(verify_vote_row(statement_of(row), other_proof, context)) << "swapped";
  EXPECT_FALSE(verify_vote_row(statement_of(other), proof, context)) << "swapped";
}

TEST(VoteRowProof, RefusesEveryByteFlipped) {
  const Row row = make_row({2, std::nullopt}, 2);
  const VoteRowContext context = context_for(2);
  const std::string proof = proof_of(row, context);
  for (std::size_t at = 0; at < proof.size(); ++at) {
    std::string bad = proof;
    bad[at] = static_cast<char>(bad[at] ^ (1 << (at % 8)));
    EXPECT_FALSE(verify_vote_row(statement_of(row), bad, context)) << "byte " << at;
  }
}

TEST(VoteRowProof, RefusesEveryStatementElementChanged) {
  const Row row = make_row({3, std::nullopt, 0}, 3);
  const VoteRowContext context = context_for(3);
  const std::string proof = proof_of(row, context);
  const BGN other_key;
  VoteCellOpening opening;
  const CurveBipoint stranger = encrypt_vote(key(), 0, opening);
  // Each case changes a copy of the row or of the context and gives the
  // statement to check.
  struct Case {
    std::string name;
    std::function<VoteRowStatement(Row&, VoteRowContext&)> change;
  };
  const auto with = [](std::function<void(VoteRowStatement&)> f) {
    return [f](Row& r, VoteRowContext&) {
      VoteRowStatement s = statement_of(r);
      f(s);
      return s;
    };
  };
  const auto in_context = [](std::function<void(VoteRowContext&)> f) {
    return [f](Row& r, VoteRowContext& c) {
      f(c);
      return statement_of(r);
    };
  };
  std::vector<Case> cases = {
      {"key",
       [&](Row& r, VoteRowContext&) {
         return VoteRowStatement{other_key.get_public_key(), V, fresh_generator(), r.pseudonym, r.cells, r.previous};
       }},
      {"V + 1", with([](VoteRowStatement& s) { s.vote_values = V + 1; })},
      {"V - 1", with([](VoteRowStatement& s) { s.vote_values = V - 1; })},
      {"V = 0", with([](VoteRowStatement& s) { s.vote_values = 0; })},
      {"V = 2^64 - 1", with([](VoteRowStatement& s) { s.vote_values = ~std::uint64_t(0); })},
      {"fresh generator", with([](VoteRowStatement& s) { s.fresh_generator = s.fresh_generator + s.fresh_generator; })},
      {"pseudonym", with([](VoteRowStatement& s) { s.pseudonym = s.pseudonym + s.fresh_generator; })},
      {"epoch", in_context([](VoteRowContext& c) { ++c.epoch; })},
      {"N", in_context([](VoteRowContext& c) { ++c.participants; })},
      {"order digest", in_context([](VoteRowContext& c) { c.order[63] ^= 0x80; })},
      {"previous row cut short", [](Row& r, VoteRowContext&) {
         r.previous.pop_back();
         return statement_of(r);
       }},
      {"previous row too long", [&](Row& r, VoteRowContext&) {
         r.previous.push_back(stranger);
         return statement_of(r);
       }},
      {"cells swapped", [](Row& r, VoteRowContext&) {
         std::swap(r.cells[0], r.cells[2]);
         return statement_of(r);
       }},
  };
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    cases.push_back({"cell " + std::to_string(i), [&, i](Row& r, VoteRowContext&) {
                       r.cells[i] = key().rerandomize(r.cells[i]);
                       return statement_of(r);
                     }});
    cases.push_back({"previous cell " + std::to_string(i), [&, i](Row& r, VoteRowContext&) {
                       r.previous[i] = key().rerandomize(r.previous[i]);
                       return statement_of(r);
                     }});
  }
  for (const Case& c : cases) {
    Row changed = row;
    VoteRowContext changed_context = context;
    const VoteRowStatement statement = c.change(changed, changed_context);
    EXPECT_FALSE(verify_vote_row(statement, proof, changed_context)) << c.name;
  }
}

TEST(VoteRowProof, RefusesNonCanonicalAndInvalidFields) {
  const Row row = make_row({1, 2}, 2);
  const VoteRowContext context = context_for(2);
  const std::string proof = proof_of(row, context);
  const std::size_t first_response = response_at(0, 0);
  const mpz_class& n = malformed_elements::group_order();
  const auto with = [&](std::size_t at, const std::string& bytes) { return malformed_elements::replaced(proof, at, bytes); };
  std::vector<std::pair<std::string, std::string>> cases = malformed_elements::cut_and_padded(proof);
  cases.insert(cases.end(), {
      {"one cell short", proof.substr(0, proof.size() - cell_proof_size)},
      {"given count n", with(given_at, be32(n))},
      {"given count 2^64", with(given_at, be32(mpz_class(1) << 64))},
      {"given count beyond the cells stored", with(given_at, be32(3))},
      {"Schnorr response n", with(schnorr_at + 33, be32(n))},
      {"Schnorr response n + 1", with(schnorr_at + 33, be32(n + 1))},
      {"cell response n", with(first_response, be32(n))},
      {"cell response 2^256 - 1", with(first_response, std::string(32, '\xff'))},
      {"last challenge n", with(proof.size() - 32, be32(n))},
      {"commitment off the curve", with(cells_start + 1, be32(malformed_elements::x_with_square(false)))},
      {"Schnorr commitment x = p", with(schnorr_at + 1, be32(fp_reference::p))},
      {"other kind", with(6, "vote-rox")},
      {"other version", with(4, std::string(1, '\x02'))},
  });
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(verify_vote_row(statement_of(row), bytes, context)) << name;
}

std::string shifted_response(std::string proof, std::size_t at, const ScalarModN& delta) {
  std::array<std::uint8_t, 32> bytes;
  std::copy(proof.begin() + at, proof.begin() + at + 32, bytes.begin());
  const auto shifted = (*ScalarModN::from_bytes(bytes) + delta).to_bytes();
  std::copy(shifted.begin(), shifted.end(), proof.begin() + at);
  return proof;
}

// Moves that keep every cell's own proof intact: each cell is bound to its
// position, and the equations of different cells, or of one cell's
// branches, do not cancel in the batch's sum.
TEST(VoteRowProof, RefusesCellsMovedAndErrorsThatCancel) {
  const Row row = make_row({1, 3}, 0);
  const VoteRowContext context = context_for(2);
  const std::string proof = proof_of(row, context);
  Row moved = row;
  std::swap(moved.cells[0], moved.cells[1]);
  std::string moved_proof = proof;
  std::swap_ranges(moved_proof.begin() + cells_start, moved_proof.begin() + cells_start + cell_proof_size,
                   moved_proof.begin() + cells_start + cell_proof_size);
  EXPECT_FALSE(verify_vote_row(statement_of(moved), moved_proof, context)) << "cells and their proofs swapped";
  // z + d in one cell's branch and z - d in another's: each equation is off
  // by d G', and the two errors cancel unless they carry different weights.
  const ScalarModN d = ScalarModN::random();
  const std::string cancelling = shifted_response(shifted_response(proof, response_at(0, 2), d), response_at(1, 2), -d);
  EXPECT_FALSE(verify_vote_row(statement_of(row), cancelling, context)) << "errors that cancel";
  // The same within one cell: each branch's equation has a weight of its
  // own.
  const std::string within = shifted_response(shifted_response(proof, response_at(0, 0), d), response_at(0, 3), -d);
  EXPECT_FALSE(verify_vote_row(statement_of(row), within, context)) << "errors that cancel in one cell";
}

// A batch accepts exactly when every row in it verifies alone, on one
// thread and on all, and finds exactly the rows that do not.
TEST(VoteRowProof, BatchRefusesExactlyWhenOneRowFails) {
  const VoteRowContext context = context_for(3);
  std::vector<Row> rows;
  std::vector<std::string> proofs;
  for (int i = 0; i < 3; ++i) {
    rows.push_back(make_row({static_cast<std::uint64_t>(i), std::nullopt, 3}, 3));
    proofs.push_back(proof_of(rows.back(), context));
  }
  const auto verifier_of = [&](const std::vector<std::string>& p) {
    VoteRowBatchVerifier verifier;
    for (std::size_t i = 0; i < rows.size(); ++i) verifier.add(statement_of(rows[i]), p[i], context);
    EXPECT_EQ(verifier.size(), rows.size());
    return verifier;
  };
  const auto batch = [&](const std::vector<std::string>& p) { return verifier_of(p).verify(); };
  // Which rows hold, as each alone says, and as the batch finds them.
  const auto alone = [&](const std::vector<std::string>& p) {
    std::vector<bool> holds;
    for (std::size_t i = 0; i < rows.size(); ++i) holds.push_back(verify_vote_row(statement_of(rows[i]), p[i], context));
    return holds;
  };
  EXPECT_TRUE(batch(proofs));
  EXPECT_EQ(verifier_of(proofs).verify_each(), std::vector<bool>(rows.size(), true));
  EXPECT_TRUE(VoteRowBatchVerifier().verify());
  EXPECT_TRUE(VoteRowBatchVerifier().verify_each().empty());
  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  const ScalarModN d(1);
  for (int trial = 0; trial < 12; ++trial) {
    std::vector<std::string> bad = proofs;
    const std::size_t which = random() % bad.size(), at = random() % bad[which].size();
    bad[which][at] = static_cast<char>(bad[which][at] ^ (1 + random() % 255));
    // Every other trial, a second row goes bad in its equations only.
    if (trial % 2 == 1) bad[(which + 1) % bad.size()] = shifted_response(bad[(which + 1) % bad.size()], response_at(1, 4), d);
    const std::vector<bool> expected = alone(bad);
    EXPECT_FALSE(expected[which]) << "seed " << seed;
    EXPECT_EQ(std::count(expected.begin(), expected.end(), true), trial % 2 == 1 ? 1 : 2) << "seed " << seed;
    kavori::set_thread_limit(1);
    const bool one_thread = batch(bad);
    const std::vector<bool> each_one_thread = verifier_of(bad).verify_each();
    kavori::set_thread_limit(kavori::available_cores());
    EXPECT_FALSE(one_thread) << "seed " << seed << " row " << which << " byte " << at;
    EXPECT_FALSE(batch(bad)) << "seed " << seed << " row " << which << " byte " << at;
    EXPECT_EQ(each_one_thread, expected) << "seed " << seed << " row " << which << " byte " << at;
    EXPECT_EQ(verifier_of(bad).verify_each(), expected) << "seed " << seed << " row " << which << " byte " << at;
  }
  // Two rows' proofs swapped inside one batch.
  std::swap(proofs[0], proofs[1]);
  EXPECT_FALSE(batch(proofs));
}

// A row checked in parts, as processes that each hold some columns would:
// the parts hold exactly when the row does.
TEST(VoteRowProof, PartsOfARowHoldExactlyWhenTheRowDoes) {
  const Row row = make_row({1, std::nullopt, 3, std::nullopt, 0}, 5);
  const VoteRowContext context = context_for(5);
  const std::string proof = proof_of(row, context);
  const auto parts = [&](const std::string& p, std::vector<VoteRowPart> list) {
    VoteRowBatchVerifier verifier;
    for (const VoteRowPart& part : list) {
      VoteRowStatement s = statement_of(row);
      const std::size_t first = std::min(part.first, row.previous.size());
      s.previous = std::span(row.previous).subspan(first, std::min(part.count, row.previous.size() - first));
      verifier.add(s, p, context, part);
    }
    return verifier.verify();
  };
  EXPECT_TRUE(parts(proof, {{0, 2, 5, true}, {2, 3, 5, false}}));
  EXPECT_TRUE(parts(proof, {{4, 1, 5, false}}));
  // A bad cell, or a bad proof of the secret, in the part that checks it.
  const std::string bad_cell = shifted_response(proof, response_at(3, 1), ScalarModN(1));
  EXPECT_FALSE(parts(bad_cell, {{2, 3, 5, false}}));
  EXPECT_TRUE(parts(bad_cell, {{0, 2, 5, true}})) << "the part without the bad cell";
  const std::string bad_secret = shifted_response(proof, schnorr_at + 33, ScalarModN(1));
  EXPECT_FALSE(parts(bad_secret, {{4, 1, 5, true}}));
  // Parts outside the row, and fewer cells stored than the proof's count.
  EXPECT_FALSE(parts(proof, {{4, 2, 5, false}}));
  EXPECT_FALSE(parts(proof, {{6, 0, 5, false}}));
  EXPECT_FALSE(parts(proof, {{0, 1, 4, false}}));
}

}  // namespace
