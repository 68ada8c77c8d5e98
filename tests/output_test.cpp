// Standard output's stream buffer keeps the reason of a failed write without allocating: where
// the failure is a want of memory, or memory runs out just after it, the reason must still be
// told. Its own program, since it counts every allocation the program makes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "output.h"

namespace {
bool counting = false;
int allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (counting) {
    ++allocations;
  }
  if (void* p = std::malloc(size != 0 ? size : 1)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

TEST(DescriptorBuffer, KeepsTheReasonOfAFailedWriteWithoutAllocating) {
  // Every write fails with ENOSPC, whose message is longer than a string holds in place.
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) {
    GTEST_SKIP() << "no /dev/full";
  }
  {
    console::descriptor_buffer buffer(full);
    std::ostream out(&buffer);
    out << "408";
    counting = true;
    out.flush();
    counting = false;
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(buffer.failure(), std::strerror(ENOSPC));
  }
  close(full);
}

}  // namespace
