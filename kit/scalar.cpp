#include "kavori/kit/scalar.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>

namespace kavori {

namespace {

[[noreturn]] void fail(const char* message) {
  std::fputs(message, stderr);
  std::exit(1);
}

// The random device, opened on first use and kept open for the process.
int device() {
  static const int fd = [] {
    const int opened = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (opened < 0) fail("Could not open device file /dev/urandom");
    return opened;
  }();
  return fd;
}

// a < b as four-word integers.
bool less(const scalar_t a, const scalar_t b) {
  for (int i = 3; i >= 0; --i)
    if (a[i] != b[i]) return a[i] < b[i];
  return false;
}

}  // namespace

// Candidates are cut to the bit length of bound - 1 before the comparison, so
// each is accepted with probability above 1/2 whatever the size of bound;
// masking keeps them uniform, so the accepted value is uniform below bound.
void scalar_setrandom(scalar_t rop, const scalar_t bound) {
  scalar_t top;
  uint64_t borrow = 1;
  for (int i = 0; i < 4; ++i) {
    top[i] = bound[i] - borrow;
    borrow = borrow && bound[i] == 0;
  }
  scalar_t mask;
  bool below_top = false;
  for (int i = 3; i >= 0; --i) {
    mask[i] = below_top ? ~0ULL : top[i] == 0 ? 0 : ~0ULL >> std::countl_zero(top[i]);
    below_top = below_top || top[i] != 0;
  }
  do {
    unsigned char bytes[32];
    if (read(device(), bytes, sizeof bytes) != (ssize_t)sizeof bytes) fail("Short read from device file /dev/urandom");
    for (int i = 0; i < 4; ++i) {
      uint64_t word = 0;
      for (int j = 7; j >= 0; --j) word = word << 8 | bytes[8 * i + j];
      rop[i] = word & mask[i];
    }
  } while (!less(rop, bound));
}

}  // namespace kavori
