/*
 * Moves byte strings between ranks with nonblocking MPI calls and bounded waits. The four public
 * operations differ in which ranks send and receive: each fills a send pointer and a receive limit
 * per rank and hands both to transfer, while a rank's own entry is copied locally. transfer posts
 * the sends, waits for the incoming lengths, checks them, then receives the pieces; Requests holds
 * a step's handles and does the polling. Messages carry no operation number, so ranks stay matched
 * only by calling the same operations in the same order.
 */
#include "kavori/mpi/transport.hpp"

#include <mpi.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <thread>

#include "kavori/mpi/fault.hpp"

namespace kavori {

namespace {

constexpr int lengthTag = 1;
constexpr int pieceTag = 2;
// 2^30 = 1073741824 fits an int count, whose usual maximum is 2147483647. Sender and receiver both
// cut by this value, so 2.5 GiB goes as pieces of 1, 1 and 0.5 GiB on each side.
constexpr std::size_t pieceBytes = std::size_t{1} << 30;

std::string describe(std::string_view what, int peer) {
  return std::string(what) + " (rank " + std::to_string(peer) + ")";
}

// The requests of one step with the rank at the other end of each.
class Requests {
 public:
  void add(MPI_Request request, int peer) {
    requests.push_back(request);
    peers.push_back(peer);
  }

  // Polls until every request has completed: first yielding the core
  // between polls, so that a reply that comes soon is seen at once, then,
  // once nothing has moved for a while, sleeping up to a millisecond
  // between polls, so that a waiting rank leaves the cores to ranks that
  // compute. Ends the run when nothing has completed for `timeout`, or for
  // twice that when this rank (not rank 0) waits on rank 0 alone: rank 0
  // hears from every rank, so when a rank stops, rank 0 or a rank that
  // waited on the stopped one directly ends the run first and names it,
  // never a rank that waits on rank 0, which is itself only waiting.
  void wait(std::chrono::milliseconds timeout, std::string_view what, int self) {
    using Clock = std::chrono::steady_clock;
    constexpr auto eager = std::chrono::milliseconds(2);
    constexpr auto longestPause = std::chrono::microseconds(1000);
    std::vector<int> done(requests.size());
    std::size_t open = requests.size();
    auto lastProgress = Clock::now();
    std::chrono::microseconds pause(0);
    while (open > 0) {
      int count = 0;
      check(MPI_Testsome(static_cast<int>(requests.size()), requests.data(), &count, done.data(),
                         MPI_STATUSES_IGNORE),
            "MPI_Testsome");
      const auto now = Clock::now();
      if (count > 0 && count != MPI_UNDEFINED) {
        open -= static_cast<std::size_t>(count);
        lastProgress = now;
        pause = std::chrono::microseconds(0);
        continue;
      }
      // MPI_Testsome sets completed handles to MPI_REQUEST_NULL but leaves their slots, so indices
      // into requests and peers still agree. While open is above zero a live handle exists, and
      // the first supplies the rank to name.
      const auto pending =
          std::find_if(requests.begin(), requests.end(), [](MPI_Request r) { return r != MPI_REQUEST_NULL; });
      const int peer = peers[static_cast<std::size_t>(pending - requests.begin())];
      // r has to be a reference into the vector, since its address minus data() gives the index
      // into peers; a copy would yield a meaningless offset.
      const bool onRootAlone = self != 0 && std::all_of(requests.begin(), requests.end(), [&](const MPI_Request& r) {
        return r == MPI_REQUEST_NULL || peers[static_cast<std::size_t>(&r - requests.data())] == 0;
      });
      // With a timeout of 600 s, a rank waiting only on rank 0 gives up after 1200 s, while rank 0
      // itself, or a rank also waiting on rank 3, gives up after 600 s.
      const std::chrono::milliseconds limit = onRootAlone ? 2 * timeout : timeout;
      if (now - lastProgress > limit) {
        std::ostringstream cause;
        cause << "nothing from or to rank " << peer << " for " << limit.count() / 1000.0 << " s while passing "
              << what << "; that rank has stopped or hangs";
        end_run(cause.str());
      }
      if (now - lastProgress < eager) {
        std::this_thread::yield();
        continue;
      }
      // Pauses grow 20, 60, 140, 300, 620 and then 1000 microseconds; progress sets them back to
      // zero.
      pause = std::min(longestPause, pause * 2 + std::chrono::microseconds(20));
      std::this_thread::sleep_for(pause);
    }
    // Every handle is null by now; emptying both lists lets the same object carry the next step,
    // as transfer does with its receives.
    requests.clear();
    peers.clear();
  }

