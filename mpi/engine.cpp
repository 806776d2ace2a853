/*
 * Runs operations on vote matrices and vote rows whose columns are divided among the ranks of a
 * Transport. Rank 0 calls the public methods, which check their arguments, announce the operation
 * and then do rank 0's part; the other ranks sit in serve and do their part when the announcement
 * arrives. Both sides usually run the same do_ method, and its transport calls must come in the
 * same order on every rank. The real inputs are on rank 0 and reach the others by broadcast or
 * scatter; results are gathered at rank 0. Matrices and rows are found by ids that rank 0 hands
 * out.
 */
#include "kavori/mpi/engine.hpp"

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "kavori/bgn/threads.hpp"
#include "kavori/mpi/byte_forms.hpp"
#include "kavori/mpi/column_layout.hpp"
#include "kavori/mpi/distributed_vote_matrix_store.hpp"
#include "kavori/mpi/distributed_vote_row_store.hpp"
#include "kavori/mpi/fault.hpp"
#include "kavori/proof/epoch_half_matrices.hpp"
#include "kavori/proof/tally_proof.hpp"

namespace kavori {

namespace {

// Marks a fresh participant in a source map on the wire. It is tested before the range check,
// which no position equal to it could pass.
constexpr std::uint64_t freshWord = ~std::uint64_t{0};

// The row order that leaves every row in its place, for extract and place_column.
std::vector<std::size_t> identity(std::size_t n) {
  std::vector<std::size_t> source(n);
  for (std::size_t i = 0; i < n; ++i) source[i] = i;
  return source;
}

// Every rank's piece at rank 0, joined in rank order: rank 0's own values as
// they are (they never leave it, so they are not read back and checked
// again), every other rank's read back from its bytes, count(q) values from
// rank q. Empty on the other ranks.
template <class T, class Count>
std::vector<T> gather_pieces(const Transport& net, std::vector<T> mine, Count count, std::size_t limit,
                             std::string_view what) {
  const bool root = net.rank() == 0;
  // Rank 0 sends an empty piece and pieces[0] is never read; its values are taken from mine.
  const auto pieces = net.gather(root ? Bytes() : encode(mine), 0, limit, what);
  std::vector<T> all;
  if (!root) return all;
  all = std::move(mine);
  for (int q = 1; q < net.size(); ++q) {
    // count(q) must give what rank q really sent, since decode ends the run on any other length.
    // Appending by rising rank gives column order, because column_range hands out columns in rank
    // order.
    const auto part = decode<T>(pieces[static_cast<std::size_t>(q)], count(q), q, what);
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

}  // namespace

Engine::Engine(const Transport& transport) : net(transport), fault(fault_from_environment()) {}

// Reads a fault to be provoked in do_column_sums. Without the variable no fault is set. The value
// corrupt:2 splits at the colon into the kind corrupt and rank 2.
Engine::Fault Engine::fault_from_environment() {
  const char* text = std::getenv("KAVORI_MPI_TEST_FAULT");
  if (text == nullptr) return {};
  const std::string value(text);
  const auto colon = value.find(':');
  const std::string kind = value.substr(0, colon);
  Fault fault;
  fault.kind = kind == "kill" ? Fault::Kind::kill : kind == "corrupt" ? Fault::Kind::corrupt
               : kind == "short" ? Fault::Kind::shorten : Fault::Kind::none;
  // Without a colon the whole text was taken as the kind, so a bare kill has to be caught here,
  // before the rank is read from behind the colon.
  if (fault.kind == Fault::Kind::none || colon == std::string::npos)
    end_run("KAVORI_MPI_TEST_FAULT must be kill:RANK, corrupt:RANK or short:RANK");
  fault.rank = std::atoi(value.c_str() + colon + 1);
  return fault;
}

// The function keeps a pointer to this engine, and the stores it makes keep a reference, so the
// engine must outlive both.
VoteMatrixStoreFactory Engine::factory() {
  return [this](const BGNPublicKey& key) { return std::make_unique<DistributedVoteMatrixStore>(*this, key); };
}

VoteRowStoreFactory Engine::row_factory() {
  return [this](const BGNPublicKey& key) { return std::make_unique<DistributedVoteRowStore>(*this, key); };
}

// Sends four words of 8 bytes, hence the limit of 32, which next_announcement has to match. Which
// of other and value carries a voter, a count or a second id differs from operation to operation;
// serve_one takes them apart again.
void Engine::announce(Op op, std::uint64_t id, std::uint64_t other, std::uint64_t value) {
  net.broadcast(encode_words({static_cast<std::uint64_t>(op), id, other, value}), 0, 32, "an announcement");
}

// Wraps the part of an operation that follows its announcement. By then the other ranks are inside
// the same operation, and an exception that left it on one rank would let the rest wait for
// messages that never come, so it ends the run. Argument checks that may throw therefore belong
// before announce.
template <class Work>
auto Engine::collective(Work&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const std::exception& e) {
    end_run(e.what());
  }
}

Engine::Announcement Engine::next_announcement() {
  const auto words = decode_words(net.broadcast(Bytes(), 0, 32, "an announcement"), 4, 0, "an announcement");
  // Checked before the cast. vote_rows_hold has to stay the highest value of Op: an operation
  // numbered above it would be refused here.
  if (words[0] > static_cast<std::uint64_t>(Op::vote_rows_hold)) end_run("rank 0 announced an unknown operation");
  return {static_cast<Op>(words[0]), words[1], words[2], words[3]};
}

// An unknown id ends the run instead of creating an empty row, because it means that this rank and
// rank 0 no longer agree on what exists.
Engine::HeldRow& Engine::held_row(std::uint64_t row) {
  const auto found = rows.find(row);
  if (found == rows.end()) end_run("rank 0 named row " + std::to_string(row) + ", which this rank does not hold");
  return found->second;
}

Engine::HeldBlock& Engine::matrix(std::uint64_t id) {
  const auto found = matrices.find(id);
  if (found == matrices.end()) end_run("rank 0 named matrix " + std::to_string(id) + ", which this rank does not hold");
  return found->second;
}

// The loop of every rank but 0. One announcement is finished before the next is read, so
// operations take place in the same order on all ranks. It returns only on stop.
void Engine::serve() {
  for (;;) {
    const Announcement a = next_announcement();
    if (a.op == Op::stop) return;
    collective([&] { serve_one(a); });
  }
}

// Passes empty or default values for what only rank 0 knows; the do_ methods replace them with
// what they receive. Results are dropped, since only rank 0 returns them to a caller.
void Engine::serve_one(const Announcement& a) {
  switch (a.op) {
    case Op::stop:
      break;
    case Op::create:
      do_create(a.id, a.other != 0, nullptr, false);
      break;
    case Op::create_row:
      do_create(a.id, a.other != 0, nullptr, true);
      break;
    case Op::release_row:
      // Called for its check alone: erase would silently accept an id that is not held.
      held_row(a.id);
      rows.erase(a.id);
      break;
    case Op::copy_row:
      // Each rank copies its own piece, along with length and key, so no cells are sent.
      held_row(a.id) = held_row(a.other);
      break;
    case Op::row_cells:
      do_row_cells(a.id);
      break;
    case Op::set_row_cells:
      do_set_row_cells(a.id, a.value, {});
      break;
    case Op::make_row:
      do_make_row(a.id, a.other, a.value, {}, {});
      break;
    case Op::take_row:
      do_take_row(a.id, a.other, a.value);
      break;
    case Op::replace_row_from:
      // The announcement carries the source row in other and the voter in value, while the method
      // takes the voter first.
      do_replace_row_from(a.id, a.value, a.other);
      break;
    case Op::release:
      matrix(a.id);
      matrices.erase(a.id);
      break;
    case Op::copy:
      matrix(a.id) = matrix(a.other);
      break;
    case Op::rebuild:
      do_rebuild(a.id, a.value, {}, CurveBipoint());
      break;
    case Op::rerandomize:
      // Block and key are both on this rank, so nothing more is received.
      matrix(a.id).block.rerandomize(*matrix(a.id).key);
      break;
    case Op::replace_rows:
      do_replace_rows(a.id, a.value, {}, {});
      break;
    case Op::row:
      do_row(a.id, a.other);
      break;
    case Op::column_sums:
      do_column_sums(a.id, {}, nullptr);
      break;
    case Op::tally_column_digests:
      do_tally_column_digests(a.id);
      break;
    case Op::tally_fold:
      do_tally_fold(a.id, {});
      break;
    case Op::matrix_fold:
      do_matrix_fold(a.id, {}, {});
      break;
    case Op::rerandomize_seeded:
      // The seed given here is ignored; the real one arrives by broadcast.
      do_rerandomize(a.id, ScalarModN());
      break;
    case Op::cell_randomness_fold:
      do_cell_randomness_fold(a.id, ScalarModN(), {}, {});
      break;
    case Op::vote_rows_hold:
      // other holds the number of claims, from which the sizes of the following broadcasts are
      // worked out.
      do_vote_rows_hold(a.id, a.other, {}, {});
      break;
    case Op::cells:
      do_cells(a.id);
      break;
    case Op::set_cells:
      do_set_cells(a.id, a.value, {});
      break;
    case Op::operation_counts:
      do_operation_counts();
      break;
    case Op::memory:
      do_memory();
      break;
  }
}

// Afterwards the other ranks have left serve, so no further operation may be started.
void Engine::stop() { announce(Op::stop, 0); }

std::uint64_t Engine::create(const BGNPublicKey& key) { return create(key, Op::create); }

std::uint64_t Engine::create(const BGNPublicKey& key, Op op) {
  // Matrices and rows draw from one counter, which only rank 0 advances; the other ranks learn the
  // id from the announcement.
  const std::uint64_t id = nextId++;
  const Bytes form = encode_key(key);
  // Only the last key is remembered. Creating with keys A, A, B, A sends A, B and A again; the
  // second creation shares the key already held.
  const bool newKey = form != lastKeyForm;
  if (newKey) {
    lastKeyForm = form;
    lastKey = std::make_shared<const BGNPublicKey>(key);
  }
  announce(op, id, newKey ? 1 : 0);
  collective([&] { do_create(id, newKey, &key, op == Op::create_row); });
  return id;
}

// key is null on every rank but 0. newKey has to be the same on all ranks, because it decides
// whether there is a broadcast to take part in.
void Engine::do_create(std::uint64_t id, bool newKey, const BGNPublicKey* key, bool row) {
  if (newKey) {
    // On rank 0 create has already stored the new form in lastKeyForm. The limit is taken from a
    // default key, so key forms must not be longer than that one.
    const Bytes form = net.broadcast(lastKeyForm, 0, encode_key(BGNPublicKey()).size(), "the public key");
    if (key == nullptr) lastKey = std::make_shared<const BGNPublicKey>(decode_key(form, 0, "the public key"));
  }
  // Reached without a key if the announcement says that the key is an old one but none has arrived
  // on this rank.
  if (!lastKey) end_run("rank 0 created a matrix or row before sending its key");
  // emplace leaves an existing entry alone and reports false, so a repeated id cannot overwrite
  // cells. A new row has length 0 and a new matrix a default block until cells are set.
  if (row ? !rows.emplace(id, HeldRow{lastKey, 0, {}}).second
          : !matrices.emplace(id, HeldBlock{lastKey, ColumnBlock()}).second)
    end_run("rank 0 created " + std::string(row ? "row " : "matrix ") + std::to_string(id) + " twice");
}

// Rank 0 drops its own block here, the others in serve_one. The key lives on as long as another
// matrix, a row or lastKey shares it.
void Engine::release(std::uint64_t id) {
  announce(Op::release, id);
  matrices.erase(id);
}

void Engine::copy(std::uint64_t target, std::uint64_t source) {
  // Copying onto itself would change nothing, so no announcement is made.
  if (target == source) return;
  announce(Op::copy, target, source);
  collective([&] { matrix(target) = matrix(source); });
}

// Needs no message: every rank's block knows the full number of rows, however few columns it
// holds. An unknown id makes at throw, before anything is announced.
std::size_t Engine::participants(std::uint64_t id) const { return matrices.at(id).block.rows(); }

// source[i] is the old position of new participant i, or fresh for one with no old cells. Rows and
// columns are both rearranged by it. The new size goes with the announcement, so that the other
// ranks know how long the map will be.
void Engine::rebuild(std::uint64_t id, const std::vector<std::size_t>& source, const CurveBipoint& fill) {
  announce(Op::rebuild, id, 0, source.size());
  collective([&] { do_rebuild(id, source.size(), source, fill); });
}

// Every rank works out from the same map which columns go where, so no list of columns is sent.
// Take four old participants, two ranks and the map 2, fresh, 0. Rank 0 held columns 0 and 1 and
// now gets new columns 0 and 1; rank 1 gets new column 2. New column 0 moves from rank 1 to rank
// 0, new column 2 from rank 0 to rank 1, and column 1 is sent by nobody. Each moved column has two
// kept cells.
void Engine::do_rebuild(std::uint64_t id, std::size_t participants, const std::vector<std::size_t>& rootSource,
                        const CurveBipoint& rootFill) {
  HeldBlock& m = matrix(id);
  const int me = net.rank();
  const int ranks = net.size();
  // Must be read before the block is replaced further down; column_owner needs the old size to the
  // end.
  const std::size_t oldN = m.block.rows();

  // Rank 0's source map and fill, checked on every rank: each entry an old
  // position at most once, or fresh.
  std::vector<std::uint64_t> words;
  if (me == 0)
    for (std::size_t from : rootSource) words.push_back(from == ColumnBlock::fresh ? freshWord : from);
  // The decoded words replace the local ones on rank 0 as well, so all ranks go on from the same
  // checked map.
  words = decode_words(net.broadcast(encode_words(words), 0, participants * 8, "a source map"), participants, 0,
                       "a source map");
  std::vector<std::size_t> source(participants);
  std::vector<bool> taken(oldN, false);
  // The number of old participants that stay, and so also the number of cells sent for each moved
  // column.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < participants; ++i) {
    if (words[i] == freshWord) {
      source[i] = ColumnBlock::fresh;
      continue;
    }
    // The range test has to come first, because words[i] is the index into taken.
    if (words[i] >= oldN || taken[words[i]]) end_run("rank 0 sent a source map that is not one-to-one");
    taken[words[i]] = true;
    source[i] = words[i];
    ++kept;
  }
  const Bytes fillForm = net.broadcast(me == 0 ? encode(std::vector<CurveBipoint>{rootFill}) : Bytes(), 0,
                                       form_length<CurveBipoint>(), "the fill ciphertext");
  const CurveBipoint fill = decode<CurveBipoint>(fillForm, 1, 0, "the fill ciphertext")[0];

