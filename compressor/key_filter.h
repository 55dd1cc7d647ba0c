#pragma once
// KeyFilter: a summary of the hashes in a table, a few bits per key in a small array,
// that tells most keys the table lacks without a read of the table. A table of many
// keys is spread over many mebibytes, and a key seen for the first time would cost a
// miss in memory to be found absent; the summary is a thirty-second the size of the
// slots and stays in the cache. Three bits in one word stand for a hash (a split Bloom
// filter): a hash whose three bits are not all set was never added.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "large_buffer.h"

class KeyFilter {
 public:
  // Empties the filter and sizes it for a table of `slots` slots (a power of two, 32 or
  // more).
  void reset(size_t slots) {
    word_count_ = slots / SLOTS_PER_WORD;
    words_ = LargeBuffer(word_count_ * sizeof(uint64_t));
    std::memset(words_.data(), 0, words_.size());
  }

  void add(uint64_t hash) { word_for(hash) |= bits_of(hash); }

  // False only when `hash` was never added.
  bool may_hold(uint64_t hash) const {
    const uint64_t bits = bits_of(hash);
    return (word_for(hash) & bits) == bits;
  }

 private:
  static constexpr size_t SLOTS_PER_WORD = 32;  // 2 bits per slot; a table is at most half full

  // The word comes from the middle bits of the hash and the three bits from its top
  // bits, apart from the low bits that place a key in its table.
  uint64_t& word_for(uint64_t hash) const {
    return reinterpret_cast<uint64_t*>(words_.data())[(hash >> 20) & (word_count_ - 1)];
  }
  static uint64_t bits_of(uint64_t hash) {
    return uint64_t{1} << (hash >> 46 & 63) | uint64_t{1} << (hash >> 52 & 63) |
           uint64_t{1} << (hash >> 58);
  }

  LargeBuffer words_;
  size_t word_count_ = 0;  // a power of two
};
