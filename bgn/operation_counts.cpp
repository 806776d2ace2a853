/*
 * Adds up per-thread operation counters into process-wide totals. A thread's block joins a shared
 * registry on construction; its destructor folds the last values into the ended sums and leaves. A
 * total is those sums plus a read of each live block, under the same mutex, so no block is missed
 * or counted twice. The difference of two totals gives the counts between them.
 */
#include "kavori/bgn/operation_counts.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "detail/operation_counter.hpp"

namespace kavori {

namespace {

// The live threads' blocks and the sums of the ended ones. Never destroyed:
// threads may end after static destruction has begun.
struct Registry {
  std::mutex mutex;
  std::vector<const detail::ThreadOperationCounts*> live;
  OperationCounts ended;
};

Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

OperationCounts read(const detail::ThreadOperationCounts& block) {
  OperationCounts counts;
  // Relaxed loads are atomic per counter but order nothing between counters, so a total taken
  // while threads work may mix slightly different moments.
  for (std::size_t k = 0; k < operationKinds; ++k) counts.values[k] = block.values[k].load(std::memory_order_relaxed);
  return counts;
}

}  // namespace

namespace detail {

ThreadOperationCounts::ThreadOperationCounts() {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  r.live.push_back(this);
}

ThreadOperationCounts::~ThreadOperationCounts() {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  // Both steps stay under one lock: a total taken between them would count this thread twice.
  r.ended += read(*this);
  r.live.erase(std::find(r.live.begin(), r.live.end(), this));
}

}  // namespace detail

const char* operation_name(Operation operation) {
  // Indexed by enumerator value, so the order must follow Operation; too few names would leave
  // null pointers at the end.
  static constexpr const char* names[operationKinds] = {
      "miller_loops",        "final_exponentiations", "g1_multiplications", "g2_multiplications",
      "gt_exponentiations",  "g1_encryptions",        "g2_encryptions",     "g1_rerandomizations",
      "g2_rerandomizations", "gt_rerandomizations",   "g1_decryptions",     "g2_decryptions",
      "gt_decryptions",
  };
  return names[static_cast<std::size_t>(operation)];
}

OperationCounts& OperationCounts::operator+=(const OperationCounts& b) {
  for (std::size_t k = 0; k < operationKinds; ++k) values[k] += b.values[k];
  return *this;
}

OperationCounts OperationCounts::operator-(const OperationCounts& b) const {
  OperationCounts difference;
  for (std::size_t k = 0; k < operationKinds; ++k) difference.values[k] = values[k] - b.values[k];
  return difference;
}

OperationCounts operation_counts() {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  OperationCounts total = r.ended;
  for (const auto* block : r.live) total += read(*block);
  return total;
}

bool operation_counting() {
#ifdef KAVORI_COUNT_OPERATIONS
  return true;
#else
  return false;
#endif
}

}  // namespace kavori
