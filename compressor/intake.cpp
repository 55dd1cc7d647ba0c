#include "intake.h"

#include <cstring>

namespace {

constexpr uint64_t ONES = 0x0101010101010101ull;
constexpr uint64_t HIGHS = 0x8080808080808080ull;

// Whether any of the eight bytes of `word` is NUL or "<": the usual test for a zero byte,
// on the word and on the word with every byte xor "<".
inline bool has_special(uint64_t word) {
  const uint64_t angles = word ^ (ONES * '<');
  return (((word - ONES) & ~word) | ((angles - ONES) & ~angles)) & HIGHS;
}

// Where the first NUL or "<" at or after `i` stands, or `length` when there is none.
inline size_t next_special(const char* bytes, size_t i, size_t length) {
  uint64_t word;
  while (i + 8 <= length) {
    std::memcpy(&word, bytes + i, 8);
    if (has_special(word)) break;
    i += 8;
  }
  while (i < length && bytes[i] != '\0' && bytes[i] != '<') ++i;
  return i;
}

}  // namespace

void append_carried(std::string& out, const char* bytes, size_t length, uint64_t at, CopyState& state,
                    IntakeLosses& losses) {
  // The state is read and kept field by field: its fields are stored one at a time, and a
  // copy of the whole record would have to wait for those stores.
  bool after_angle = state.after_angle;
  uint64_t angle_at = state.angle_at;
  size_t kept_from = 0;  // the kept bytes from here on are not appended yet
  size_t i = 0;
  while (i < length) {
    if (!after_angle) {
      i = next_special(bytes, i, length);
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

bool carried_whole(const char* bytes, size_t length, bool after_angle) {
  if (after_angle && length != 0 && bytes[0] == '@') return false;
  for (size_t i = 0;; ++i) {
    i = next_special(bytes, i, length);
    if (i == length) return true;
    if (bytes[i] == '\0' || (i + 1 < length && bytes[i + 1] == '@')) return false;
  }
}
