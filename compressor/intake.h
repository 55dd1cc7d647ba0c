#pragma once
// What the transformed text cannot carry, taken out of a token as it is read.
#include <cstddef>
#include <cstdint>
#include <string>

struct IntakeLosses {
  uint32_t nul_bytes = 0;  // NUL bytes dropped
  uint32_t angles = 0;     // "<" dropped before an "@" that the copy would read as a back-reference
};

// Appends the `length` bytes of a token to `out`, without NUL bytes (an expansion ends
// at one) and without each "<" that unvorn's copy would take, with the "@" after it,
// for the start of a back-reference. `after_angle` is the copy's state at the end of
// `out` (false at rest, after a tag) and is kept up to date, so a "<" at the end of one
// token and an "@" at the start of the next are seen together. One pass; no allocation
// beyond the growth of `out`.
IntakeLosses append_carried(std::string& out, const char* bytes, size_t length, bool& after_angle);
