#pragma once
// The command lines of vorn and unvorn. A parser either returns a complete record
// with both streams open or ends the process itself (banner, usage error, a file
// that cannot be opened).
#include <cstdio>
#include <string_view>

#include "options.h"

// Formatted write to `stream`; returns what vfprintf returns (negative on failure).
int print_to(std::FILE* stream, const char* format, ...);
// "VORN Transformation version 0.90" on standard error, then exit status 0.
[[noreturn]] void print_version();
// The program's usage line on standard error, then exit status -1.
[[noreturn]] void usage_compressor();
[[noreturn]] void usage_decompressor();
// Opens `path` with `mode`, or reports why not and ends the process with status -1.
std::FILE* open_or_exit(const char* path, const char* mode);

// vorn [-v] [-b block_size] [infile] [outfile]. One name N writes to N plus ".vnt".
// The input is opened before the output, so a failure leaves the output alone.
Options parse_compressor_args(int argc, char** argv);
// unvorn [-v] [infile] [outfile]. One name writes to standard output.
Options parse_decompressor_args(int argc, char** argv);
// Both names and the block size on standard error; returns what print_to returns.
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
