// Engine: the vote matrices of a run spread over its ranks. Rank 0 runs the
// simulation and holds the servers; the cells of every server's matrix are
// held in blocks of columns (column_layout.hpp), one block per rank and
// matrix, and every operation on a matrix is done by all ranks, each on its
// own block: rank 0 announces it, every other rank serves announcements in
// a loop (serve) until rank 0 stops them.
//
// The clients' vote rows are spread the same way: for every row, each rank
// holds the cells in the columns it holds of a matrix as wide as the row
// (HeldRow), makes them from the plain votes of those columns that rank 0
// sends it, and hands them to and takes them from its blocks of the
// matrices without any message.
//
// What travels: the announcement (control words), rank 0's inputs (a source
// map, the fill ciphertext, a vote row, the tally weights) to every rank,
// pieces of rows and column sums back to rank 0, and whole columns between
// ranks when a rebuild re-sorts them (all-to-all), all as validated byte
// forms (byte_forms.hpp).
//
// A test hook for the fault handling: with KAVORI_MPI_TEST_FAULT=kind:q in
// the environment, rank q misbehaves in its share of a tally. Kinds: kill
// (it kills itself with SIGKILL before its share), corrupt (it flips a bit
// in the column sums it sends), short (it sends one byte too few); rank 0
// sends no column sums, so only kill applies to it.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "kavori/bgn/operation_counts.hpp"
#include "kavori/bgn/public_key.hpp"
#include "kavori/mpi/transport.hpp"
#include "kavori/protocol/column_block.hpp"
#include "kavori/protocol/vote_matrix_store.hpp"
#include "kavori/protocol/vote_row_store.hpp"
#include "kavori/protocol/process_memory.hpp"

namespace kavori {

class Engine {
 public:
  using Matrix = VoteMatrixStore::Matrix;

  explicit Engine(const Transport& transport);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const Transport& transport() const { return net; }

  // Rank 0: stores on this engine, for servers (VoteMatrixStoreFactory).
  VoteMatrixStoreFactory factory();
  // Rank 0: row stores on this engine, for clients (VoteRowStoreFactory).
  VoteRowStoreFactory row_factory();
  // Other ranks: serves rank 0's announcements until it calls stop.
  void serve();
  // Rank 0: ends the other ranks' serve.
  void stop();

  // Rank 0's side of the matrix operations (each is announced, then done
  // by all ranks); id names a matrix.
  std::uint64_t create(const BGNPublicKey& key);
  void release(std::uint64_t id);
  void copy(std::uint64_t target, std::uint64_t source);
  std::size_t participants(std::uint64_t id) const;
  void rebuild(std::uint64_t id, const std::vector<std::size_t>& source, const CurveBipoint& fill);
  void rerandomize(std::uint64_t id);
  // Rows voters[k] replaced by rows[k] (N cells each), in order.
  void replace_rows(std::uint64_t id, const std::vector<std::size_t>& voters,
                    const std::vector<std::vector<CurveBipoint>>& rows);
  std::vector<CurveBipoint> row(std::uint64_t id, std::size_t voter);
  // The observer hears of rank 0's cells as they are done and of the other
  // ranks' cells when their sums arrive.
  std::vector<Quadripoint> column_sums(std::uint64_t id, const std::vector<TwistBipoint>& weights,
                                       PhaseObserver* progress);
  Matrix cells(std::uint64_t id);
  // The tally proof's reads of the matrix (VoteMatrixStore): every rank
  // digests, or folds by the weights rank 0 sends, its own columns; rank 0
  // gathers the digests and adds up the folds.
  std::vector<Transcript::Digest> tally_column_digests(std::uint64_t id);
  std::vector<CurveBipoint> tally_fold(std::uint64_t id, const std::vector<ScalarModN>& weights);
  // An epoch half's matrix work (VoteMatrixStore): every rank folds, or
  // re-randomises from the seed rank 0 sends, its own columns; rank 0 adds
  // up the folds. The seed is the server's secret, sent only to the ranks
  // that hold its cells.
  CurveBipoint matrix_fold(std::uint64_t id, const std::vector<ScalarModN>& rows,
                           const std::vector<ScalarModN>& columns);
  void rerandomize(std::uint64_t id, const ScalarModN& seed);
  ScalarModN cell_randomness_fold(std::uint64_t id, const ScalarModN& seed, const std::vector<ScalarModN>& rows,
                                  const std::vector<ScalarModN>& columns);
  // Vote rows' checks (VoteMatrixStore::vote_rows_hold): rank 0 sends the
  // claims, every rank checks the cells of its columns against its pieces
  // of the stored rows (rank 0 the proofs of the secret too), rank 0 ands
  // the verdicts row by row.
  std::vector<bool> vote_rows_hold(std::uint64_t id, std::span<const VoteRowClaim> claims,
                                   const VoteRowContext& context);
  // Every rank's operation counts, added up.
  kavori::OperationCounts operation_counts();
  // Every rank's memory figures, by rank.
  std::vector<ProcessMemory> memory();
  void set_cells(std::uint64_t id, const Matrix& matrix);

