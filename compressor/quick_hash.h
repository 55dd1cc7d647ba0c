#pragma once
// quick_hash: a fast 64-bit hash of a byte string, for the compressor's hash tables.
// Not a digest: equal hashes say nothing, the tables compare the bytes (same_bytes).
//
// The bytes come from the document, so the hash is keyed by numbers drawn afresh for
// each run: with a fixed hash a document can be made whose texts or element keys all
// share one hash (for a plain multiply-and-shift hash, by flipping a few chosen bits),
// and every look-up would then search all of them. The output never depends on the
// hash, only the time does.
#include <cstdint>
#include <cstring>
#include <string_view>

struct QuickHashKey {
  uint64_t length_key;
  uint64_t word_key;
  uint64_t state_key;
};

// Drawn once, before main.
extern const QuickHashKey QUICK_HASH_KEY;

// The high and the low half of the full product, folded together: each bit of the
// result depends on every bit of both factors.
inline uint64_t fold_multiply(uint64_t a, uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

inline uint64_t quick_hash(std::string_view bytes) {
  const QuickHashKey& key = QUICK_HASH_KEY;
  const char* p = bytes.data();
  size_t n = bytes.size();
  uint64_t h = key.length_key ^ n;
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = fold_multiply(word ^ key.word_key, h ^ key.state_key);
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
  return fold_multiply(tail ^ key.word_key, h ^ key.state_key);
}

// Whether the first and the last sizeof(Word) of the `n` bytes at `a` and at `b`
// agree; n is at least sizeof(Word), so together they cover all n bytes up to twice that.
template <typename Word>
inline bool ends_agree(const char* a, const char* b, size_t n) {
  Word a1, a2, b1, b2;
  std::memcpy(&a1, a, sizeof(Word));
  std::memcpy(&b1, b, sizeof(Word));
  std::memcpy(&a2, a + n - sizeof(Word), sizeof(Word));
  std::memcpy(&b2, b + n - sizeof(Word), sizeof(Word));
  return ((a1 ^ b1) | (a2 ^ b2)) == 0;
}

// Whether the `n` bytes at `a` and at `b` are the same. Most keys and texts are short:
// up to 16 bytes they are compared by two overlapping loads each, with no call.
inline bool same_bytes(const char* a, const char* b, size_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return ends_agree<uint64_t>(a, b, n);
  if (n >= 4) return ends_agree<uint32_t>(a, b, n);
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}
