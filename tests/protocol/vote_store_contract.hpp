// The contract of the vote stores, checked against a plaintext model of the
// votes: what every VoteMatrixStore and VoteRowStore must do, whichever kind
// it is. tests/protocol/vote_store_test.cpp runs it on the stores held in
// this process, tests/mpi/store_check.cpp on the stores spread over MPI
// ranks. It reports what does not hold through a callback, so that it runs
// under GoogleTest and in a plain MPI program alike.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kavori/bgn/bgn.hpp"
#include "kavori/bgn/prepared_twist_bipoint.hpp"
#include "kavori/proof/epoch_half_matrices.hpp"
#include "kavori/proof/tally_proof.hpp"
#include "kavori/protocol/column_block.hpp"
#include "kavori/protocol/local_vote_matrix_store.hpp"
#include "kavori/protocol/local_vote_row_store.hpp"
#include "kavori/protocol/server.hpp"
#include "kavori/protocol/store_half_matrices.hpp"
#include "tests/proof/epoch_half_instance.hpp"

namespace kavori_test {

using namespace kavori;

class VoteStoreContract {
 public:
  using Matrix = VoteMatrixStore::Matrix;
  using Plain = std::vector<std::vector<unsigned long>>;
  // Called with what does not hold.
  using Failure = std::function<void(const std::string& what)>;

  VoteStoreContract(BGN& bgn, Failure fail) : bgn(bgn), key(bgn.get_public_key()), fail(std::move(fail)) {}

