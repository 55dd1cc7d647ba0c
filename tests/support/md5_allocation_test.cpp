// Feeding and finishing a digest allocate nothing: every allocation of this test
// program is counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "md5.h"

namespace {
size_t allocations = 0;
}  // namespace

void* operator new(size_t size) {
  ++allocations;
  // malloc(0) may return null, which would pass for a failed allocation here, so an empty request
  // asks for one byte.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  std::abort();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

TEST(MD5Allocation, UpdateAndFinalizeAllocateNothing) {
  const std::string bytes(10000, 'x');
  // These add up to 5393 bytes, so the view fed last holds the remaining 4607.
  const uint32_t pieces[] = {0, 1, 63, 64, 65, 200, 5000};
  size_t before = allocations;
  MD5 digest;
  size_t at = 0;
  for (uint32_t length : pieces) {
    digest.update(bytes.data() + at, length);
    at += length;
  }
  digest.update(std::string_view(bytes).substr(at));
  digest.finalize();
  // Compared before hex_digest is called, since the string it returns may need one allocation of
  // its own.
  EXPECT_EQ(allocations, before);

  std::string text = digest.hex_digest();
  EXPECT_EQ(text.size(), 32u);
  EXPECT_LE(allocations, before + 1) << "one text at most";
}

}  // namespace
