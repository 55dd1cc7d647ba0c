// vorn: replaces every element that repeats an earlier one by a back-reference.
#include <cstdio>

#include "binary_mode.h"
#include "close_streams.h"
#include "command_line.h"
#include "compressor.h"

int main(int argc, char** argv) {
  std::fputs("!VORN!\n", stderr);
  set_binary_mode(stdin);
  set_binary_mode(stdout);
  Options options = parse_compressor_args(argc, argv);
  compress_document(options.input, options.output);
  return close_streams(options);
}