  // Every new column whose old column this rank holds goes to its new
  // owner, its rows already in the new order.
  const ColumnRange oldMine = column_range(oldN, ranks, me);
  const ColumnRange newMine = column_range(participants, ranks, me);
  std::vector<Bytes> outgoing(static_cast<std::size_t>(ranks));
  std::vector<CurveBipoint> own;
  for (int q = 0; q < ranks; ++q) {
    const ColumnRange range = column_range(participants, ranks, q);
    // Filled by rising new column. The receiver relies on this order, since the message does not
    // say which columns it contains.
    std::vector<std::size_t> columns;
    for (std::size_t j = range.first; j < range.first + range.count; ++j)
      if (source[j] != ColumnBlock::fresh && column_owner(oldN, ranks, source[j]) == me) columns.push_back(j);
    std::vector<CurveBipoint> cells(columns.size() * kept);
    kavori::parallel_for(columns.size(), [&](std::size_t k) {
      // extract counts columns from the start of this block, hence the subtraction. Given source
      // as the row order, it has to yield exactly kept cells, or the columns in the buffer would
      // overlap or leave gaps.
      const auto column = m.block.extract(source[columns[k]] - oldMine.first, source);
      std::copy(column.begin(), column.end(), cells.begin() + static_cast<std::ptrdiff_t>(k * kept));
    });
    if (q == me)
      own = std::move(cells);
    else
      outgoing[static_cast<std::size_t>(q)] = encode(cells);
  }
  // All outgoing cells have been copied by now. Dropping the old block before the exchange avoids
  // holding it together with the incoming columns.
  m.block = ColumnBlock(participants, 0);

