// unvorn: expands the back-references of a transformed text and restores the document.
#include <cstdio>

#include "binary_mode.h"
#include "close_streams.h"
#include "command_line.h"
#include "decompressor.h"

int main(int argc, char** argv) {
  std::fputs("!UNVORN!\n", stderr);
  set_binary_mode(stdin);
  set_binary_mode(stdout);
  Options options = parse_decompressor_args(argc, argv);
  restore_document(options);
  return close_streams(options);
}
