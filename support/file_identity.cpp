#include "file_identity.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#if defined(_WIN32)

// The Windows C runtime reports no inode numbers, so no two files can be told apart.
bool is_input_file(std::FILE*, const char*) { return false; }
bool writes_over_input(std::FILE*, std::FILE*) { return false; }

#else

namespace {

bool same_regular_file(const struct stat& a, const struct stat& b) {
  // Only a regular file is emptied or overwritten; a terminal or a pipe may well be both.
  return S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool is_input_file(std::FILE* input, const char* path) {
  struct stat in_info;
  struct stat out_info;
  if (input == nullptr || fstat(fileno(input), &in_info) != 0) return false;
  if (stat(path, &out_info) != 0) return false;  // no such file yet: nothing to lose
  return same_regular_file(in_info, out_info);
}

bool writes_over_input(std::FILE* input, std::FILE* output) {
  struct stat in_info;
  struct stat out_info;
  if (input == nullptr || output == nullptr) return false;
  if (fstat(fileno(input), &in_info) != 0 || fstat(fileno(output), &out_info) != 0) return false;
  if (!same_regular_file(in_info, out_info)) return false;
  // An input already emptied (as a shell's ">" does) has nothing left to lose.
  long position = std::ftell(input);
  return position < 0 || position < in_info.st_size;
}

#endif