 private:
  std::vector<MPI_Request> requests;
  std::vector<int> peers;
};

// Starts sending bytes (length word, then pieces) to peer; both must stay
// alive until the requests complete.
void start_send(Requests& requests, const Bytes& bytes, const std::uint64_t& length, int peer) {
  MPI_Request request;
  check(MPI_Isend(&length, 1, MPI_UINT64_T, peer, lengthTag, MPI_COMM_WORLD, &request), "MPI_Isend");
  requests.add(request, peer);
  // An empty message posts no piece, so its length word of 0 is the whole message.
  for (std::size_t at = 0; at < bytes.size(); at += pieceBytes) {
    const int count = static_cast<int>(std::min(pieceBytes, bytes.size() - at));
    check(MPI_Isend(bytes.data() + at, count, MPI_BYTE, peer, pieceTag, MPI_COMM_WORLD, &request), "MPI_Isend");
    requests.add(request, peer);
  }
}

void start_receive_length(Requests& requests, std::uint64_t& length, int peer) {
  MPI_Request request;
  check(MPI_Irecv(&length, 1, MPI_UINT64_T, peer, lengthTag, MPI_COMM_WORLD, &request), "MPI_Irecv");
  requests.add(request, peer);
}

// Checks the announced length against the limit and starts receiving the
// pieces into bytes.
void start_receive_pieces(Requests& requests, Bytes& bytes, std::uint64_t length, std::size_t limit, int peer,
                          std::string_view what) {
  if (length > limit)
    end_run("rank " + std::to_string(peer) + " announced " + std::to_string(length) + " bytes of " +
            std::string(what) + ", more than the " + std::to_string(limit) + " expected");
  bytes.resize(length);
  // Pieces share one tag and MPI keeps messages between two ranks in order, so the first receive
  // posted takes the first piece sent. The buffer must not be resized again until the wait ends.
  for (std::size_t at = 0; at < bytes.size(); at += pieceBytes) {
    const int count = static_cast<int>(std::min(pieceBytes, bytes.size() - at));
    MPI_Request request;
    check(MPI_Irecv(bytes.data() + at, count, MPI_BYTE, peer, pieceTag, MPI_COMM_WORLD, &request), "MPI_Irecv");
    requests.add(request, peer);
  }
}

}  // namespace

Transport::Transport(std::chrono::milliseconds timeout) : timeout(timeout) {
  check(MPI_Comm_rank(MPI_COMM_WORLD, &rankNumber), "MPI_Comm_rank");
  check(MPI_Comm_size(MPI_COMM_WORLD, &rankCount), "MPI_Comm_size");
}

std::vector<Bytes> Transport::transfer(const std::vector<const Bytes*>& outgoing,
                                       const std::vector<std::optional<std::size_t>>& limits,
                                       std::string_view what) const {
  const auto ranks = static_cast<std::size_t>(rankCount);
  std::vector<Bytes> incoming(ranks);
  // Sized once up front, because MPI holds the addresses of these elements while requests are open
  // and growing would move them.
  std::vector<std::uint64_t> sentLengths(ranks), lengths(ranks);
  Requests sends, receives;
  for (std::size_t q = 0; q < ranks; ++q) {
    if (outgoing[q] != nullptr) {
      sentLengths[q] = outgoing[q]->size();
      start_send(sends, *outgoing[q], sentLengths[q], static_cast<int>(q));
    }
    if (limits[q]) start_receive_length(receives, lengths[q], static_cast<int>(q));
  }
  // Buffers can be sized only once the lengths are here. Sends stay open meanwhile: a large one
  // may complete only after its receiver has posted the piece receives, so ranks waiting on their
  // sends first could block each other.
  receives.wait(timeout, what, rankNumber);
  for (std::size_t q = 0; q < ranks; ++q)
    if (limits[q])
      start_receive_pieces(receives, incoming[q], lengths[q], *limits[q], static_cast<int>(q),
                           describe(what, static_cast<int>(q)));
  receives.wait(timeout, what, rankNumber);
  // Returning earlier would destroy sentLengths, and let the caller release its bytes, while MPI
  // may still read them.
  sends.wait(timeout, what, rankNumber);
  return incoming;
}

std::vector<Bytes> Transport::exchange(const std::vector<Bytes>& outgoing, const std::vector<std::size_t>& limits,
                                       std::string_view what) const {
  const auto ranks = static_cast<std::size_t>(rankCount);
  const auto me = static_cast<std::size_t>(rankNumber);
  if (outgoing.size() != ranks || limits.size() != ranks)
    end_run("exchange of " + std::string(what) + ": one entry per rank needed");
  // A null pointer means nothing to send and an empty optional nothing to receive, so this rank's
  // own entry stays out of MPI and limits[me] is not consulted.
  std::vector<const Bytes*> sends(ranks, nullptr);
  std::vector<std::optional<std::size_t>> receives(ranks);
  for (std::size_t q = 0; q < ranks; ++q)
    if (q != me) {
      sends[q] = &outgoing[q];
      receives[q] = limits[q];
    }
  std::vector<Bytes> incoming = transfer(sends, receives, what);
  incoming[me] = outgoing[me];
  return incoming;
}

Bytes Transport::broadcast(const Bytes& bytes, int root, std::size_t limit, std::string_view what) const {
  const auto ranks = static_cast<std::size_t>(rankCount);
  const auto r = static_cast<std::size_t>(root);
  std::vector<const Bytes*> sends(ranks, nullptr);
  std::vector<std::optional<std::size_t>> receives(ranks);
  if (rankNumber == root) {
    for (std::size_t q = 0; q < ranks; ++q)
      if (q != r) sends[q] = &bytes;
    transfer(sends, receives, what);
    return bytes;
  }
  receives[r] = limit;
  return std::move(transfer(sends, receives, what)[r]);
}

std::vector<Bytes> Transport::gather(const Bytes& bytes, int root, std::size_t limit, std::string_view what) const {
  const auto ranks = static_cast<std::size_t>(rankCount);
  const auto r = static_cast<std::size_t>(root);
  std::vector<const Bytes*> sends(ranks, nullptr);
  std::vector<std::optional<std::size_t>> receives(ranks);
  if (rankNumber != root) {
    sends[r] = &bytes;
    transfer(sends, receives, what);
    // Still one entry per rank, each an empty string, rather than an empty vector.
    return std::vector<Bytes>(ranks);
  }
  for (std::size_t q = 0; q < ranks; ++q)
    if (q != r) receives[q] = limit;
  std::vector<Bytes> incoming = transfer(sends, receives, what);
  incoming[r] = bytes;
  return incoming;
}

Bytes Transport::scatter(const std::vector<Bytes>& pieces, int root, std::size_t limit, std::string_view what) const {
  const auto ranks = static_cast<std::size_t>(rankCount);
  const auto r = static_cast<std::size_t>(root);
  std::vector<const Bytes*> sends(ranks, nullptr);
  std::vector<std::optional<std::size_t>> receives(ranks);
  if (rankNumber == root) {
    // Only the root's pieces are checked, as the other ranks may pass a vector of any size.
    if (pieces.size() != ranks) end_run("scatter of " + std::string(what) + ": one piece per rank needed");
    for (std::size_t q = 0; q < ranks; ++q)
      if (q != r) sends[q] = &pieces[q];
    transfer(sends, receives, what);
    return pieces[r];
  }
  receives[r] = limit;
  return std::move(transfer(sends, receives, what)[r]);
}

}  // namespace kavori