  // What each rank sends here: kept cells of the new columns here whose old
  // column it held.
  std::vector<std::size_t> columnsFrom(static_cast<std::size_t>(ranks), 0);
  for (std::size_t j = newMine.first; j < newMine.first + newMine.count; ++j)
    if (source[j] != ColumnBlock::fresh) ++columnsFrom[static_cast<std::size_t>(column_owner(oldN, ranks, source[j]))];
  std::vector<std::size_t> limits(static_cast<std::size_t>(ranks));
  // The exact length expected from each rank, which may be 0. This rank's own columns are counted
  // too, although they stay in own and are not exchanged.
  for (std::size_t q = 0; q < limits.size(); ++q) limits[q] = columnsFrom[q] * kept * form_length<CurveBipoint>();
  const std::vector<Bytes> incoming = net.exchange(outgoing, limits, "re-sorted columns");
  outgoing.clear();
  std::vector<std::vector<CurveBipoint>> from(static_cast<std::size_t>(ranks));
  for (int q = 0; q < ranks; ++q) {
    const auto k = static_cast<std::size_t>(q);
    // Own columns were never encoded, so they are moved over without a check; the others must
    // decode to exactly the expected number of cells.
    from[k] = q == me ? std::move(own) : decode<CurveBipoint>(incoming[k], columnsFrom[k] * kept, q, "re-sorted columns");
  }

