// unvorn's restoration of arbitrary bytes given as a named file: no crash, no
// unbounded nesting or memory (the sanitizers and the fuzzer's limits watch), and the
// same bytes on every run.
#include <iostream>
#include <streambuf>
#include <string>

#include "fuzz_entry.h"
#include "fuzz_restore.h"
#include "fuzz_streams.h"

namespace {

// Far more than a sound transformed text of 4 KiB restores, and small enough that a
// hostile one, whose nested expansions can grow without end (with a report for every
// bad digit in each of them), ends in good time.
constexpr size_t OUTPUT_LIMIT = size_t{1} << 20;

// Takes the messages of the standard library's error stream and drops them: a
// hostile text gets a report for every bad digit in every nested expansion, and
// writing each to a descriptor would take all the time. (The C stream's reports of
// cut expansions are few: unvorn stops reporting them one by one.)
class DroppedMessages : public std::streambuf {
 protected:
  int overflow(int byte) override { return traits_type::not_eof(byte); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

Restored restore(const std::string& path) {
  static DroppedMessages dropped;
  std::streambuf* standard = std::cerr.rdbuf(&dropped);
  Restored restored = restore_named_file(path, OUTPUT_LIMIT);
  std::cerr.rdbuf(standard);
  return restored;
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
