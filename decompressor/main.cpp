// unvorn: expands the back-references of a transformed text and restores the document.
#include <cstdio>

#include "binary_mode.h"
#include "close_streams.h"
#include "command_line.h"
#include "decompressor.h"

namespace {

constexpr int STATUS_FAILURE = -1;

}  // namespace

int main(int argc, char** argv) {
  std::fputs("!UNVORN!\n", stderr);
  set_binary_mode(stdin);
  set_binary_mode(stdout);
  Options options = parse_decompressor_args(argc, argv);
  bool restored = restore_document(options);
  int status = close_streams(options);
  return restored ? status : STATUS_FAILURE;
}