  ColumnBlock rebuilt(participants, newMine.count);
  std::vector<const CurveBipoint*> starts(newMine.count, nullptr);
  // For each sender, the position of its next unused column. Going through the new columns in
  // rising order matches the order of sending. A start depends on the columns before it, so this
  // runs serially, ahead of the parallel placement.
  std::vector<std::size_t> offsets(static_cast<std::size_t>(ranks), 0);
  for (std::size_t k = 0; k < newMine.count; ++k) {
    const std::size_t s = source[newMine.first + k];
    // A fresh column keeps its null start, since no rank sent cells for it.
    if (s == ColumnBlock::fresh) continue;
    const auto owner = static_cast<std::size_t>(column_owner(oldN, ranks, s));
    starts[k] = from[owner].data() + offsets[owner];
    offsets[owner] += kept;
  }
  // The starts point into from, which must therefore stay alive and unchanged until every column
  // is placed.
  kavori::parallel_for(newMine.count, [&](std::size_t k) { rebuilt.place_column(k, starts[k], source, *m.key, fill); });
  m.block = std::move(rebuilt);
}

void Engine::rerandomize(std::uint64_t id) {
  announce(Op::rerandomize, id);
  collective([&] { matrix(id).block.rerandomize(*matrix(id).key); });
}

void Engine::replace_rows(std::uint64_t id, const std::vector<std::size_t>& voters,
                          const std::vector<std::vector<CurveBipoint>>& rows) {
  const std::size_t n = participants(id);
  if (rows.size() != voters.size()) throw std::invalid_argument("replace_rows: one row per voter needed");
  for (std::size_t k = 0; k < voters.size(); ++k)
    if (voters[k] >= n || rows[k].size() != n)
      throw std::invalid_argument("replace_rows: no such voter, or a row of the wrong length");
  announce(Op::replace_rows, id, 0, voters.size());
  collective([&] { do_replace_rows(id, voters.size(), voters, rows); });
}

// Every rank gets the full list of voters, but only the cells of its own columns. A rank's piece
// holds count rows of its columns, row after row.
void Engine::do_replace_rows(std::uint64_t id, std::size_t count, const std::vector<std::size_t>& rootVoters,
                             const std::vector<std::vector<CurveBipoint>>& rows) {
  HeldBlock& m = matrix(id);
  const std::size_t n = m.block.rows();
  const bool root = net.rank() == 0;
  const auto voters = decode_words(
      net.broadcast(root ? encode_words(std::vector<std::uint64_t>(rootVoters.begin(), rootVoters.end())) : Bytes(), 0,
                    count * 8, "voters of vote rows"),
      count, 0, "voters of vote rows");
  // The voters index rows of the block below, so each is checked against this rank's own row
  // count.
  for (std::uint64_t voter : voters)
    if (voter >= n) end_run("rank 0 named voter " + std::to_string(voter) + " of " + std::to_string(n));
  // Every rank's piece: its columns of each row, row after row.
  std::vector<Bytes> pieces;
  if (root)
    for (int q = 0; q < net.size(); ++q) {
      const ColumnRange range = column_range(n, net.size(), q);
      std::vector<CurveBipoint> piece;
      piece.reserve(count * range.count);
      for (const auto& row : rows)
        piece.insert(piece.end(), row.begin() + static_cast<std::ptrdiff_t>(range.first),
                     row.begin() + static_cast<std::ptrdiff_t>(range.first + range.count));
      pieces.push_back(encode(piece));
    }
  // Equals this rank's count from column_range, because rebuild and set_cells size the blocks by
  // it; the pieces cut by rank 0 depend on that.
  const std::size_t mine = m.block.columns();
  const auto cells = decode<CurveBipoint>(net.scatter(pieces, 0, count * mine * form_length<CurveBipoint>(), "vote rows"),
                                          count * mine, 0, "vote rows");
  // Row k starts at k * mine: with 3 columns here, the third row begins at cell 6. Should a voter
  // be listed twice, the later row remains.
  for (std::size_t k = 0; k < count; ++k) m.block.set_row_piece(voters[k], cells.data() + k * mine);
}

std::vector<CurveBipoint> Engine::row(std::uint64_t id, std::size_t voter) {
  if (voter >= participants(id)) throw std::invalid_argument("row: no such voter");
  announce(Op::row, id, voter);
  return collective([&] { return do_row(id, voter); });
}

std::vector<CurveBipoint> Engine::do_row(std::uint64_t id, std::size_t voter) {
  HeldBlock& m = matrix(id);
  const std::size_t n = m.block.rows();
  if (voter >= n) end_run("rank 0 named voter " + std::to_string(voter) + " of " + std::to_string(n));
  // Rank 0 never has fewer columns than another rank, so its count plus one bounds the size of any
  // piece. gather_pieces then checks the exact length.
  return gather_pieces(
      net, m.block.row_piece(voter), [&](int q) { return column_range(n, net.size(), q).count; },
      (column_range(n, net.size(), 0).count + 1) * form_length<CurveBipoint>(), "pieces of a vote row");
}

std::vector<Transcript::Digest> Engine::tally_column_digests(std::uint64_t id) {
  announce(Op::tally_column_digests, id);
  return collective([&] { return do_tally_column_digests(id); });
}

std::vector<Transcript::Digest> Engine::do_tally_column_digests(std::uint64_t id) {
  HeldBlock& m = matrix(id);
  const std::size_t n = m.block.rows();
  const int me = net.rank();
  // The block numbers its columns from 0, so it is told where in the matrix they begin.
  std::vector<Transcript::Digest> mine = m.block.tally_column_digests(column_range(n, net.size(), me).first);
  const auto pieces = net.gather(me == 0 ? Bytes() : encode_digests(mine), 0,
                                 (column_range(n, net.size(), 0).count + 1) * Transcript::digest_size, "column digests");
  if (me != 0) return {};
  for (int q = 1; q < net.size(); ++q) {
    const auto part = decode_digests(pieces[static_cast<std::size_t>(q)], column_range(n, net.size(), q).count, q,
                                     "column digests");
    // Appended in rank order, so the digests end up in column order.
    mine.insert(mine.end(), part.begin(), part.end());
  }
  return mine;
}

std::vector<CurveBipoint> Engine::tally_fold(std::uint64_t id, const std::vector<ScalarModN>& weights) {
  if (weights.size() != participants(id)) throw std::invalid_argument("tally_fold: one weight per column needed");
  announce(Op::tally_fold, id);
  return collective([&] { return do_tally_fold(id, weights); });
}

std::vector<CurveBipoint> Engine::do_tally_fold(std::uint64_t id, const std::vector<ScalarModN>& rootWeights) {
  HeldBlock& m = matrix(id);
  const std::size_t n = m.block.rows();
  const int me = net.rank();
  const std::vector<ScalarModN> weights = broadcast_scalars(rootWeights, n, "the folding weights");
  const ColumnRange mineRange = column_range(n, net.size(), me);
  // There is one weight for each column of the whole matrix; this rank takes the part that belongs
  // to its own columns.
  std::vector<CurveBipoint> fold =
      m.block.tally_fold(std::span<const ScalarModN>(weights).subspan(mineRange.first, mineRange.count));
  const auto pieces = net.gather(me == 0 ? Bytes() : encode(fold), 0, n * form_length<CurveBipoint>(), "folds");
  if (me != 0) return {};
  // Each rank's fold covers all n rows for its columns only. The folds are therefore combined into
  // one of the same length, not joined end to end as pieces of a row are.
  for (int q = 1; q < net.size(); ++q)
    fold = tally_add_folds(fold, decode<CurveBipoint>(pieces[static_cast<std::size_t>(q)], n, q, "folds"));
  return fold;
}

// Gives every rank the scalars of rank 0. The others pass anything, usually an empty vector, and
// get the decoded ones. Rank 0 must pass exactly count scalars, or the other ranks end the run
// over the length.
std::vector<ScalarModN> Engine::broadcast_scalars(const std::vector<ScalarModN>& scalars, std::size_t count,
                                                  std::string_view what) {
  const bool root = net.rank() == 0;
  const Bytes form = net.broadcast(root ? encode_weights(scalars) : Bytes(), 0, count * ScalarModN::byte_size, what);
  return root ? scalars : decode_weights(form, count, 0, what);
}

// The weights of a half's folds: N for the rows, then N for the columns.
namespace {

// One vector needs only one broadcast. The receiver splits it by position, so the order here and
// the spans there have to agree.
std::vector<ScalarModN> joined(const std::vector<ScalarModN>& a, const std::vector<ScalarModN>& b) {
  std::vector<ScalarModN> all(a);
  all.insert(all.end(), b.begin(), b.end());
  return all;
}

void require_weights(std::size_t n, const std::vector<ScalarModN>& rows, const std::vector<ScalarModN>& columns) {
  if (rows.size() != n || columns.size() != n) throw std::invalid_argument("matrix folds take N weights of each kind");
}

}  // namespace

CurveBipoint Engine::matrix_fold(std::uint64_t id, const std::vector<ScalarModN>& rows,
                                 const std::vector<ScalarModN>& columns) {
  require_weights(participants(id), rows, columns);
  announce(Op::matrix_fold, id);
  return collective([&] { return do_matrix_fold(id, rows, columns); });
}

// The weights arrive as n for the rows followed by n for the columns. A rank uses all row weights
// but only the column weights of its own columns. With n = 4 on two ranks, rank 1 holds columns 2
// and 3, whose weights are at 6 and 7.
CurveBipoint Engine::do_matrix_fold(std::uint64_t id, const std::vector<ScalarModN>& rootRows,
                                    const std::vector<ScalarModN>& rootColumns) {
  HeldBlock& m = matrix(id);
  const std::size_t n = m.block.rows();
  const std::vector<ScalarModN> weights = broadcast_scalars(joined(rootRows, rootColumns), 2 * n, "the fold weights");
  const std::span<const ScalarModN> all(weights);
  const ColumnRange mine = column_range(n, net.size(), net.rank());
  const std::vector<CurveBipoint> folds = gather_pieces(
      net, std::vector<CurveBipoint>{m.block.matrix_fold(all.first(n), all.subspan(n + mine.first, mine.count))},
      [](int) { return 1; }, form_length<CurveBipoint>(), "matrix folds");
  // On the other ranks folds is empty, so they return the default value, which nobody uses.
  CurveBipoint sum;
  for (const CurveBipoint& f : folds) sum = sum + f;
  return sum;
}

void Engine::rerandomize(std::uint64_t id, const ScalarModN& seed) {
  announce(Op::rerandomize_seeded, id);
  collective([&] { do_rerandomize(id, seed); });
}

void Engine::do_rerandomize(std::uint64_t id, const ScalarModN& rootSeed) {
  HeldBlock& m = matrix(id);
  const ScalarModN seed = broadcast_scalars({rootSeed}, 1, "the cells' seed")[0];
  // The first column is passed for the same reason as in do_cell_randomness_fold: the seed is
  // combined with column numbers of the whole matrix. The two must number columns alike for the
  // fold to fit the cells.
  m.block.rerandomize(*m.key, seed, column_range(m.block.rows(), net.size(), net.rank()).first);
}

ScalarModN Engine::cell_randomness_fold(std::uint64_t id, const ScalarModN& seed, const std::vector<ScalarModN>& rows,
                                        const std::vector<ScalarModN>& columns) {
  require_weights(participants(id), rows, columns);
  announce(Op::cell_randomness_fold, id);
  return collective([&] { return do_cell_randomness_fold(id, seed, rows, columns); });
}

// Computes the fold from seed and weights; of the matrix itself only the size is used. Each rank
// handles its own columns, and rank 0 adds up the parts.
ScalarModN Engine::do_cell_randomness_fold(std::uint64_t id, const ScalarModN& rootSeed,
                                           const std::vector<ScalarModN>& rootRows,
                                           const std::vector<ScalarModN>& rootColumns) {
  const std::size_t n = matrix(id).block.rows();
  // The seed is at 0, the row weights at 1 to n and the column weights after them. With n = 4
  // there are nine scalars, and columns 2 and 3 have theirs at 7 and 8.
  const std::vector<ScalarModN> inputs =
      broadcast_scalars(joined({rootSeed}, joined(rootRows, rootColumns)), 2 * n + 1, "the seed and fold weights");
  const std::span<const ScalarModN> all(inputs);
  const ColumnRange mine = column_range(n, net.size(), net.rank());
  const ScalarModN part =
      kavori::cell_randomness_fold(all[0], mine.first, all.subspan(1, n), all.subspan(1 + n + mine.first, mine.count));
  // A rank without columns still sends its one scalar, since rank 0 decodes exactly one from each
  // of the others.
  const auto pieces = net.gather(net.rank() == 0 ? Bytes() : encode_weights({part}), 0, ScalarModN::byte_size,
                                 "re-randomiser folds");
  if (net.rank() != 0) return {};
  ScalarModN sum = part;
  for (int q = 1; q < net.size(); ++q)
    sum += decode_weights(pieces[static_cast<std::size_t>(q)], 1, q, "re-randomiser folds")[0];
  return sum;
}

// Returns one verdict per claim, in the order given. A claim with an unknown voter or a row of the
// wrong length is false without being sent, and so are all claims if the context is for another
// number of participants. This keeps such input from ending the run on the other ranks.
std::vector<bool> Engine::vote_rows_hold(std::uint64_t id, std::span<const VoteRowClaim> claims,
                                         const VoteRowContext& context) {
  const std::size_t n = participants(id);
  std::vector<VoteRowClaim> sent;
  // Where each sent claim stood in claims. If the second of three is left out, at holds 0 and 2,
  // and the second verdict received goes to holds[2].
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < claims.size(); ++i)
    if (claims[i].voter < n && claims[i].row.size() == n && context.participants == n) {
      sent.push_back(claims[i]);
      at.push_back(i);
    }
  std::vector<bool> holds(claims.size(), false);
  if (sent.empty()) return holds;
  announce(Op::vote_rows_hold, id, sent.size());
  const std::vector<bool> each = collective([&] { return do_vote_rows_hold(id, sent.size(), sent, context); });
  for (std::size_t k = 0; k < at.size(); ++k) holds[at[k]] = each[k];
  return holds;
}

