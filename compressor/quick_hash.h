#pragma once
// quick_hash: a fast 64-bit hash of a byte string, for the compressor's hash tables.
// Not a digest: equal hashes say nothing, the tables compare the bytes (same_bytes).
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
  // The last bytes by loads that may overlap bytes already mixed in, never a loop: the
  // length is in the hash already, so every byte still counts once.
  uint64_t tail = 0;
  if (n != 0) {
    if (bytes.size() >= 8) {
      std::memcpy(&tail, p + n - 8, 8);
    } else if (n >= 4) {
      uint32_t low, high;
      std::memcpy(&low, p, 4);
      std::memcpy(&high, p + n - 4, 4);
      tail = low | static_cast<uint64_t>(high) << 32;
    } else {
      const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
      tail = u[0] | static_cast<uint64_t>(u[n / 2]) << 8 | static_cast<uint64_t>(u[n - 1]) << 16;
    }
  }
  h = (h ^ tail) * MULTIPLIER;
  h ^= h >> 32;
  h *= MULTIPLIER;
  h ^= h >> 29;
  return h;
}

// Whether the `n` bytes at `a` and at `b` are the same. Most keys and texts are short:
// up to 16 bytes they are compared by two overlapping loads each, with no call.
inline bool same_bytes(const char* a, const char* b, size_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) {
    uint64_t a1, a2, b1, b2;
    std::memcpy(&a1, a, 8);
    std::memcpy(&b1, b, 8);
    std::memcpy(&a2, a + n - 8, 8);
    std::memcpy(&b2, b + n - 8, 8);
    return ((a1 ^ b1) | (a2 ^ b2)) == 0;
  }
  if (n >= 4) {
    uint32_t a1, a2, b1, b2;
    std::memcpy(&a1, a, 4);
    std::memcpy(&b1, b, 4);
    std::memcpy(&a2, a + n - 4, 4);
    std::memcpy(&b2, b + n - 4, 4);
    return ((a1 ^ b1) | (a2 ^ b2)) == 0;
  }
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
