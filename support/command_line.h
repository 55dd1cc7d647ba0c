#pragma once
// The command lines of vorn and unvorn. A parser either returns a complete record
// with both streams open or ends the process itself (banner, usage error, a file
// that cannot be opened).
#include <cstdio>

#include "options.h"

int print_to(std::FILE* stream, const char* format, ...);
[[noreturn]] void print_version();
[[noreturn]] void usage_compressor();
[[noreturn]] void usage_decompressor();
std::FILE* open_or_exit(const char* path, const char* mode);

Options parse_compressor_args(int argc, char** argv);
Options parse_decompressor_args(int argc, char** argv);
int print_options(const Options& options);
