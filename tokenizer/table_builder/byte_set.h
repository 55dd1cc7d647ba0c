#pragma once
// Sets of byte values, the alphabet of the token rules.
#include <bitset>
#include <string_view>

using ByteSet = std::bitset<256>;

// The bytes from `first` to `last`, both included.
inline ByteSet byte_range(unsigned first, unsigned last) {
  ByteSet set;
  for (unsigned b = first; b <= last; ++b) set.set(b);
  return set;
}

// Each byte of `bytes`.
inline ByteSet bytes_of(std::string_view bytes) {
  ByteSet set;
  for (char c : bytes) set.set(static_cast<unsigned char>(c));
  return set;
}
