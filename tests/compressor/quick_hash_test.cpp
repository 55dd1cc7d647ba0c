// The hash and the byte comparison of the compressor's hash tables.
#include "quick_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Copies into storage of exactly `n` bytes, so that a read past them shows under the
// sanitizer.
std::unique_ptr<char[]> exact_copy(const std::string& bytes) {
  std::unique_ptr<char[]> copy(new char[bytes.size() + (bytes.empty() ? 1 : 0)]);
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

// Every length up to a few words: equal bytes compare equal, and a change of any one
// byte, to any of a few values, is seen by the comparison and changes the hash.
TEST(SameBytesAndQuickHash, SeeEveryByteAtEveryLength) {
  const char changes[] = {'\0', '\x01', '\x80', '\xFF', 'b'};
  for (size_t n = 0; n <= 40; ++n) {
    std::string base(n, 'a');
    for (size_t i = 0; i < n; ++i) base[i] = static_cast<char>('a' + i % 7);
    const auto a = exact_copy(base);
    const auto same = exact_copy(base);
    EXPECT_TRUE(same_bytes(a.get(), same.get(), n)) << n;
    const uint64_t hash = quick_hash(std::string_view(a.get(), n));
    EXPECT_EQ(quick_hash(std::string_view(same.get(), n)), hash) << n;
    for (size_t at = 0; at < n; ++at) {
      for (char c : changes) {
        if (base[at] == c) continue;
        std::string changed = base;
        changed[at] = c;
        const auto b = exact_copy(changed);
        EXPECT_FALSE(same_bytes(a.get(), b.get(), n)) << n << " at " << at;
        EXPECT_NE(quick_hash(std::string_view(b.get(), n)), hash) << n << " at " << at;
      }
    }
  }
}

// The length is part of the hash: a run of NUL bytes hashes differently at each length.
TEST(SameBytesAndQuickHash, LengthCounts) {
  const std::string zeros(40, '\0');
  for (size_t n = 0; n < 40; ++n) {
    EXPECT_NE(quick_hash(std::string_view(zeros.data(), n)),
              quick_hash(std::string_view(zeros.data(), n + 1)))
        << n;
  }
}

}  // namespace
