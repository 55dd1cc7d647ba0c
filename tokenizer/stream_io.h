#pragma once
// The platform's stream calls that the tokenizer needs: a single-byte read and a
// terminal test. The program has one thread, so the read takes no stream lock.
#include <cstdio>

#if defined(_WIN32)
#include <stdio.h>
#else
#include <unistd.h>
#endif

// The next byte of `stream` as an unsigned char value, or EOF at the end of the
// stream and when the read fails.
inline int read_byte(std::FILE* stream) {
#if defined(_WIN32)
  return _getc_nolock(stream);
#elif defined(_POSIX_VERSION)
  return getc_unlocked(stream);
#else
  return std::getc(stream);
#endif
}

// 1 when the stream's descriptor is a terminal, else 0. Leaves errno as it was.
int stream_is_terminal(std::FILE* stream);
