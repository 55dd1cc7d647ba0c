/*
 * Runs restore_document from the named file into a bounded capture stream and returns what the
 * capture took.
 */
#include "fuzz_restore.h"

#include <cstdio>

#include "decompressor.h"
#include "fuzz_entry.h"
#include "fuzz_streams.h"
#include "options.h"

Restored restore_named_file(const std::string& path, size_t limit) {
  std::string name = path;
  Options options;
  options.input_name = name.data();
  options.input = std::fopen(path.c_str(), "rb");
  fuzz_require(options.input != nullptr, "the transformed file opens");
  Capture capture(limit);
  options.output = open_capture(capture);
  fuzz_require(options.output != nullptr, "the capture stream opens");
  const bool complete = restore_document(options);
  std::fclose(options.input);
  // Closing flushes what stdio still buffers through capture_write, so the capture's bytes and
  // overflow flag are final only after this.
  std::fclose(options.output);
  return {capture.bytes, capture.overflowed, complete};
}