// Rank 0 broadcasts the claims in full. Each rank then checks them for its own columns against the
// rows it stores, and rank 0 combines the verdicts. The sizes of all broadcasts but the proofs'
// follow from count and n, so the words with the proof lengths have to go ahead of the proofs.
std::vector<bool> Engine::do_vote_rows_hold(std::uint64_t id, std::size_t count,
                                            std::span<const VoteRowClaim> rootClaims,
                                            const VoteRowContext& rootContext) {
  HeldBlock& m = matrix(id);
  const std::size_t n = m.block.rows();
  const int me = net.rank();
  const bool root = me == 0;
  // The epoch, then every claim's voter, V and proof length; the order
  // digest; every claim's F and P; the rows; the proofs one after another.
  std::vector<std::uint64_t> words{rootContext.epoch};
  std::vector<Curvepoint> named;
  std::vector<CurveBipoint> sent;
  Bytes proofs;
  for (const VoteRowClaim& c : rootClaims) {
    words.insert(words.end(), {c.voter, c.voteValues, c.proof.size()});
    named.insert(named.end(), {c.freshGenerator, c.pseudonym});
    sent.insert(sent.end(), c.row.begin(), c.row.end());
    proofs += c.proof;
  }
  // The epoch is word 0; claim k has its voter at 1 + 3k, its V at 2 + 3k and its proof length at
  // 3 + 3k. For claim 1 these are words 4, 5 and 6.
  const std::size_t wordCount = 1 + 3 * count;
  const Bytes wordForm = net.broadcast(root ? encode_words(words) : Bytes(), 0, 8 * wordCount, "vote rows' context");
  if (!root) words = decode_words(wordForm, wordCount, 0, "vote rows' context");
  const Bytes orderForm = net.broadcast(root ? encode_digests({rootContext.order}) : Bytes(), 0,
                                        Transcript::digest_size, "vote rows' order");
  const Bytes namedForm = net.broadcast(root ? encode(named) : Bytes(), 0, 2 * count * form_length<Curvepoint>(),
                                        "vote rows' generators and pseudonyms");
  const Bytes rowForm = net.broadcast(root ? encode(sent) : Bytes(), 0, count * n * form_length<CurveBipoint>(),
                                      "vote rows");
  // Adds up the proof lengths for the limit of the next broadcast, and checks each voter before it
  // is used to pick a stored row.
  std::size_t proofBytes = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (words[1 + 3 * k] >= n) end_run("rank 0 named voter " + std::to_string(words[1 + 3 * k]) + " of " + std::to_string(n));
    proofBytes += words[3 + 3 * k];
  }
  proofs = net.broadcast(proofs, 0, proofBytes, "vote rows' proofs");
  // Rank 0 keeps the values it sent and does not decode them again.
  if (!root) {
    named = decode<Curvepoint>(namedForm, 2 * count, 0, "vote rows' generators and pseudonyms");
    sent = decode<CurveBipoint>(rowForm, count * n, 0, "vote rows");
  }
  const Transcript::Digest order =
      root ? rootContext.order : decode_digests(orderForm, 1, 0, "vote rows' order")[0];

  // This rank's part of every row: the cells of its columns, and on rank 0
  // the proof of the secret.
  const ColumnRange mine = column_range(n, net.size(), me);
  // Starts as true, so that a rank without columns does not decide anything. With two participants
  // on four ranks, ranks 2 and 3 skip the check and agree to every claim.
  std::vector<bool> holds(count, true);
  if (mine.count > 0 || root) {
    VoteRowBatchVerifier batch;
    std::string_view rest(proofs);
    for (std::size_t k = 0; k < count; ++k) {
      const std::vector<CurveBipoint> previous = m.block.row_piece(words[1 + 3 * k]);
      // The claimed row is passed whole, whereas previous has only this rank's columns; the last
      // argument of add says which columns those are.
      const std::span<const CurveBipoint> row = std::span<const CurveBipoint>(sent).subspan(k * n, n);
      batch.add({*m.key, words[2 + 3 * k], named[2 * k], named[2 * k + 1], row, previous},
                rest.substr(0, words[3 + 3 * k]), {words[0], n, order}, {mine.first, mine.count, n, root});
      // The proofs lie end to end, so cutting off this one brings the next to the front.
      rest.remove_prefix(words[3 + 3 * k]);
    }
    holds = batch.verify_each();
  }
  Bytes verdicts(count, '\0');
  for (std::size_t k = 0; k < count; ++k) verdicts[k] = holds[k] ? '\1' : '\0';
  const auto pieces = net.gather(root ? Bytes() : verdicts, 0, count, "vote rows' verdicts");
  // These are only this rank's own verdicts; the combined ones exist on rank 0.
  if (!root) return holds;
  for (int q = 1; q < net.size(); ++q) {
    // Raw bytes without a decoder, so the length and the two permitted values are checked here.
    const Bytes& v = pieces[static_cast<std::size_t>(q)];
    if (v.size() != count) end_run("rank " + std::to_string(q) + " sent no verdicts on the vote rows");
    for (std::size_t k = 0; k < count; ++k) {
      if (v[k] != '\0' && v[k] != '\1') end_run("rank " + std::to_string(q) + " sent a verdict that is none");
      // A claim holds only if every rank accepts its part; one refusal is enough to turn it down.
      holds[k] = holds[k] && v[k] == '\1';
    }
  }
  return holds;
}

