// The summary of a table's hashes: never denies a hash that was added, and at the
// fullest the table allows tells most others apart.
#include "key_filter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A well-mixed sequence of 64-bit numbers, as hashes are.
uint64_t mixed(uint64_t i) {
  uint64_t x = i * 0x9E3779B97F4A7C15ull;
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  return x ^ (x >> 29);
}

TEST(KeyFilter, HoldsEveryHashAddedAndFewOthers) {
  for (size_t slots : {size_t{32}, size_t{1} << 10, size_t{1} << 16}) {
    KeyFilter filter;
    filter.reset(slots);
    const size_t added = slots / 2;  // a table is at most half full
    for (size_t i = 0; i < added; ++i) filter.add(mixed(i));
    for (size_t i = 0; i < added; ++i) ASSERT_TRUE(filter.may_hold(mixed(i))) << slots << " " << i;
    size_t false_hits = 0;
    const size_t tries = 20000;
    for (size_t i = 0; i < tries; ++i) false_hits += filter.may_hold(mixed(added + i)) ? 1 : 0;
    EXPECT_LT(false_hits, tries / 4) << slots;
  }
}

TEST(KeyFilter, AResetForgetsEverything) {
  KeyFilter filter;
  filter.reset(1024);
  for (uint64_t i = 0; i < 512; ++i) filter.add(mixed(i));
  filter.reset(2048);
  size_t hits = 0;
  for (uint64_t i = 0; i < 512; ++i) hits += filter.may_hold(mixed(i)) ? 1 : 0;
  EXPECT_EQ(hits, 0u);
}

}  // namespace
