/*
 * Gives the targets an in-memory output stream and a per-process scratch directory. Buffered stdio
 * output arrives at capture_write in blocks, while scratch_path records each path it hands out for
 * the directory's destructor to unlink at exit.
 */
#include "fuzz_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

ssize_t capture_write(void* cookie, const char* data, size_t size) {
  Capture& capture = *static_cast<Capture*>(cookie);
  // A block that would pass the limit is refused whole: with limit 10 and 8 bytes held, 3 more add
  // nothing.
  if (capture.bytes.size() + size > capture.limit) {
    capture.overflowed = true;
    errno = ENOSPC;
    // A failed write takes nothing: 0, since the C library reads a negative count as
    // a huge one and writes on past the caller's bytes.
    return 0;
  }
  capture.bytes.append(data, size);
  return static_cast<ssize_t>(size);
}

struct ScratchDirectory {
  std::string path;
  std::vector<std::string> files;

  ScratchDirectory() {
    char pattern[] = "/tmp/vorn-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path = pattern;
  }
  ~ScratchDirectory() {
    // The files go first, since rmdir removes only an empty directory.
    for (const std::string& file : files) unlink(file.c_str());
    rmdir(path.c_str());
  }
};

ScratchDirectory& scratch() {
  static ScratchDirectory directory;
  return directory;
}

}  // namespace

std::FILE* open_capture(Capture& capture) {
  cookie_io_functions_t functions{};
  functions.write = capture_write;
  return fopencookie(&capture, "wb", functions);
}

std::string scratch_path(const char* name) {
  ScratchDirectory& directory = scratch();
  std::string path = directory.path + "/" + name;
  directory.files.push_back(path);
  return path;
}

bool write_scratch(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  // fclose stands first so that the file is closed even after a short write; its own failure, such
  // as a failed flush, also counts.
  return std::fclose(file) == 0 && written;
}