std::vector<Quadripoint> Engine::column_sums(std::uint64_t id, const std::vector<TwistBipoint>& weights,
                                             PhaseObserver* progress) {
  if (weights.size() != participants(id)) throw std::invalid_argument("column_sums: one weight per voter needed");
  announce(Op::column_sums, id);
  return collective([&] { return do_column_sums(id, weights, progress); });
}

// Every rank gets all weights, one per voter, because its columns contain all rows. It sums its
// own columns, and rank 0 joins the sums in column order. progress is null on the other ranks.
std::vector<Quadripoint> Engine::do_column_sums(std::uint64_t id, const std::vector<TwistBipoint>& rootWeights,
                                                PhaseObserver* progress) {
  HeldBlock& m = matrix(id);
  const std::size_t n = m.block.rows();
  const int me = net.rank();
  const Bytes form = net.broadcast(me == 0 ? encode(rootWeights) : Bytes(), 0, n * form_length<TwistBipoint>(),
                                   "the tally weights");
  const std::vector<TwistBipoint> weights = me == 0 ? rootWeights : decode<TwistBipoint>(form, n, 0, "the tally weights");
  // Strikes after the weights have arrived and before the sums are sent, so the other ranks lose
  // this one in the middle of an operation. Unlike the other faults, it can also hit rank 0.
  if (me == fault.rank && fault.kind == Fault::Kind::kill) std::raise(SIGKILL);
  std::vector<Quadripoint> mine = m.block.column_sums(*m.key, weights, progress);
  // Rank 0 is left out because its sums are never sent as bytes, and an empty piece has no byte to
  // change.
  const bool faulty = me == fault.rank && me != 0 && !mine.empty();
  // The hook's faults change the bytes sent, so a faulty rank sends them
  // itself.
  if (faulty && fault.kind != Fault::Kind::kill) {
    Bytes form = encode(mine);
    // Flips one bit and keeps the length, so the piece passes rank 0's length check and is judged
    // by the check of its first entry.
    if (fault.kind == Fault::Kind::corrupt) form[0] ^= 1;
    // One byte short, which rank 0's length check reports.
    if (fault.kind == Fault::Kind::shorten) form.pop_back();
    // Takes the place of the gather inside gather_pieces. Every rank must take part in exactly
    // one, so this path returns right after it.
    net.gather(form, 0, (column_range(n, net.size(), 0).count + 1) * form_length<Quadripoint>(), "column sums");
    return {};
  }
  std::vector<Quadripoint> sums = gather_pieces(
      net, std::move(mine), [&](int q) { return column_range(n, net.size(), q).count; },
      (column_range(n, net.size(), 0).count + 1) * form_length<Quadripoint>(), "column sums");
  if (me != 0) return sums;
  // The block was given progress for rank 0's own columns; the other ranks' cells are added in one
  // step once their sums are here. With ten participants on four ranks, rank 0 has 3 columns and
  // 70 cells are added.
  if (progress) progress->tally_progress((n - m.block.columns()) * n);
  return sums;
}

