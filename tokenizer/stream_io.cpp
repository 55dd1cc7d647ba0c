/*
 * Reduces the platform's terminal test to 0 or 1.
 */
#include "stream_io.h"

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#endif

int stream_is_terminal(std::FILE* stream) {
  // A plain file makes isatty set errno, though nothing has failed.
  const int saved_errno = errno;
#if defined(_WIN32)
  const int answer = _isatty(_fileno(stream));
#else
  const int answer = isatty(fileno(stream));
#endif
  errno = saved_errno;
  return answer > 0 ? 1 : 0;
}
