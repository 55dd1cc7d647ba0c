/*
 * Checks how a run ends: close_streams closes both streams of an Options record and gives 1
 * without a word when all went well, or -1 and a line on standard error when a read or write
 * failed. The tests bring real streams into each state first, using /dev/full for failed writes
 * and a directory for a failed read. They do not close the streams afterwards, since that is the
 * job of the function under test.
 */
#include "close_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "command_line.h"
#include "stderr_capture.h"
#include "test_files.h"

namespace {

// The names serve the messages only and need not be the paths that were opened; the tests pass
// short ones to get a fixed text.
Options streams(std::FILE* input, const char* input_name, std::FILE* output,
                const char* output_name) {
  Options options;
  options.input_name = keep_name(input_name);
  options.input = input;
  options.output_name = keep_name(output_name);
  options.output = output;
  return options;
}

TEST(CloseStreams, ACompleteRunClosesBothAndGivesOne) {
  TempDir dir;
  write_file(dir.file("in"), "abc");
  std::FILE* in = std::fopen(dir.file("in").c_str(), "rb");
  std::FILE* out = std::fopen(dir.file("out").c_str(), "wb");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  // Reads up to the end of the file, as a full run does, which must not be taken for a failed
  // read.
  while (std::fgetc(in) != EOF) {
  }
  std::fputs("written", out);
  int status = 0;
  std::string err = capture_stderr([&] { status = close_streams(streams(in, "in", out, "out")); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "");
  EXPECT_EQ(read_file(dir.file("out")), "written") << "the buffered bytes reach the file";
}

TEST(CloseStreams, AFailedLastWriteIsReportedWithItsReason) {
  // The bytes wait in the buffer, so only the flush at the end meets the full disk.
  std::FILE* in = std::fopen("/dev/null", "rb");
  std::FILE* out = std::fopen("/dev/full", "wb");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  std::fputs("lost", out);
  int status = 0;
  std::string err =
      capture_stderr([&] { status = close_streams(streams(in, "/dev/null", out, "out.vnt")); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(err, std::string("error writing out.vnt: ") + std::strerror(ENOSPC) + "\n");
}

TEST(CloseStreams, AnEarlierFailedWriteIsReported) {
  std::FILE* in = std::fopen("/dev/null", "rb");
  std::FILE* out = std::fopen("/dev/full", "wb");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  // Without a buffer the write fails at once, before close_streams is called. Nothing is left to
  // flush then, so the failure has to be known from the stream's error flag.
  std::setvbuf(out, nullptr, _IONBF, 0);
  EXPECT_EQ(std::fputc('x', out), EOF);
  int status = 0;
  std::string err =
      capture_stderr([&] { status = close_streams(streams(in, "/dev/null", out, "out.vnt")); });
  EXPECT_EQ(status, -1);
  // Only the start is compared; whatever follows the name is left open, as long as it stays on one
  // line.
  EXPECT_EQ(err.rfind("error writing out.vnt", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
}

TEST(CloseStreams, AFailedReadIsReported) {
  TempDir dir;
  // A directory opens for reading here, but every read of it fails.
  std::FILE* in = std::fopen(dir.path().c_str(), "rb");
  std::FILE* out = std::fopen(dir.file("out").c_str(), "wb");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  // The read has to come first, because it is what sets the error flag that close_streams is to
  // find.
  EXPECT_EQ(std::fgetc(in), EOF);
  ASSERT_TRUE(std::ferror(in));
  int status = 0;
  std::string err = capture_stderr([&] { status = close_streams(streams(in, "dir", out, "out")); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(err, "error reading dir\n");
}

}  // namespace
