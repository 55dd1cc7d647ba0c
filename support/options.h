#pragma once
// What a command line asks for: both names and both streams, open.
#include <cstdint>
#include <cstdio>

struct Options {
  char* input_name = nullptr;   // the input file name, or "<STDIN>"; never freed
  std::FILE* input = nullptr;   // open for reading in binary mode
  char* output_name = nullptr;  // the output file name, or "<STDOUT>"; never freed
  std::FILE* output = nullptr;  // open for writing in binary mode
  int32_t block_size = -1;      // the "-b" value; -1 when absent. Nothing reads it.
};
