#pragma once
// The platform's stream calls that the tokenizer needs: a single-byte read, a look
// at the bytes a stream has already taken in, and a terminal test. The program has
// one thread, so the read takes no stream lock.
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

// The bytes that `stream` has already taken in and not yet handed out, [next, end).
// Taking bytes from here and then moving the stream's read position past them with
// consume_window is what the single-byte read does for each of them; a walk over
// many bytes so keeps the position in a register instead of in the stream. Empty
// where the platform does not show its streams' buffers: every byte then goes
// through read_byte, which fills the buffer again when it is empty.
struct StreamWindow {
  const unsigned char* next;
  const unsigned char* end;
};

inline StreamWindow stream_window(std::FILE* stream) {
#if defined(__GLIBC__)
  return {reinterpret_cast<const unsigned char*>(stream->_IO_read_ptr),
          reinterpret_cast<const unsigned char*>(stream->_IO_read_end)};
#else
  (void)stream;
  return {nullptr, nullptr};
#endif
}

// Hands out the window's bytes before `next` (from stream_window, not past its end).
inline void consume_window(std::FILE* stream, const unsigned char* next) {
#if defined(__GLIBC__)
  stream->_IO_read_ptr = reinterpret_cast<char*>(const_cast<unsigned char*>(next));
#else
  (void)stream;
  (void)next;
#endif
}

// 1 when the stream's descriptor is a terminal, else 0. Leaves errno as it was.
int stream_is_terminal(std::FILE* stream);
