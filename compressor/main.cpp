// vorn: replaces every element that repeats an earlier one by a back-reference.
#include <cstddef>
#include <cstdio>

#include "binary_mode.h"
#include "close_streams.h"
#include "command_line.h"
#include "compressor.h"

namespace {

// Large stream buffers: the document is read and written in pieces this size rather
// than the C library's few kilobytes, so the system is called a few hundred times for
// a 100 MB document instead of tens of thousands.
constexpr size_t STREAM_BUFFER = size_t{1} << 18;
char input_buffer[STREAM_BUFFER];
char output_buffer[STREAM_BUFFER];

}  // namespace

int main(int argc, char** argv) {
  std::fputs("!VORN!\n", stderr);
  set_binary_mode(stdin);
  set_binary_mode(stdout);
  Options options = parse_compressor_args(argc, argv);
  // Nothing has been read from or written to either stream yet.
  std::setvbuf(options.input, input_buffer, _IOFBF, sizeof input_buffer);
  std::setvbuf(options.output, output_buffer, _IOFBF, sizeof output_buffer);
  compress_document(options.input, options.output);
  return close_streams(options);
}
