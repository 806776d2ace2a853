// The library's threads: one limit for the whole process on the worker
// threads that its parallel loops use, and the loop itself (oneTBB underneath).
//
// A loop body may run on any worker; bodies of different indices must not
// share mutable state. Results that a body writes to its own index's slot are
// therefore the same for every thread count.
#pragma once

#include <cstddef>
#include <functional>

namespace kavori {

// Caps every later parallel loop at `threads` workers (the calling thread
// included). The default is every hardware thread. Throws
// std::invalid_argument for 0.
void set_thread_limit(std::size_t threads);
// The current cap.
std::size_t thread_limit();

// Calls body(i) for every i in [0, count), on at most thread_limit()
// threads, in ranges of about `grain` indices (0: a few ranges per thread);
// returns when all have run. If bodies throw, the exception of the lowest
// index that threw is rethrown once every range has finished (a range stops
// at its first failure), so which error surfaces does not depend on the
// thread count.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t grain = 0);

}  // namespace kavori