  // A 3 x 3 matrix (fewer columns than some runs have ranks) rebuilt to
  // 5 x 5 with two newcomers among the others, rows replaced, every cell
  // re-randomised, column sums weighted by encrypted scores, copies and
  // assignments from either kind.
  void matrix(const VoteMatrixStoreFactory& make) {
    const auto store = make(key);
    expect(store->participants() == 0, "a new matrix is empty");
    Plain model(3);
    Matrix cells(3);
    for (unsigned r = 0; r < 3; ++r)
      for (unsigned c = 0; c < 3; ++c) {
        model[r].push_back((r * 3 + c) % 4);
        cells[r].push_back(encrypted(model[r].back()));
      }
    store->set_cells(cells);
    expect(store->participants() == 3 && store->cells() == cells, "cells round trip through set_cells");

    // Participant i was participant source[i] before, or is new.
    const std::vector<std::size_t> source = {2, ColumnBlock::fresh, 0, ColumnBlock::fresh, 1};
    const CurveBipoint fill = encrypted(KavoriServer::defaultVote().value().get_ui());
    store->rebuild(source, fill);
    const Matrix rebuilt = store->cells();
    Plain expected(5, std::vector<unsigned long>(5, KavoriServer::defaultVote().value().get_ui()));
    bool kept = true;
    std::vector<CurveBipoint> fresh;
    for (std::size_t i = 0; i < 5; ++i)
      for (std::size_t j = 0; j < 5; ++j) {
        if (source[i] == ColumnBlock::fresh || source[j] == ColumnBlock::fresh) {
          fresh.push_back(rebuilt[i][j]);
          continue;
        }
        expected[i][j] = model[source[i]][source[j]];
        kept = kept && rebuilt[i][j] == cells[source[i]][source[j]];
      }
    model = expected;
    expect(store->participants() == 5 && plain(rebuilt) == model, "votes after a rebuild with newcomers");
    expect(kept, "the cells of the participants kept, moved as they were");
    expect(all_distinct(fresh, fill), "every new cell its own re-randomisation of the fill");

    std::vector<CurveBipoint> votes;
    for (unsigned c = 0; c < 5; ++c) votes.push_back(encrypted(3 - c % 4));
    store->replace_row(4, votes);
    store->replace_row(1, votes);
    model[4] = model[1] = plain(votes);
    expect(store->row(4) == votes && store->row(1) == votes && plain(store->cells()) == model, "replaced rows");

    const Matrix before = store->cells();
    store->rerandomize();
    const Matrix after = store->cells();
    bool changed = true;
    for (std::size_t r = 0; r < 5; ++r)
      for (std::size_t c = 0; c < 5; ++c) changed = changed && after[r][c] != before[r][c];
    expect(plain(after) == model && changed, "every cell re-randomised, its vote kept");

    // Weights: encryptions of the scores 1 ... 5.
    std::vector<TwistBipoint> weights(5);
    for (unsigned r = 0; r < 5; ++r) bgn.encrypt(weights[r], Scalar(mpz_class(r + 1)));
    const auto sums = store->column_sums(weights, nullptr);
    expect(sums.size() == 5, "one column sum per participant");
    for (unsigned c = 0; c < 5 && c < sums.size(); ++c) {
      unsigned long sum = 0;
      for (unsigned r = 0; r < 5; ++r) sum += model[r][c] * (r + 1);
      expect(bgn.decrypt(sums[c]) == Scalar(mpz_class(sum)), "column sum " + std::to_string(c));
    }
    // The plain sums (what a tally proof is about): no re-randomisation.
    const Matrix held = store->cells();
    for (unsigned c = 0; c < 5 && c < sums.size(); ++c) {
      std::vector<CurveBipoint> column;
      for (unsigned r = 0; r < 5; ++r) column.push_back(held[r][c]);
      std::vector<PreparedTwistBipoint> prepared(weights.begin(), weights.end());
      expect(sums[c] == key.homomorphic_sum_of_products_no_rerandomize(column, prepared),
             "column sum " + std::to_string(c) + " is the plain sum");
    }
    // The tally proof's reads, against the proof layer's over the whole
    // matrix: column digests, and the fold by weights 1 ... 5 mod n.
    const auto digests = store->tally_column_digests();
    bool digested = digests.size() == 5;
    for (unsigned c = 0; digested && c < 5; ++c) {
      std::vector<CurveBipoint> column;
      for (unsigned r = 0; r < 5; ++r) column.push_back(held[r][c]);
      digested = digests[c] == tally_column_digest(column, c);
    }
    expect(digested, "the column digests");
    const std::vector<ScalarModN> foldWeights{ScalarModN(1), ScalarModN(2), ScalarModN(3), ScalarModN(4),
                                              ScalarModN(5)};
    const VoteMatrixView whole = VoteMatrixView::of_rows(held);
    expect(store->tally_fold(foldWeights) == tally_fold(whole.cell, 5, foldWeights), "the fold of the rows");
    // An epoch half's reads, against the proof layer's over the whole
    // matrix and the re-randomisers listed.
    const std::vector<ScalarModN> rowWeights{ScalarModN(6), ScalarModN(7), ScalarModN(8), ScalarModN(9),
                                             ScalarModN(10)};
    expect(store->matrix_fold(rowWeights, foldWeights) == matrix_fold(whole.cell, 5, rowWeights, foldWeights),
           "the matrix fold");
    const ScalarModN seed = ScalarModN::random();
    ScalarModN folded;
    for (std::size_t r = 0; r < 5; ++r) {
      const std::vector<ScalarModN> sigma = cell_randomness(seed, r, 0, 5);
      for (std::size_t c = 0; c < 5; ++c) folded += rowWeights[r] * foldWeights[c] * sigma[c];
    }
    expect(store->cell_randomness_fold(seed, rowWeights, foldWeights) == folded, "the fold of the re-randomisers");

    const auto copy = store->clone();
    store->rerandomize();
    expect(copy->cells() == after && plain(store->cells()) == model, "an independent copy");
    LocalVoteMatrixStore local(key);
    local.assign(*store);
    const auto assigned = make(key);
    assigned->assign(local);
    expect(local.cells() == store->cells() && assigned->cells() == store->cells(),
           "cells assigned to and from a matrix held in this process");
    assigned->set_cells(cells);
    assigned->assign(*copy);
    expect(assigned->cells() == after, "cells assigned from a matrix of the same kind");

    const Matrix unseeded = store->cells();
    store->rerandomize(seed);
    const Matrix seeded = store->cells();
    bool fromSeed = true;
    for (std::size_t r = 0; r < 5; ++r) {
      const std::vector<ScalarModN> sigma = cell_randomness(seed, r, 0, 5);
      for (std::size_t c = 0; c < 5; ++c)
        fromSeed = fromSeed && seeded[r][c] == key.rerandomize(unseeded[r][c], sigma[c].to_scalar());
    }
    expect(fromSeed && plain(seeded) == model, "every cell re-randomised from the seed");
  }

