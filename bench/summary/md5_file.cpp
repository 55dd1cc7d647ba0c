// Digests a file with the project's MD5, in 64 KiB reads through one object, and
// prints the digest the way md5sum does; the figures table times it beside md5sum.
//
//   md5_file PATH
#include <cstdio>
#include <vector>

#include "md5.h"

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
  std::vector<unsigned char> piece(64 << 10);
  MD5 digest;
  size_t got;
  while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
    digest.update(piece.data(), static_cast<uint32_t>(got));
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    std::perror(argv[1]);
    return 1;
  }
  digest.finalize();
  std::printf("%s  %s\n", digest.hex_digest().c_str(), argv[1]);
  return 0;
}
