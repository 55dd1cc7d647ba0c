#pragma once
// Single-byte reads and writes on C streams without taking the stream's lock for
// each byte: the program has one thread, and the copy moves every byte singly.
#include <cstddef>
#include <cstdio>

// The next byte as an unsigned value, or EOF at the end of the stream or on a read
// failure; a failure leaves the stream's error flag set for the caller to see.
inline int read_byte(std::FILE* stream) { return getc_unlocked(stream); }

// Writes one byte; a failure sets the stream's error flag and is seen when the
// stream is closed.
inline void write_byte(int byte, std::FILE* stream) { putc_unlocked(byte, stream); }

// Writes `size` bytes as a block.
inline void write_bytes(const char* bytes, size_t size, std::FILE* stream) {
#if defined(__GLIBC__)
  fwrite_unlocked(bytes, 1, size, stream);
#else
  std::fwrite(bytes, 1, size, stream);
#endif
}
