#include "close_streams.h"

#include <cerrno>
#include <cstring>

#include "command_line.h"

namespace {

constexpr int STATUS_COMPLETE = 1;
constexpr int STATUS_FAILURE = -1;

const char* shown(const char* name) { return name != nullptr ? name : "(unnamed stream)"; }

void report(const char* what, const char* name, int error) {
  const char* program = program_name();
  const char* separator = *program ? ": " : "";
  if (error != 0) {
    print_to(stderr, "%s%serror %s %s: %s\n", program, separator, what, shown(name),
             std::strerror(error));
  } else {
    print_to(stderr, "%s%serror %s %s\n", program, separator, what, shown(name));
  }
}

}  // namespace

int close_streams(const Options& options) {
  bool complete = true;

  if (options.input != nullptr) {
    // The reason of an earlier failed read is long gone; only the flag is left.
    if (std::ferror(options.input)) {
      report("reading", options.input_name, 0);
      complete = false;
    }
    std::fclose(options.input);
  }

  if (options.output != nullptr) {
    bool failed_before = std::ferror(options.output) != 0;
    // Flush first, so that a failure of the last writes is seen with its reason.
    errno = 0;
    int flushed = std::fflush(options.output);
    int flush_error = errno;
    errno = 0;
    int closed = std::fclose(options.output);
    int close_error = errno;
    if (failed_before || flushed != 0 || closed != 0) {
      int error = flushed != 0 ? flush_error : closed != 0 ? close_error : 0;
      report("writing", options.output_name, error);
      complete = false;
    }
  }
  return complete ? STATUS_COMPLETE : STATUS_FAILURE;
}
