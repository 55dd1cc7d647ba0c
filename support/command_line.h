#pragma once
// The command lines of vorn and unvorn. A parser either returns a complete record
// with both streams open or ends the process itself (banner, usage error, a file
// that cannot be opened).
#include <cstdio>
#include <string_view>

#include "options.h"

// Formatted write to `stream`; returns what vfprintf returns (negative on failure).
int print_to(std::FILE* stream, const char* format, ...);
[[noreturn]] void print_version();
[[noreturn]] void usage_compressor();
[[noreturn]] void usage_decompressor();
// Opens `path` with `mode`, or reports why not and ends the process with status -1.
std::FILE* open_or_exit(const char* path, const char* mode);

Options parse_compressor_args(int argc, char** argv);
Options parse_decompressor_args(int argc, char** argv);
int print_options(const Options& options);

// "vorn" or "unvorn" once that program's parser has run, "" before: the prefix of
// messages written outside the parsers.
const char* program_name();

// A NUL-terminated copy of `text` that lives until the process ends.
char* keep_name(std::string_view text);

// Opening `output_path` with "wb" would empty the file that `input` reads before a
// byte of it is read: when `output_path` exists and is that same regular file
// (links followed), reports it and ends the process with status -1. Does nothing
// otherwise.
void exit_if_same_file(std::FILE* input, const char* input_name, const char* output_path);

// The same for an output that is open already (standard output): when both streams
// are one regular file and the input still has bytes ahead of it, writing would
// overwrite them or feed the run its own output; reports it and ends the process
// with status -1. Does nothing otherwise.
void exit_if_output_is_input(std::FILE* input, const char* input_name, std::FILE* output,
                             const char* output_name);
