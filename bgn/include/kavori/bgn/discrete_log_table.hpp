// DiscreteLogTable: the discrete logarithm m of a group element with respect
// to a fixed generator g, for small non-negative m, as BGN decryption and the
// client's score decryption need it.
//
// Two searches, one after the other:
// - a linear table, which holds exactly g*k -> k for k = 0 ... top and grows
//   on demand: a value not yet in it is looked for by walking upward from
//   top + 1, entering every multiple passed, but never past a window W
//   (multipliers 0 ... W; 2^16 by default), so that the table stays bounded;
// - beyond the window, baby-step giant-step (Shanks) over (top, L], L the
//   limit of the search: a baby-step table of the s = ceil(sqrt(L)) multiples
//   g*0 ... g*(s-1) and giant steps of -g*s from target - g*(top + 1). Values
//   found this way are not entered in the linear table.
// A value above L is not found (nullopt), after the walk up to min(W, L).
//
// The baby-step table stores, per entry, 32 bits of a hash of the canonical
// (affine, or fully reduced) element and the 32-bit index (8 bytes an entry,
// 512 KB for L = 2^32); a hit is checked in full by g*m == target. It is built
// on first use under a lock (hashed from the linear table when that holds the
// s multiples, computed otherwise), rebuilt when the limit grows past s^2,
// and shared read-only by every table of the same generator in the process
// (copies of a key, clients of one blinding generator).
//
// Threads: find, top and size may be called on one table from any number of
// threads at once (a shared lock for the lookups, an exclusive one while the
// linear table grows; the giant steps run unlocked on the immutable baby-step
// table). Copies are deep: a copy has its own linear table, taken under the
// source's lock, and shares only the baby-step table. Which values the linear
// table holds after a set of searches does not depend on their order: top is
// the largest value found up to the window (or min(W, L) after a failure).
//
// Instantiated for Curvepoint, CurveBipoint and TwistBipoint here, and for
// the private key's GT element in private_key.hpp.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

#include "kavori/bgn/bipoint.hpp"
#include "kavori/bgn/curvepoint.hpp"

namespace kavori {

namespace detail {
struct BabyStepTable;
}

template <class Element, class Hash>
class DiscreteLogTable {
 public:
  // The default window: multipliers 0 ... 2^16 walk linearly.
  static constexpr std::uint64_t default_window = 65536;
  // The largest limit a search takes.
  static constexpr std::uint64_t max_limit = std::uint64_t(1) << 32;

  // An empty placeholder: no entries, top 0; it finds nothing.
  DiscreteLogTable();
  // The table of generator: the entry generator*0 -> 0, top 0. A generator
  // that is the neutral element finds only 0.
  explicit DiscreteLogTable(const Element& generator);
  DiscreteLogTable(const DiscreteLogTable& b);
  DiscreteLogTable& operator=(const DiscreteLogTable& b);
  ~DiscreteLogTable();

  // The m in [0, limit] with generator*m == target, or nullopt. limit is
  // capped at max_limit.
  std::optional<std::uint64_t> find(const Element& target, std::uint64_t limit,
                                    std::uint64_t window = default_window);

  // The largest multiplier in the linear table, and its number of entries.
  std::uint64_t top() const;
  std::size_t size() const;

 private:
  struct BabySteps;

  // The giant steps over [start, limit] on baby steps of at least
  // ceil(sqrt(limit)) entries.
  std::optional<std::uint64_t> giant_steps(const Element& target, std::uint64_t start, std::uint64_t limit,
                                           const detail::BabyStepTable& steps) const;

  mutable std::shared_mutex mutex;
  Element generator;
  std::unordered_map<Element, std::uint64_t, Hash> table;
  std::uint64_t largest = 0;
  // generator * largest, canonical.
  Element top_multiple;
  // The component of the elements the giant steps work in (one whose
  // generator component is not neutral), and the shared baby steps; no
  // baby steps for a placeholder or a neutral generator.
  std::size_t component = 0;
  std::shared_ptr<BabySteps> baby_steps;
};

extern template class DiscreteLogTable<Curvepoint, CurvepointHash>;
extern template class DiscreteLogTable<CurveBipoint, CurveBipointHash>;
extern template class DiscreteLogTable<TwistBipoint, TwistBipointHash>;

}  // namespace kavori
