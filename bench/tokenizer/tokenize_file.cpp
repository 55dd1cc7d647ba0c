// Cuts a file into tokens and prints how many there were and how large the input
// block grew; run under /usr/bin/time -v to see the peak memory of a whole scan.
//
//   tokenize_file PATH
#include <cstdio>

#include "input_buffer.h"
#include "scanner.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
    return 1;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  token_input = file;
  long long tokens = 0;
  long long bytes = 0;
  while (next_token() != TOKEN_END) {
    ++tokens;
    bytes += token_length;
  }
  std::printf("%lld tokens, %lld bytes, block capacity %d\n", tokens, bytes,
              current_buffer()->capacity);
  std::fclose(file);
  return 0;
}
