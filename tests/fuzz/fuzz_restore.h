#pragma once
// unvorn's restoration of a transformed file, run in process into a capture stream.
#include <string>

struct Restored {
  std::string bytes;  // what was written, up to the limit
  bool overflowed;    // more than `limit` bytes were written
  bool complete;      // restore_document reported a complete run
};

// Restores the transformed file at `path` as `unvorn path` would, keeping at most
// `limit` bytes of the output.
Restored restore_named_file(const std::string& path, size_t limit);
