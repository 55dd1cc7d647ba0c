// unvorn's restoration of arbitrary bytes given as a named file: no crash, no
// unbounded nesting or memory (the sanitizers and the fuzzer's limits watch), and the
// same bytes on every run.
#include <string>
#include <vector>

#include "decompressor.h"
#include "fuzz_entry.h"
#include "fuzz_streams.h"
#include "options.h"

namespace {

// Far more than any expansion of a 4 KiB input needs but a hostile one.
constexpr size_t OUTPUT_LIMIT = size_t{16} << 20;

struct Restored {
  std::string bytes;
  bool overflowed;
  bool complete;
};

Restored restore(std::string& path) {
  Options options;
  options.input_name = path.data();
  options.input = std::fopen(path.c_str(), "rb");
  fuzz_require(options.input != nullptr, "the transformed file opens");
  Capture capture(OUTPUT_LIMIT);
  options.output = open_capture(capture);
  fuzz_require(options.output != nullptr, "the capture stream opens");
  bool complete = restore_document(options);
  std::fclose(options.input);
  std::fclose(options.output);
  return {capture.bytes, capture.overflowed, complete};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string path = scratch_path("transformed.vnt");
  fuzz_require(write_scratch(path, data, size), "the transformed file is written");
  Restored first = restore(path);
  Restored second = restore(path);
  fuzz_require(first.complete == second.complete, "two runs on one file end alike");
  fuzz_require(first.overflowed == second.overflowed, "two runs on one file write alike");
  fuzz_require(first.bytes == second.bytes, "two runs on one file restore the same bytes");
  return 0;
}
