// The library's threads: one limit for the whole process on the worker
// threads that its parallel loops use, and the loop itself (oneTBB underneath).
//
// A loop body may run on any worker; bodies of different indices must not
// share mutable state. Results that a body writes to its own index's slot are
// therefore the same for every thread count.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <cstddef>
#include <functional>

namespace kavori {

// The largest thread limit: far beyond the cores of any machine, and small
// enough that a loop's arithmetic on it cannot overflow.
inline constexpr std::size_t largestThreadLimit = 4096;

// The CPUs this process may run on: the size of its affinity mask
// (sched_getaffinity), as taskset, cgroups or a launcher's binding set it;
// at least 1. The default thread limit, and what every program counts as
// "all" threads.
std::size_t available_cores();
// The machine's online hardware threads, whatever the mask; at least 1.
std::size_t machine_cores();

// Caps every later parallel loop at `threads` workers (the calling thread
// included). The default is available_cores(). Throws std::invalid_argument
// for 0 and for more than largestThreadLimit, and keeps the limit it had.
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
