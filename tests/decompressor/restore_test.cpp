// restore_document as library code, against the plain reading on many short files.
#include "decompressor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "oracle.h"
#include "test_files.h"

namespace {

// Restores `path` into `out_path` the way unvorn does for two file names.
bool restore_file(const std::string& path, const std::string& out_path) {
  Options options;
  options.input_name = const_cast<char*>(path.c_str());
  options.input = std::fopen(path.c_str(), "rb");
  options.output_name = const_cast<char*>(out_path.c_str());
  options.output = std::fopen(out_path.c_str(), "wb");
  // EXPECT is used because ASSERT returns without a value, which a function returning bool does
  // not allow.
  EXPECT_NE(options.input, nullptr);
  EXPECT_NE(options.output, nullptr);
  bool restored = restore_document(options);
  std::fclose(options.input);
  // Closing flushes the output, and the caller reads the file by name right after this returns.
  std::fclose(options.output);
  return restored;
}

TEST(RestoreDocument, AgreesWithThePlainReadingOnShortRandomFiles) {
  // The pieces are chosen to form markers, tags and broken halves of both. The NUL is built by
  // count, since the literal "\0" would convert to an empty string.
  const std::string pieces[] = {"<", ">", "@", "<@", "<<", "0", "3", "9", " ", "a", "x",
                                "<a>", "</a>", "<b>", "/>", "<?", "<!--", std::string(1, '\0'),
                                "\xFF", "\n"};
  std::mt19937 random(99);
  TempDir dir;
  std::string path = dir.file("in.vnt");
  std::string out_path = dir.file("out");
  for (int round = 0; round < 2000; ++round) {
    std::string file;
    // At most 16 pieces of at most 4 bytes make 64 bytes, so the small digits often point inside
    // the file.
    size_t count = 1 + random() % 16;
    for (size_t i = 0; i < count; ++i) file += pieces[random() % (sizeof pieces / sizeof *pieces)];
    write_file(path, file);
    ::testing::internal::CaptureStderr();
    bool restored = restore_file(path, out_path);
    std::string err = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    std::string expected = oracle_restore(file);
    std::string expected_err = ::testing::internal::GetCapturedStderr();
    // Unclosed tags, bad digits and cycles are no failure: restoring must succeed for each of
    // these files.
    ASSERT_TRUE(restored);
    ASSERT_EQ(read_file(out_path), expected) << ::testing::PrintToString(file);
    // Digit reports match; cut reports come only from the decompressor.
    size_t digit_reports = 0;
    for (size_t at = err.find("Error en el"); at != std::string::npos; at = err.find("Error en el", at + 1))
      ++digit_reports;
    size_t expected_reports = 0;
    for (size_t at = expected_err.find("Error en el"); at != std::string::npos;
         at = expected_err.find("Error en el", at + 1))
      ++expected_reports;
    // The counts can agree only while oracle_restore keeps its cache; without it, a repeated
    // marker would report the bad digits inside its element again.
    ASSERT_EQ(digit_reports, expected_reports) << ::testing::PrintToString(file);
  }
}

}  // namespace