Engine::Matrix Engine::cells(std::uint64_t id) {
  announce(Op::cells, id);
  return collective([&] { return do_cells(id); });
}

Engine::Matrix Engine::do_cells(std::uint64_t id) {
  HeldBlock& m = matrix(id);
  const std::size_t n = m.block.rows();
  std::vector<CurveBipoint> mine;
  // Nothing is rearranged, so each extracted column has all n cells in row order.
  const auto all = identity(n);
  for (std::size_t c = 0; c < m.block.columns(); ++c) {
    const auto column = m.block.extract(c, all);
    mine.insert(mine.end(), column.begin(), column.end());
  }
  // Every column in order, each with all its rows.
  const auto columns = gather_pieces(
      net, std::move(mine), [&](int q) { return column_range(n, net.size(), q).count * n; },
      (column_range(n, net.size(), 0).count + 1) * n * form_length<CurveBipoint>(), "vote matrix columns");
  Matrix matrix;
  if (net.rank() != 0) return matrix;
  matrix.assign(n, std::vector<CurveBipoint>(n));
  // The gathered cells run column by column, while the result is indexed by row first. With n = 4,
  // row 1 of column 2 comes from position 9.
  for (std::size_t c = 0; c < n; ++c)
    for (std::size_t r = 0; r < n; ++r) matrix[r][c] = columns[c * n + r];
  return matrix;
}

// The new matrix may differ in size from the one held; the size travels with the announcement. An
// empty matrix passes the check and leaves every rank without columns.
void Engine::set_cells(std::uint64_t id, const Matrix& cells) {
  for (const auto& row : cells)
    if (row.size() != cells.size()) throw std::invalid_argument("set_cells: the matrix is not square");
  announce(Op::set_cells, id, 0, cells.size());
  collective([&] { do_set_cells(id, cells.size(), cells); });
}

// Rank 0 cuts the matrix into whole columns and scatters them. Each rank builds a new block from
// its piece, and the old one is replaced only when the new one is complete.
void Engine::do_set_cells(std::uint64_t id, std::size_t participants, const Matrix& cells) {
  HeldBlock& m = matrix(id);
  std::vector<Bytes> pieces;
  if (net.rank() == 0)
    for (int q = 0; q < net.size(); ++q) {
      const ColumnRange range = column_range(participants, net.size(), q);
      std::vector<CurveBipoint> columns;
      for (std::size_t c = range.first; c < range.first + range.count; ++c)
        for (std::size_t r = 0; r < participants; ++r) columns.push_back(cells[r][c]);
      pieces.push_back(encode(columns));
    }
  const std::size_t mine = column_range(participants, net.size(), net.rank()).count;
  const auto columns = decode<CurveBipoint>(
      net.scatter(pieces, 0, mine * participants * form_length<CurveBipoint>(), "vote matrix columns"),
      mine * participants, 0, "vote matrix columns");
  ColumnBlock block(participants, mine);
  const auto all = identity(participants);
  // The row order has no fresh entry, so the fill passed here has no row to go to.
  for (std::size_t c = 0; c < mine; ++c) block.place_column(c, columns.data() + c * participants, all, *m.key, CurveBipoint());
  m.block = std::move(block);
}

kavori::OperationCounts Engine::operation_counts() {
  announce(Op::operation_counts, 0);
  return collective([&] { return do_operation_counts(); });
}

kavori::OperationCounts Engine::do_operation_counts() {
  const kavori::OperationCounts mine = kavori::operation_counts();
  const std::vector<std::uint64_t> words(mine.values.begin(), mine.values.end());
  const auto all = net.gather(encode_words(words), 0, words.size() * 8, "operation counts");
  kavori::OperationCounts sum;
  if (net.rank() != 0) return sum;
  // Starts at 0, unlike the loops that begin with rank 0's own values, because here rank 0 sends
  // its counts through the gather as well.
  for (int q = 0; q < net.size(); ++q) {
    const auto counts = decode_words(all[static_cast<std::size_t>(q)], words.size(), q, "operation counts");
    kavori::OperationCounts theirs;
    std::copy(counts.begin(), counts.end(), theirs.values.begin());
    sum += theirs;
  }
  return sum;
}

std::vector<ProcessMemory> Engine::memory() {
  announce(Op::memory, 0);
  return collective([&] { return do_memory(); });
}

std::vector<ProcessMemory> Engine::do_memory() {
  const ProcessMemory mine = process_memory();
  // Two words of 8 bytes each, hence the limit of 16. The order must match the one in which they
  // are read back below.
  const auto all = net.gather(encode_words({mine.peakCellBytes, mine.peakResidentBytes}), 0, 16, "memory figures");
  std::vector<ProcessMemory> figures;
  if (net.rank() != 0) return figures;
  for (int q = 0; q < net.size(); ++q) {
    const auto words = decode_words(all[static_cast<std::size_t>(q)], 2, q, "memory figures");
    // Added in rank order, so figures[q] belongs to rank q.
    figures.push_back({words[0], words[1]});
  }
  return figures;
}

std::uint64_t Engine::create_row(const BGNPublicKey& key) { return create(key, Op::create_row); }

