// Buffers for the large tables: every byte usable, large ones aligned for huge pages,
// and ownership passed on by a move.
#include "large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

TEST(LargeBuffer, HoldsItsBytesAtEverySizeAndAlignsLargeOnes) {
  const size_t two_mib = size_t{2} << 20;
  for (size_t bytes : {size_t{1}, size_t{4096}, two_mib - 1, two_mib, two_mib + 1, 5 * two_mib}) {
    LargeBuffer buffer(bytes);
    ASSERT_NE(buffer.data(), nullptr) << bytes;
    EXPECT_EQ(buffer.size(), bytes);
    std::memset(buffer.data(), 0x5A, bytes);
    EXPECT_EQ(buffer.data()[bytes - 1], 0x5A);
    if (bytes >= two_mib) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data()) % two_mib, 0u) << bytes;
    }
  }
}

TEST(LargeBuffer, AMoveHandsTheBytesOver) {
  LargeBuffer first(size_t{3} << 20);
  char* const bytes = first.data();
  LargeBuffer second(std::move(first));
  EXPECT_EQ(second.data(), bytes);
  EXPECT_EQ(first.data(), nullptr);
  EXPECT_EQ(first.size(), 0u);
  LargeBuffer third(16);
  third = std::move(second);
  EXPECT_EQ(third.data(), bytes);
  EXPECT_EQ(third.size(), size_t{3} << 20);
  EXPECT_EQ(second.data(), nullptr);
}

}  // namespace
