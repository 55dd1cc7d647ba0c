// The hash and the byte comparison of the compressor's hash tables.
#include "quick_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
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

// Texts made of 16-byte pieces in one of two forms: the second flips the top bit of
// its first word and, in its second word, the two bits that undo that flip in a plain
// multiply-and-shift hash. Under such a hash all 4096 texts share one value, and a
// table of them is searched from end to end at every look-up; keyed, they spread.
TEST(SameBytesAndQuickHash, TextsMadeToCollideInAPlainHashSpread) {
  const std::string plain = "abcdefghijklmnop";
  std::string flipped = plain;
  flipped[7] = static_cast<char>(flipped[7] ^ 0x80);
  flipped[15] = static_cast<char>(flipped[15] ^ 0x80);
  flipped[12] = static_cast<char>(flipped[12] ^ 0x04);
  constexpr int PIECES = 12;
  std::set<uint64_t> hashes;
  for (int choice = 0; choice < 1 << PIECES; ++choice) {
    std::string text;
    for (int piece = 0; piece < PIECES; ++piece) text += (choice >> piece & 1) ? flipped : plain;
    hashes.insert(quick_hash(text));
  }
  EXPECT_EQ(hashes.size(), 1u << PIECES);
}

}  // namespace
