// compress_document as a library call: the count of offsets started near 2^32, where
// back-reference numbers end, and several runs in one process.
#include "compressor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base62.h"

namespace {

constexpr uint64_t TWO_TO_THE_32 = uint64_t{1} << 32;

// Runs one compression from memory and returns its output; `first_offset` is the number given to
// the first input byte.
std::string compress(const std::string& input, uint64_t first_offset = 0) {
  std::string in = input;
  // fmemopen may refuse a size of zero, so empty input uses an empty temporary file. It also needs
  // a writable buffer, hence the copy `in`, which must outlive `source`.
  std::FILE* source = in.empty() ? std::tmpfile() : fmemopen(&in[0], in.size(), "rb");
  std::FILE* sink = std::tmpfile();
  EXPECT_NE(source, nullptr);
  EXPECT_NE(sink, nullptr);
  CompressorSettings settings;
  settings.first_offset = first_offset;
  compress_document(source, sink, settings);
  std::fflush(sink);
  std::rewind(sink);
  std::string out;
  int c;
  while ((c = std::fgetc(sink)) != EOF) out.push_back(static_cast<char>(c));
  std::fclose(source);
  std::fclose(sink);
  return out;
}

// The cast keeps 32 bits, so `offset` must be below 2^32; 2^32 itself would come out as a
// reference to 0.
std::string reference_to(uint64_t offset) {
  return "<@" + encode62(static_cast<uint32_t>(offset)) + ">";
}

struct SeamCase {
  const char* name;
  uint64_t first_offset;
  std::string input;
  std::string expected;
};

TEST(CompressAtTheOffsetLimit, BackReferencesOnlyToOffsetsANumeralHolds) {
  const uint64_t last = TWO_TO_THE_32 - 1;
  // What counts is where the first copy starts. From 2^32 - 4, "<a>" fills three offsets and the
  // newline lands on 2^32 - 1, the last one a reference can name; starting one higher puts it on
  // 2^32, and the repeat is written out.
  const SeamCase cases[] = {
      {"element below the limit", TWO_TO_THE_32 - 8, "<a>x</a><a>x</a>",
       "<a>x</a>" + reference_to(TWO_TO_THE_32 - 8)},
      {"element at the last offset", last, "<a>x</a><a>x</a>", "<a>x</a>" + reference_to(last)},
      {"element just past it", TWO_TO_THE_32, "<a>x</a><a>x</a>", "<a>x</a><a>x</a>"},
      {"inner element past it, outer not repeated", TWO_TO_THE_32 - 3, "<r><a>x</a><a>x</a></r>",
       "<r><a>x</a><a>x</a></r>"},
      {"trailing text below the limit", TWO_TO_THE_32 - 4, "<a>\n</a>\n",
       "<a>\n</a>" + reference_to(TWO_TO_THE_32 - 1)},
      {"trailing text past it", TWO_TO_THE_32 - 3, "<a>\n</a>\n", "<a>\n</a>\n"},
      // The inner elements stand past the limit; their identities still make the second
      // "<b>" a repeat of the first, which stands below it.
      {"identities past the limit", TWO_TO_THE_32 - 2, "<b><a>x</a><a>x</a></b><b><a>x</a><a>x</a></b>",
       "<b><a>x</a><a>x</a></b>" + reference_to(TWO_TO_THE_32 - 2)},
  };
  for (const SeamCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compress(c.input, c.first_offset), c.expected);
  }
}

TEST(CompressAtTheOffsetLimit, CountsWellPastTwoToTheThirtyTwo) {
  // The low 32 bits of this offset are zero, so a count cut to 32 bits would look small and
  // produce references; the repeats must come out in full.
  const uint64_t far = TWO_TO_THE_32 * 5;
  EXPECT_EQ(compress("<r>\n<a>x</a>\n<a>x</a>\n</r>\n", far), "<r>\n<a>x</a>\n<a>x</a>\n</r>\n");
}

TEST(CompressRuns, SeveralRunsInOneProcessAreIndependent) {
  EXPECT_EQ(compress("<a>x</a><a>x</a>"), "<a>x</a><@0>");
  EXPECT_EQ(compress(""), "");
  // The same input again, after an empty run: had anything survived from the first run, the first
  // element could itself have become a reference.
  EXPECT_EQ(compress("<a>x</a><a>x</a>"), "<a>x</a><@0>");
  EXPECT_EQ(compress("hello world\n"), "hello world\n");
}

}  // namespace
