#pragma once
// The transformed text, made readable both in order (for the copy) and by position
// (for the extractions).
#include <cstdint>
#include <cstdio>

#include "options.h"

struct TransformedInput {
  std::FILE* stream = nullptr;  // read in order by the copy: options.input, or the spool
  int descriptor = -1;          // read by position by the extractions
  uint64_t base = 0;            // the descriptor's position of the text's first byte
  std::FILE* spool = nullptr;   // an unnamed temporary copy of the input, or null
};

// A regular file is read where it is: the copy through its stream, the extractions
// by position on its descriptor. Anything else (standard input from a pipe or a
// terminal, a named pipe) is first copied whole into an unnamed temporary file,
// which then serves both, so that back-references resolve as they do for a named
// file. A read failure of the input stops the copy and leaves its error flag set.
// Returns false, after a message on standard error, when no temporary file can be
// had or written.
bool open_transformed_input(const Options& options, TransformedInput* input);

// Closes the spool, if there is one. Returns false, after a message on standard
// error, when reading it failed.
bool close_transformed_input(TransformedInput* input, const char* input_name);
