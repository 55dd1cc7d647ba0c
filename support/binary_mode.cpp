#include "binary_mode.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

void set_binary_mode(std::FILE* stream) {
#if defined(_WIN32)
  // The Windows C runtime turns "\n" into "\r\n" and stops at 0x1A on text streams.
  _setmode(_fileno(stream), _O_BINARY);
#else
  // Streams here never translate bytes.
  (void)stream;
#endif
}
