// Transport: the byte messages that the ranks of a run exchange, over MPI's
// world communicator. Every operation is collective in the SPMD sense: all
// ranks call the same operations in the same order. Messages of any length
// travel as a length word and pieces of at most 1 GiB (MPI counts are int).
//
// Nothing waits forever: every wait polls its requests and ends the run
// (fault.hpp) when another rank has sent nothing for `timeout`, naming that
// rank and the message. A receiver states how many bytes it accepts; a
// longer message ends the run before anything is allocated for it.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavori {

using Bytes = std::string;

class Transport {
 public:
  explicit Transport(std::chrono::milliseconds timeout);

  int rank() const { return rankNumber; }
  int size() const { return rankCount; }

  // The root's bytes, on every rank (other ranks' arguments are ignored).
  Bytes broadcast(const Bytes& bytes, int root, std::size_t limit, std::string_view what) const;
  // Every rank's bytes at the root, indexed by rank; empty on other ranks.
  std::vector<Bytes> gather(const Bytes& bytes, int root, std::size_t limit, std::string_view what) const;
  // At every rank q, the root's pieces[q] (other ranks' arguments are ignored).
  Bytes scatter(const std::vector<Bytes>& pieces, int root, std::size_t limit, std::string_view what) const;
  // outgoing[q] goes to rank q; the result's entry q came from rank q.
  // limits[q] bounds what rank q may send here.
  std::vector<Bytes> exchange(const std::vector<Bytes>& outgoing, const std::vector<std::size_t>& limits,
                              std::string_view what) const;

 private:
  // Sends *outgoing[q] to every rank q that has one and receives from every
  // rank q with a limit; entry q of the result came from rank q.
  std::vector<Bytes> transfer(const std::vector<const Bytes*>& outgoing,
                              const std::vector<std::optional<std::size_t>>& limits, std::string_view what) const;

  int rankNumber = 0;
  int rankCount = 1;
  std::chrono::milliseconds timeout;
};

}  // namespace kavori
