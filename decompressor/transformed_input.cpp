/*
 * Reads a regular file in place or copies other input to a temporary file, and fills in the
 * TransformedInput to match. The spool pointer records the choice: closing does nothing when it is
 * null, so the caller's own stream is never closed here.
 */
#include "transformed_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "command_line.h"

namespace {

constexpr size_t SPOOL_CHUNK = size_t{1} << 16;

void report(const char* what, const char* name) {
  const char* program = program_name();
  print_to(stderr, "%s%s%s %s: %s\n", program, *program ? ": " : "", what, name,
           std::strerror(errno));
}

}  // namespace

bool open_transformed_input(const Options& options, TransformedInput* input) {
  int descriptor = fileno(options.input);
  struct stat info;
  if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
    // The descriptor may arrive partly read, so its current offset, not 0, marks where the text
    // begins.
    off_t start = lseek(descriptor, 0, SEEK_CUR);
    input->stream = options.input;
    input->descriptor = descriptor;
    input->base = start > 0 ? static_cast<uint64_t>(start) : 0;
    return true;
  }

  errno = 0;
  std::FILE* spool = std::tmpfile();
  if (spool == nullptr) {
    report("cannot make a temporary copy of", options.input_name);
    return false;
  }
  std::vector<char> chunk(SPOOL_CHUNK);
  size_t got;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), options.input)) > 0) {
    if (std::fwrite(chunk.data(), 1, got, spool) != got) break;
  }
  // Reads by descriptor see only what has left the stream's buffer, so the copy is flushed before
  // it is handed on.
  if (std::fflush(spool) != 0 || std::ferror(spool)) {
    report("cannot make a temporary copy of", options.input_name);
    std::fclose(spool);
    return false;
  }
  std::rewind(spool);
  input->stream = spool;
  input->descriptor = fileno(spool);
  input->base = 0;
  input->spool = spool;
  return true;
}

bool close_transformed_input(TransformedInput* input, const char* input_name) {
  if (input->spool == nullptr) return true;
  // Asked before fclose, after which the stream and its error flag are gone.
  bool read_well = !std::ferror(input->spool);
  if (!read_well) {
    const char* program = program_name();
    print_to(stderr, "%s%scannot read the temporary copy of %s\n", program, *program ? ": " : "",
             input_name);
  }
  std::fclose(input->spool);
  input->spool = nullptr;
  return read_well;
}
