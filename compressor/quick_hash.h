#pragma once
// quick_hash: a fast 64-bit hash of a byte string, for the compressor's hash tables.
// Not a digest: equal hashes say nothing, the tables compare the bytes.
#include <cstdint>
#include <cstring>
#include <string_view>

inline uint64_t quick_hash(std::string_view bytes) {
  constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ull;
  const char* p = bytes.data();
  size_t n = bytes.size();
  uint64_t h = n * MULTIPLIER;
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * MULTIPLIER;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  uint64_t tail = 0;
  for (size_t i = 0; i < n; ++i) tail |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  h = (h ^ tail) * MULTIPLIER;
  h ^= h >> 32;
  h *= MULTIPLIER;
  h ^= h >> 29;
  return h;
}
