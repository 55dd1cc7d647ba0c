/*
 * Ends through std::exit, so atexit handlers run and open streams are flushed.
 */
#include <cstdio>
#include <cstdlib>

#include "scanner_memory.h"

void scanner_fatal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::exit(2);
}
