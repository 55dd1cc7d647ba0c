#pragma once
// The header that marks a transformed file: "vorn", 0x00, the version byte 90, the
// input file name and a 0x00. Neither program writes or reads one.
#include <cstdio>

#include "options.h"

// Writes the header at the stream's position, with `options.input_name` (none when
// null). Write failures are not reported here; the stream's error flag keeps them.
void write_header(const Options& options, std::FILE* output);

// Checks the header on `input` and leaves the stream on its first byte after it.
// A bad header (wrong magic, other version, end of file inside it) is reported and
// ends the process with status -1. A stored name may be of any length.
// When `options` has no output name yet, chooses the output: the stored name, else
// the input name without ".vnt", else standard output; the file is opened "wb"
// (ending the process when it cannot be, or when it is the input itself).
void read_header(Options& options, std::FILE* input);
