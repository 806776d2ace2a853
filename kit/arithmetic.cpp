#include "kavori/kit/arithmetic.hpp"

#include <atomic>

#include "kavori/kit/fp.hpp"
#include "detail/ifma.hpp"
#if defined(KAVORI_KIT_IFMA)
#include "detail/cpu.hpp"
#endif

namespace kavori {

namespace {

#if defined(KAVORI_KIT_IFMA)
bool cpu_runs_ifma() {
  static const bool runs = detail::runs_ifma();
  return runs;
}

#if defined(KAVORI_KIT_FORCE_PORTABLE)
constexpr bool on_by_default = false;
#else
constexpr bool on_by_default = true;
#endif

// 1 on, 0 off, -1 not yet chosen (the default is taken on first use, so that
// calls from static initialisers see it too). Relaxed: the flag orders
// nothing else.
std::atomic<int> vector_state{-1};
#endif

}  // namespace

namespace detail {

bool ifma_runs() {
#if defined(KAVORI_KIT_IFMA)
  int state = vector_state.load(std::memory_order_relaxed);
  if (state < 0) {
    int fresh = on_by_default && cpu_runs_ifma();
    // A concurrent set_gt_vector wins over the default.
    vector_state.compare_exchange_strong(state, fresh, std::memory_order_relaxed);
    state = vector_state.load(std::memory_order_relaxed);
  }
  return state > 0;
#else
  return false;
#endif
}

}  // namespace detail

bool set_gt_vector(bool on) {
#if defined(KAVORI_KIT_IFMA)
  vector_state.store(on && cpu_runs_ifma(), std::memory_order_relaxed);
#else
  (void)on;
#endif
  return detail::ifma_runs();
}

const char* gt_arithmetic() { return detail::ifma_runs() ? "avx512-ifma" : fpe_arithmetic(); }

}  // namespace kavori
