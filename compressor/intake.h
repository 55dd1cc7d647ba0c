#pragma once
// What the transformed text cannot carry, taken out of a token as it is read.
#include <cstddef>
#include <cstdint>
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

// Appends the `length` bytes of a token that begins at input offset `at` to `out`,
// without NUL bytes (an expansion ends at one) and without each "<" that unvorn's copy
// would take, with the "@" after it, for the start of a back-reference. `state` is the
// copy's state at the end of `out` (at rest after a tag) and is kept up to date, so a
// "<" at the end of one token and an "@" at the start of the next are seen together.
// Adds what it drops to `losses`. One pass; allocates only to grow `out` and `losses`.
void append_carried(std::string& out, const char* bytes, size_t length, uint64_t at, CopyState& state,
                    IntakeLosses& losses);

// True when append_carried would append all `length` bytes unchanged, starting from a
// state with `after_angle`; false when it would drop some, and in a few rare cases where
// it would not (a "<" after another, before "@"). Reads the bytes once and copies none.
bool carried_whole(const char* bytes, size_t length, bool after_angle);
