#include "kavori/mpi/transport.hpp"

#include <mpi.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <thread>

#include "kavori/mpi/fault.hpp"

namespace kavori::mpi {

namespace {

constexpr int lengthTag = 1;
constexpr int pieceTag = 2;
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

  // Polls until every request has completed, sleeping a little longer each
  // time nothing moved, so that a waiting rank leaves the cores to ranks
  // that compute. Ends the run when nothing has completed for `timeout`.
  void wait(std::chrono::milliseconds timeout, std::string_view what) {
    using Clock = std::chrono::steady_clock;
    std::vector<int> done(requests.size());
    std::size_t open = requests.size();
    auto lastProgress = Clock::now();
    std::chrono::microseconds pause(0);
    while (open > 0) {
      int count = 0;
      check(MPI_Testsome(static_cast<int>(requests.size()), requests.data(), &count, done.data(),
                         MPI_STATUSES_IGNORE),
            "MPI_Testsome");
      if (count > 0 && count != MPI_UNDEFINED) {
        open -= static_cast<std::size_t>(count);
        lastProgress = Clock::now();
        pause = std::chrono::microseconds(0);
        continue;
      }
      if (Clock::now() - lastProgress > timeout) {
        const auto pending = std::find_if(requests.begin(), requests.end(),
                                          [](MPI_Request r) { return r != MPI_REQUEST_NULL; });
        const int peer = peers[static_cast<std::size_t>(pending - requests.begin())];
        std::ostringstream cause;
        cause << "nothing from or to rank " << peer << " for " << timeout.count() / 1000.0 << " s while passing "
              << what << "; that rank has stopped or hangs";
        end_run(cause.str());
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(std::chrono::microseconds(5000), pause * 2 + std::chrono::microseconds(20));
    }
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

std::vector<Bytes> Transport::exchange(const std::vector<Bytes>& outgoing, const std::vector<std::size_t>& limits,
                                       std::string_view what) const {
  const auto ranks = static_cast<std::size_t>(rankCount);
  if (outgoing.size() != ranks || limits.size() != ranks) end_run("exchange of " + std::string(what) + ": one entry per rank needed");
  std::vector<Bytes> incoming(ranks);
  std::vector<std::uint64_t> sentLengths(ranks), lengths(ranks);
  Requests sends, receives;
  for (int q = 0; q < rankCount; ++q) {
    const auto k = static_cast<std::size_t>(q);
    if (q == rankNumber) {
      if (outgoing[k].size() > limits[k]) end_run("this rank's own " + std::string(what) + " is too long");
      incoming[k] = outgoing[k];
      continue;
    }
    sentLengths[k] = outgoing[k].size();
    start_send(sends, outgoing[k], sentLengths[k], q);
    start_receive_length(receives, lengths[k], q);
  }
  receives.wait(timeout, what);
  for (int q = 0; q < rankCount; ++q) {
    const auto k = static_cast<std::size_t>(q);
    if (q != rankNumber) start_receive_pieces(receives, incoming[k], lengths[k], limits[k], q, describe(what, q));
  }
  receives.wait(timeout, what);
  sends.wait(timeout, what);
  return incoming;
}

Bytes Transport::broadcast(const Bytes& bytes, int root, std::size_t limit, std::string_view what) const {
  std::vector<Bytes> outgoing(static_cast<std::size_t>(rankCount));
  std::vector<std::size_t> limits(static_cast<std::size_t>(rankCount), 0);
  if (rankNumber == root)
    std::fill(outgoing.begin(), outgoing.end(), bytes);
  limits[static_cast<std::size_t>(root)] = limit;
  return std::move(exchange(outgoing, limits, what)[static_cast<std::size_t>(root)]);
}

std::vector<Bytes> Transport::gather(const Bytes& bytes, int root, std::size_t limit, std::string_view what) const {
  std::vector<Bytes> outgoing(static_cast<std::size_t>(rankCount));
  outgoing[static_cast<std::size_t>(root)] = bytes;
  std::vector<std::size_t> limits(static_cast<std::size_t>(rankCount), rankNumber == root ? limit : 0);
  auto incoming = exchange(outgoing, limits, what);
  if (rankNumber != root) incoming.assign(incoming.size(), Bytes());
  return incoming;
}

Bytes Transport::scatter(const std::vector<Bytes>& pieces, int root, std::size_t limit, std::string_view what) const {
  std::vector<Bytes> outgoing(static_cast<std::size_t>(rankCount));
  if (rankNumber == root) outgoing = pieces;
  std::vector<std::size_t> limits(static_cast<std::size_t>(rankCount), 0);
  limits[static_cast<std::size_t>(root)] = limit;
  return std::move(exchange(outgoing, limits, what)[static_cast<std::size_t>(root)]);
}

}  // namespace kavori::mpi