  // Vote rows checked in one batch against stored row 2 of a 5 x 5 matrix:
  // cells 1 and 3 keep the stored cells, the others are new votes. The
  // honest row holds as verify_vote_row says, beside a proof made with
  // another secret than the pseudonym's and a row for no voter, which are
  // refused; against a stored cell changed in one column, it is refused.
  void vote_row(const VoteMatrixStoreFactory& make) {
    Matrix cells(5);
    for (unsigned r = 0; r < 5; ++r)
      for (unsigned c = 0; c < 5; ++c) cells[r].push_back(encrypted((r + c) % 4));
    const auto store = make(key);
    store->set_cells(cells);
    const Scalar secret = ScalarModN::random_nonzero().to_scalar();
    const Curvepoint fresh = Curvepoint(bn_curvegen) * ScalarModN::random_nonzero().to_scalar();
    const Curvepoint pseudonym = fresh * secret;
    std::vector<VoteCellOpening> openings(5);
    std::vector<CurveBipoint> row;
    for (unsigned c = 0; c < 5; ++c)
      row.push_back(c % 2 == 1 ? keep_vote(key, cells[2][c], openings[c]) : encrypt_vote(key, c % 4, openings[c]));
    const VoteRowContext context{1, 5, pseudonym_order_digest({})};
    auto proof_with = [&](const Scalar& x) {
      return prove_vote_row({key, 4, fresh, pseudonym, row, cells[2]}, {x, openings}, context);
    };
    const std::string proof = proof_with(secret), foreign = proof_with(secret + Scalar(mpz_class(1)));
    const std::vector<VoteRowClaim> claims{
        {2, 4, fresh, pseudonym, row, proof}, {2, 4, fresh, pseudonym, row, foreign}, {5, 4, fresh, pseudonym, row, proof}};
    expect(verify_vote_row({key, 4, fresh, pseudonym, row, cells[2]}, proof, context) &&
               store->vote_rows_hold(claims, context) == std::vector<bool>{true, false, false},
           "the honest one of three vote rows holds");
    Matrix changed = cells;
    changed[2][3] = changed[2][3] + key.get_bipoint_curvegen();
    store->set_cells(changed);
    expect(store->vote_rows_hold(std::span(claims).first(1), context) == std::vector<bool>{false},
           "a vote row refused against another stored cell");
  }

  // Epoch halves of 5 participants (more columns than some runs have
  // ranks) with their matrices in stores: shuffled there to the cells of
  // the half over lists, proved to the same bytes, and checked to the same
  // verdicts, a changed cell of either matrix refused.
  void half(const VoteMatrixStoreFactory& make) {
    namespace instance = epoch_half_instance;
    const BGNPublicKey& key = instance::key_pair().get_public_key();
    for (const EpochHalf which : {EpochHalf::first, EpochHalf::second}) {
      const std::string name = which == EpochHalf::first ? "first half: " : "second half: ";
      auto check = [&](bool holds, const std::string& what) { expect(holds, name + what); };
      const instance::Instance in = instance::make(5, which);
      const auto input = make(key);
      input->set_cells(in.matrix_in);
      const auto output = input->clone();
      output->rebuild(in.witness.permutation, CurveBipoint());
      output->rerandomize(in.witness.seed);
      check(output->cells() == in.out.matrix, "the cells shuffled in the store");
      const EpochHalfStatement s = in.statement();
      const std::string proof = in.prove();
      check(prove_epoch_half(s, in.witness, StoreHalfMatrices(*input, *output, in.witness.seed)) == proof,
            "the proof bytes");
      check(verify_epoch_half(s, StoreHalfMatrices(*input, *output), proof), "the proof checked");
      for (VoteMatrixStore* changed : {input.get(), output.get()}) {
        Matrix cells = changed->cells();
        const Matrix kept = cells;
        cells[4][3] = cells[4][3] + key.get_bipoint_curvegen();
        changed->set_cells(cells);
        check(!verify_epoch_half(s, StoreHalfMatrices(*input, *output), proof), "a changed cell refused");
        changed->set_cells(kept);
      }
    }
  }

