#include "kavori/bgn/threads.hpp"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KAVORI_TSAN_ANNOTATIONS 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KAVORI_TSAN_ANNOTATIONS 1
#endif
#ifdef KAVORI_TSAN_ANNOTATIONS
#include <sanitizer/tsan_interface.h>
#endif

namespace kavori {
namespace {

// oneTBB hands ranges to its workers and joins them inside libtbb, which
// ThreadSanitizer does not see. Under ThreadSanitizer the loop tells it
// about these two edges itself: the caller's work before the loop happens
// before every range, and every range before the caller's work after it.
#ifdef KAVORI_TSAN_ANNOTATIONS
void happens_before(void* token) { __tsan_release(token); }
void happens_after(void* token) { __tsan_acquire(token); }
#else
void happens_before(void*) {}
void happens_after(void*) {}
#endif

struct Limit {
  std::mutex mutex;
  std::unique_ptr<tbb::global_control> control;
  std::size_t threads = available_cores();
};

Limit& limit() {
  static Limit instance;
  return instance;
}

}  // namespace

std::size_t available_cores() {
  // A mask sized for every CPU the kernel may number, not glibc's fixed
  // 1,024 bits.
  const std::size_t cpus = std::max<std::size_t>(machine_cores(), CPU_SETSIZE);
  cpu_set_t* mask = CPU_ALLOC(cpus);
  if (mask == nullptr) return machine_cores();
  const std::size_t size = CPU_ALLOC_SIZE(cpus);
  CPU_ZERO_S(size, mask);
  const int counted = sched_getaffinity(0, size, mask) == 0 ? CPU_COUNT_S(size, mask) : 0;
  CPU_FREE(mask);
  return counted > 0 ? static_cast<std::size_t>(counted) : machine_cores();
}

std::size_t machine_cores() { return std::max<std::size_t>(1, std::thread::hardware_concurrency()); }

void set_thread_limit(std::size_t threads) {
  if (threads == 0 || threads > largestThreadLimit)
    throw std::invalid_argument("thread limit must be from 1 to " + std::to_string(largestThreadLimit) + ", not " +
                                std::to_string(threads));
  Limit& l = limit();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.control.reset();
  l.control = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, threads);
  l.threads = threads;
}

std::size_t thread_limit() {
  Limit& l = limit();
  std::lock_guard<std::mutex> lock(l.mutex);
  return l.threads;
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t grain) {
  if (count == 0) return;
  std::size_t threads = thread_limit();
  if (threads == 1 || count == 1) {
    // In order, so the first failure is the lowest.
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  // A few ranges per thread; threads <= largestThreadLimit keeps the
  // product far from overflowing.
  if (grain == 0) grain = std::max<std::size_t>(1, count / (std::min(threads, count) * 4));
  std::mutex failureMutex;
  std::size_t failedAt = count;
  std::exception_ptr failure;
  char forked, joined;
  happens_before(&forked);
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, count, grain),
      [&](const tbb::blocked_range<std::size_t>& range) {
        happens_after(&forked);
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
          try {
            body(i);
          } catch (...) {
            std::lock_guard<std::mutex> lock(failureMutex);
            if (i < failedAt) {
              failedAt = i;
              failure = std::current_exception();
            }
            break;
          }
        }
        happens_before(&joined);
      },
      tbb::simple_partitioner());
  happens_after(&joined);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace kavori
