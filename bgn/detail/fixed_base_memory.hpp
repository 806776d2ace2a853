// Storage of the fixed-base tables. Lookups land at random over megabytes of
// entries, so with ordinary 4 KB pages nearly every one also misses the TLB
// (about a tenth of the time of a GT re-randomisation). The storage is
// therefore aligned to 2 MB and its whole 2 MB pages are offered to the
// kernel as transparent huge pages (Linux madvise); the tail below 2 MB stays
// in ordinary pages, so no memory is added. The advice may be ignored, which
// changes only the speed.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace kavori {

template <class T>
struct HugePageAllocator {
  using value_type = T;
  static constexpr std::size_t huge_page = std::size_t{1} << 21;

  HugePageAllocator() = default;
  template <class U>
  explicit HugePageAllocator(const HugePageAllocator<U>&) {}

  T* allocate(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    void* memory = nullptr;
    if (posix_memalign(&memory, huge_page, bytes) != 0) throw std::bad_alloc();
    if (bytes >= huge_page) madvise(memory, bytes / huge_page * huge_page, MADV_HUGEPAGE);
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t) { std::free(memory); }

  template <class U>
  bool operator==(const HugePageAllocator<U>&) const {
    return true;
  }
};

}  // namespace kavori