  // A row taken from a matrix, its cells round tripped, votes made from a
  // stored row as long as the votes, an empty one and a shorter one (into a
  // row of this kind and one held in this process), a row put into a
  // matrix, copies and assignments.
  void row(const VoteRowStoreFactory& make, const VoteMatrixStoreFactory& makeMatrix) {
    const auto matrix = makeMatrix(key);
    Matrix cells(5);
    for (unsigned r = 0; r < 5; ++r)
      for (unsigned c = 0; c < 5; ++c) cells[r].push_back(encrypted((r + 2 * c) % 4));
    matrix->set_cells(cells);

    const auto taken = make(key);
    expect(taken->size() == 0, "a new row is empty");
    taken->take_row(*matrix, 4);
    expect(taken->size() == 5 && taken->cells() == cells[4], "a row taken from the matrix");
    const auto roundTrip = make(key);
    roundTrip->set_cells(cells[3]);
    expect(roundTrip->size() == 5 && roundTrip->cells() == cells[3], "cells round trip through set_cells");

    const std::vector<Scalar> sent = {Scalar(mpz_class(1)), Scalar(mpz_class(2)), Scalar(mpz_class(3)), Scalar(),
                                      Scalar(mpz_class(1))};
    const std::vector<bool> replace = {true, false, true, false, false};
    const unsigned long fallback = KavoriServer::defaultVote().value().get_ui();
    const auto stored = plain(cells[4]);
    const auto shorter = make(key), blank = make(key);
    shorter->set_cells(std::vector<CurveBipoint>(cells[4].begin(), cells[4].begin() + 3));
    const struct {
      const VoteRowStore* from;
      std::vector<unsigned long> expected;
      const char* what;
    } makes[] = {
        {taken.get(), {1, stored[1], 3, stored[3], stored[4]}, "votes made from a stored row"},
        {blank.get(), {1, fallback, 3, fallback, fallback}, "votes made from an empty row"},
        {shorter.get(), {1, stored[1], 3, fallback, fallback}, "votes made from a shorter row"},
    };
    for (const auto& m : makes) {
      const auto made = make(key);
      made->make_votes(*m.from, sent, replace);
      LocalVoteRowStore madeHere(key);
      madeHere.make_votes(*m.from, sent, replace);
      expect(plain(made->cells()) == m.expected && plain(madeHere.cells()) == m.expected, m.what);
    }
    const auto made = make(key);
    made->make_votes(*taken, sent, replace);
    expect(made->cells()[1] != cells[4][1], "a kept vote re-randomised");

    matrix->replace_row(2, cells[0]);  // held back, then overtaken
    matrix->replace_row_from(2, *made);
    expect(matrix->row(2) == made->cells(), "a row put into the matrix");

    const auto copied = made->clone();
    const std::vector<CurveBipoint> madeCells = made->cells();
    LocalVoteRowStore local(key);
    local.set_cells(cells[1]);
    made->assign(local);
    expect(copied->cells() == madeCells && made->cells() == cells[1], "rows copied and assigned");
    local.assign(*copied);
    expect(local.cells() == madeCells, "a row assigned to one held in this process");
  }

 private:
  void expect(bool holds, const std::string& what) {
    if (!holds) fail(what);
  }

  CurveBipoint encrypted(unsigned long vote) const {
    CurveBipoint c;
    key.encrypt(c, Scalar(mpz_class(vote)));
    return c;
  }

  std::vector<unsigned long> plain(const std::vector<CurveBipoint>& row) {
    std::vector<unsigned long> values;
    for (const auto& cell : row) values.push_back(bgn.decrypt(cell).value().get_ui());
    return values;
  }

  Plain plain(const Matrix& cells) {
    Plain values;
    for (const auto& row : cells) values.push_back(plain(row));
    return values;
  }

  static bool all_distinct(const std::vector<CurveBipoint>& cells, const CurveBipoint& fill) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (cells[i] == fill) return false;
      for (std::size_t j = 0; j < i; ++j)
        if (cells[i] == cells[j]) return false;
    }
    return true;
  }

  BGN& bgn;
  BGNPublicKey key;
  Failure fail;
};

}  // namespace kavori_test