void Engine::release_row(std::uint64_t row) {
  announce(Op::release_row, row);
  rows.erase(row);
}

void Engine::copy_row(std::uint64_t target, std::uint64_t source) {
  if (target == source) return;
  announce(Op::copy_row, target, source);
  collective([&] { held_row(target) = held_row(source); });
}

// The length of the whole row, not of rank 0's piece, and known here without a message. It is 0
// for a row that has never been filled.
std::size_t Engine::row_size(std::uint64_t row) const { return rows.at(row).length; }

std::vector<CurveBipoint> Engine::row_cells(std::uint64_t row) {
  announce(Op::row_cells, row);
  return collective([&] { return do_row_cells(row); });
}

// Piece sizes follow from the length held with the row, so it must be the same on every rank. For
// a row of length 0 all pieces are empty.
std::vector<CurveBipoint> Engine::do_row_cells(std::uint64_t row) {
  const HeldRow& r = held_row(row);
  const int ranks = net.size();
  return gather_pieces(
      net, r.piece, [&](int q) { return column_range(r.length, ranks, q).count; },
      column_range(r.length, ranks, 0).count * form_length<CurveBipoint>(), "pieces of a client's vote row");
}

void Engine::set_row_cells(std::uint64_t row, const std::vector<CurveBipoint>& cells) {
  announce(Op::set_row_cells, row, 0, cells.size());
  collective([&] { do_set_row_cells(row, cells.size(), cells); });
}

// The row takes on the new length whatever it had before. On ranks other than 0 cells is empty and
// is not touched.
void Engine::do_set_row_cells(std::uint64_t row, std::size_t length, const std::vector<CurveBipoint>& cells) {
  HeldRow& r = held_row(row);
  const int ranks = net.size();
  std::vector<Bytes> pieces;
  if (net.rank() == 0)
    for (int q = 0; q < ranks; ++q) {
      const ColumnRange range = column_range(length, ranks, q);
      pieces.push_back(encode(std::vector<CurveBipoint>(cells.begin() + static_cast<std::ptrdiff_t>(range.first),
                                                        cells.begin() + static_cast<std::ptrdiff_t>(range.first + range.count))));
    }
  const std::size_t mine = column_range(length, ranks, net.rank()).count;
  r.piece = decode<CurveBipoint>(net.scatter(pieces, 0, mine * form_length<CurveBipoint>(), "a client's vote row"), mine, 0,
                                 "a client's vote row");
  // Piece and length have to change together: the size of a piece is always worked out again from
  // the length.
  r.length = length;
}

// The stored row may be empty, meaning that there are no earlier cells, or must have one cell per
// vote. More replace flags than votes are allowed; the surplus is not read.
void Engine::make_row(std::uint64_t target, std::uint64_t stored, const std::vector<Scalar>& votes,
                      const std::vector<bool>& replace) {
  if (replace.size() < votes.size()) throw std::invalid_argument("make_row: fewer replace flags than votes");
  if (row_size(stored) != 0 && row_size(stored) != votes.size())
    throw std::invalid_argument("make_row: the stored row is neither empty nor as long as the votes");
  announce(Op::make_row, target, stored, votes.size());
  collective([&] { do_make_row(target, stored, votes.size(), votes, replace); });
}

void Engine::do_make_row(std::uint64_t target, std::uint64_t stored, std::size_t length,
                         const std::vector<Scalar>& votes, const std::vector<bool>& replace) {
  const int ranks = net.size();
  const std::size_t storedLength = held_row(stored).length;
  // Repeated on every rank against its own copy of the row. Equal lengths mean that the stored
  // piece covers the same columns as the votes received.
  if (storedLength != 0 && storedLength != length)
    end_run("rank 0 made a vote row of " + std::to_string(length) + " cells from one of " + std::to_string(storedLength));
  // Rank 0 draws every vote; each rank learns only those of its columns.
  std::vector<Bytes> pieces;
  if (net.rank() == 0)
    for (int q = 0; q < ranks; ++q) {
      const ColumnRange range = column_range(length, ranks, q);
      pieces.push_back(encode_votes(votes, replace, range.first, range.count));
    }
  const std::size_t mine = column_range(length, ranks, net.rank()).count;
  const PlainVotes plain =
      decode_votes(net.scatter(pieces, 0, mine * voteFormLength, "plain votes"), mine, 0, "plain votes");
  HeldRow& out = held_row(target);
  // Uses the key of the target row, not that of the stored one. The two rows must be encrypted
  // under the same key for their cells to fit together.
  out.piece = make_vote_cells(*out.key, held_row(stored).piece, plain.votes, plain.replace);
  out.length = length;
}

void Engine::take_row(std::uint64_t target, std::uint64_t id, std::size_t voter) {
  if (voter >= participants(id)) throw std::invalid_argument("take_row: no such voter");
  announce(Op::take_row, target, id, voter);
  collective([&] { do_take_row(target, id, voter); });
}

void Engine::do_take_row(std::uint64_t target, std::uint64_t id, std::size_t voter) {
  const HeldBlock& m = matrix(id);
  const std::size_t n = m.block.rows();
  if (voter >= n) end_run("rank 0 named voter " + std::to_string(voter) + " of " + std::to_string(n));
  HeldRow& out = held_row(target);
  // No cells are sent: a row of length n is divided like the columns of a matrix of n, so the
  // block's part of the row is exactly this rank's piece.
  out.piece = m.block.row_piece(voter);
  out.length = n;
}

void Engine::replace_row_from(std::uint64_t id, std::size_t voter, std::uint64_t source) {
  if (voter >= participants(id) || row_size(source) != participants(id))
    throw std::invalid_argument("replace_row_from: no such voter, or a row of the wrong length");
  announce(Op::replace_row_from, id, source, voter);
  collective([&] { do_replace_row_from(id, voter, source); });
}

// The reverse of do_take_row, and also without sending cells.
void Engine::do_replace_row_from(std::uint64_t id, std::size_t voter, std::uint64_t source) {
  HeldBlock& m = matrix(id);
  const HeldRow& r = held_row(source);
  const std::size_t n = m.block.rows();
  // The length test protects the copy below, which gets only a pointer: with r.length equal to n,
  // the piece has one cell for each column of the block.
  if (voter >= n || r.length != n)
    end_run("rank 0 put a vote row of " + std::to_string(r.length) + " cells into row " + std::to_string(voter) +
            " of a matrix of " + std::to_string(n));
  m.block.set_row_piece(voter, r.piece.data());
}

}  // namespace kavori
