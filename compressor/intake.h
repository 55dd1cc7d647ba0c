#pragma once
// What the transformed text cannot carry, taken out of a token as it is read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Where unvorn's copy stands at the end of a text being built.
struct CopyState {
  bool after_angle = false;  // the last byte is a "<" that an "@" after it would open a back-reference with
  uint64_t angle_at = 0;     // that "<"'s offset in the input
};

// The input offsets of the bytes dropped from one token.
struct IntakeLosses {
  std::vector<uint64_t> nul_bytes;  // NUL bytes
  std::vector<uint64_t> angles;     // "<" before an "@" that the copy would read as a back-reference
  void clear() {
    nul_bytes.clear();
    angles.clear();
  }
  bool empty() const { return nul_bytes.empty() && angles.empty(); }
};

namespace intake_detail {

constexpr uint64_t ONES = 0x0101010101010101ull;
constexpr uint64_t HIGHS = 0x8080808080808080ull;

// The high bit of each byte of `word` that is NUL or "<" is set, by the usual test for
// a zero byte on the word and on the word with every byte xor "<". Above the first such
// byte others may be set too; the first set bit is always exact.
inline uint64_t special_bits(uint64_t word) {
  const uint64_t angles = word ^ (ONES * '<');
  return (((word - ONES) & ~word) | ((angles - ONES) & ~angles)) & HIGHS;
}

// The index of the first byte that special_bits marks.
inline size_t first_marked(uint64_t bits) { return static_cast<size_t>(__builtin_ctzll(bits)) / 8; }

// The `n` bytes at `p`, 1 to 7 of them, in the low bytes of a word and zero above, read
// by loads that may overlap but stay inside the bytes.
inline uint64_t load_short(const char* p, size_t n) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  if (n >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    return low | static_cast<uint64_t>(high) << (8 * (n - 4));
  }
  return u[0] | static_cast<uint64_t>(u[n / 2]) << (8 * (n / 2)) |
         static_cast<uint64_t>(u[n - 1]) << (8 * (n - 1));
}

// Where the first NUL or "<" at or after `i` stands, or `length` when there is none.
// Reads a word at a time; the last word of a token of 8 bytes or more overlaps the one
// before it, whose bytes are known to be plain.
inline size_t next_special(const char* bytes, size_t i, size_t length) {
  if (i >= length) return length;
  if (length - i < 8) {
    const size_t n = length - i;
    const uint64_t inside = (uint64_t{1} << (8 * n)) - 1;
    const uint64_t bits = special_bits(load_short(bytes + i, n)) & inside;
    return bits != 0 ? i + first_marked(bits) : length;
  }
  uint64_t word;
  for (;;) {
    std::memcpy(&word, bytes + i, 8);
    const uint64_t bits = special_bits(word);
    if (bits != 0) return i + first_marked(bits);
    i += 8;
    if (i >= length) return length;
    if (length - i < 8) i = length - 8;
  }
}

}  // namespace intake_detail

// Appends the `length` bytes of a token that begins at input offset `at` to `out`,
// without NUL bytes (an expansion ends at one) and without each "<" that unvorn's copy
// would take, with the "@" after it, for the start of a back-reference. `state` is the
// copy's state at the end of `out` (at rest after a tag) and is kept up to date, so a
// "<" at the end of one token and an "@" at the start of the next are seen together.
// Adds what it drops to `losses`. One pass; allocates only to grow `out` and `losses`.
// `out` is a std::string or a ByteBuffer.
template <typename Out>
void append_carried(Out& out, const char* bytes, size_t length, uint64_t at, CopyState& state,
                    IntakeLosses& losses) {
  // The state is read and kept field by field: its fields are stored one at a time, and a
  // copy of the whole record would have to wait for those stores.
  bool after_angle = state.after_angle;
  uint64_t angle_at = state.angle_at;
  size_t kept_from = 0;  // the kept bytes from here on are not appended yet
  size_t i = 0;
  while (i < length) {
    if (!after_angle) {
      i = intake_detail::next_special(bytes, i, length);
      if (i == length) break;
    }
    const char c = bytes[i];
    if (c == '\0') {
      out.append(bytes + kept_from, i - kept_from);
      kept_from = i + 1;
      losses.nul_bytes.push_back(at + i);
    } else if (after_angle) {
      // The copy reads this byte right after a "<" without looking further at it.
      after_angle = false;
      if (c == '@') {
        out.append(bytes + kept_from, i - kept_from);
        kept_from = i;
        out.pop_back();
        losses.angles.push_back(angle_at);
      }
    } else {
      after_angle = true;
      angle_at = at + i;
    }
    ++i;
  }
  out.append(bytes + kept_from, length - kept_from);
  state.after_angle = after_angle;
  state.angle_at = angle_at;
}

// True when append_carried would append all `length` bytes unchanged, starting from a
// state with `after_angle`; false when it would drop some, and in a few rare cases where
// it would not (a "<" after another, before "@"). Reads the bytes once and copies none.
inline bool carried_whole(const char* bytes, size_t length, bool after_angle) {
  if (after_angle && length != 0 && bytes[0] == '@') return false;
  for (size_t i = 0;; ++i) {
    i = intake_detail::next_special(bytes, i, length);
    if (i == length) return true;
    if (bytes[i] == '\0' || (i + 1 < length && bytes[i + 1] == '@')) return false;
  }
}