  // Rank 0's side of the row operations; a row's id is not a matrix's.
  std::uint64_t create_row(const BGNPublicKey& key);
  void release_row(std::uint64_t row);
  void copy_row(std::uint64_t target, std::uint64_t source);
  std::size_t row_size(std::uint64_t row) const;
  std::vector<CurveBipoint> row_cells(std::uint64_t row);
  void set_row_cells(std::uint64_t row, const std::vector<CurveBipoint>& cells);
  // Row `target` := make_vote_cells(row `stored`, votes, replace); the
  // stored row is empty or as long as votes.
  void make_row(std::uint64_t target, std::uint64_t stored, const std::vector<Scalar>& votes,
                const std::vector<bool>& replace);
  // Row `target` := row `voter` of matrix `id`.
  void take_row(std::uint64_t target, std::uint64_t id, std::size_t voter);
  // Row `voter` of matrix `id` := row `source`, which is N cells long.
  void replace_row_from(std::uint64_t id, std::size_t voter, std::uint64_t source);

 private:
  enum class Op : std::uint64_t {
    stop,
    create,
    release,
    copy,
    rebuild,
    rerandomize,
    replace_rows,
    row,
    column_sums,
    cells,
    set_cells,
    operation_counts,
    memory,
    create_row,
    release_row,
    copy_row,
    row_cells,
    set_row_cells,
    make_row,
    take_row,
    replace_row_from,
    tally_column_digests,
    tally_fold,
    matrix_fold,
    rerandomize_seeded,
    cell_randomness_fold,
    // The last: next_announcement refuses any beyond it.
    vote_rows_hold,
  };
  struct Announcement {
    Op op;
    std::uint64_t id;
    std::uint64_t other;
    std::uint64_t value;
  };
  // This rank's block of one matrix, and the key its cells are under.
  struct HeldBlock {
    std::shared_ptr<const BGNPublicKey> key;
    ColumnBlock block;
  };
  // This rank's cells of one vote row of `length` cells: those in the
  // columns column_range(length, ranks, rank).
  struct HeldRow {
    std::shared_ptr<const BGNPublicKey> key;
    std::size_t length = 0;
    std::vector<CurveBipoint> piece;
  };

  void announce(Op op, std::uint64_t id, std::uint64_t other = 0, std::uint64_t value = 0);
  // Runs one rank's part of an announced operation; an error there leaves
  // the ranks out of step, so it ends the run.
  template <class Work>
  auto collective(Work&& work) -> decltype(work());
  Announcement next_announcement();
  void serve_one(const Announcement& a);
  HeldBlock& matrix(std::uint64_t id);
  HeldRow& held_row(std::uint64_t row);

  // The collective work of each operation, on every rank; rank 0's
  // arguments are its inputs and its results the results, other ranks pass
  // empty ones.
  // Sends a new key (rank 0's, when newKey) and makes the matrix or row.
  void do_create(std::uint64_t id, bool newKey, const BGNPublicKey* key, bool row);
  void do_rebuild(std::uint64_t id, std::size_t participants, const std::vector<std::size_t>& source,
                  const CurveBipoint& fill);
  void do_replace_rows(std::uint64_t id, std::size_t count, const std::vector<std::size_t>& voters,
                       const std::vector<std::vector<CurveBipoint>>& rows);
  std::vector<CurveBipoint> do_row(std::uint64_t id, std::size_t voter);
  std::vector<Quadripoint> do_column_sums(std::uint64_t id, const std::vector<TwistBipoint>& weights,
                                          PhaseObserver* progress);
  Matrix do_cells(std::uint64_t id);
  std::vector<Transcript::Digest> do_tally_column_digests(std::uint64_t id);
  std::vector<CurveBipoint> do_tally_fold(std::uint64_t id, const std::vector<ScalarModN>& weights);
  CurveBipoint do_matrix_fold(std::uint64_t id, const std::vector<ScalarModN>& rows,
                              const std::vector<ScalarModN>& columns);
  void do_rerandomize(std::uint64_t id, const ScalarModN& seed);
  ScalarModN do_cell_randomness_fold(std::uint64_t id, const ScalarModN& seed, const std::vector<ScalarModN>& rows,
                                     const std::vector<ScalarModN>& columns);
  std::vector<bool> do_vote_rows_hold(std::uint64_t id, std::size_t count, std::span<const VoteRowClaim> claims,
                                      const VoteRowContext& context);
  // Rank 0's scalars (count of them) on every rank.
  std::vector<ScalarModN> broadcast_scalars(const std::vector<ScalarModN>& scalars, std::size_t count,
                                            std::string_view what);
  void do_set_cells(std::uint64_t id, std::size_t participants, const Matrix& matrix);
  kavori::OperationCounts do_operation_counts();
  std::vector<CurveBipoint> do_row_cells(std::uint64_t row);
  void do_set_row_cells(std::uint64_t row, std::size_t length, const std::vector<CurveBipoint>& cells);
  void do_make_row(std::uint64_t target, std::uint64_t stored, std::size_t length, const std::vector<Scalar>& votes,
                   const std::vector<bool>& replace);
  void do_take_row(std::uint64_t target, std::uint64_t id, std::size_t voter);
  void do_replace_row_from(std::uint64_t id, std::size_t voter, std::uint64_t source);
  // Rank 0: a new id for a matrix (op create) or a row (create_row).
  std::uint64_t create(const BGNPublicKey& key, Op op);
  std::vector<ProcessMemory> do_memory();

  const Transport& net;
  std::map<std::uint64_t, HeldBlock> matrices;
  std::map<std::uint64_t, HeldRow> rows;
  std::uint64_t nextId = 1;
  std::shared_ptr<const BGNPublicKey> lastKey;
  Bytes lastKeyForm;
  struct Fault {
    enum class Kind { none, kill, corrupt, shorten } kind = Kind::none;
    int rank = -1;
  };
  static Fault fault_from_environment();

  Fault fault;
};

}  // namespace kavori
