// The small pieces of the decompressor: the offset set, the digit text and the
// positional reader, each against a plain reference.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "base62.h"
#include "digit_text.h"
#include "file_reader.h"
#include "offset_set.h"
#include "test_files.h"

namespace {

TEST(OffsetSet, AgreesWithAnOrderedSetThroughRandomInsertsAndErases) {
  // Few distinct values, so that runs of collisions form and erasures shift them.
  std::mt19937 random(7);
  OffsetSet set;
  std::set<uint32_t> reference;
  for (int step = 0; step < 200000; ++step) {
    uint32_t value = random() % 3000;
    // value % 3 is 0 to 2, so these steps use 0xFFFFFFFD to 0xFFFFFFFF.
    if (step % 7 == 0) value = 0xFFFFFFFFu - value % 3;  // the free-slot marker and beside it
    if (reference.count(value)) {
      // A present value is erased half of the time and an absent one is always inserted, so the
      // set settles near two thirds of the 3000 values and keeps changing instead of filling up.
      if (random() % 2) {
        set.erase(value);
        reference.erase(value);
      } else {
        ASSERT_FALSE(set.insert(value)) << step;
      }
    } else {
      ASSERT_TRUE(set.insert(value)) << step;
      reference.insert(value);
    }
    // The probe is drawn apart from the value just changed, so an entry lost while another was
    // erased is noticed close to the step that lost it.
    uint32_t probe = random() % 3000;
    ASSERT_EQ(set.contains(probe), reference.count(probe) == 1) << step;
    ASSERT_EQ(set.contains(0xFFFFFFFFu), reference.count(0xFFFFFFFFu) == 1) << step;
  }
  for (uint32_t value : reference) EXPECT_TRUE(set.contains(value));
  // The reference is left whole while the set is emptied, so the last loop can still ask for each
  // erased value.
  for (uint32_t value : reference) set.erase(value);
  for (uint32_t value : reference) EXPECT_FALSE(set.contains(value));
}

TEST(OffsetSet, HoldsAMillionNearbyOffsets) {
  OffsetSet set;
  // The spacing is that of hidden_chain: a head of 9 bytes, then 17 for each element. The largest
  // offset is 9 + 17 * 999999 = 16999992.
  for (uint32_t i = 0; i < 1000000; ++i) set.insert(9 + 17 * i);
  EXPECT_TRUE(set.contains(9 + 17 * 999999u));
  EXPECT_FALSE(set.contains(10));
  // Erases in the reverse order of insertion, as nested expansions end. The comparison uses the
  // value before the decrement, so the unsigned counter gives the body 999999 down to 0.
  for (uint32_t i = 1000000; i-- > 0;) set.erase(9 + 17 * i);
  EXPECT_FALSE(set.contains(9));
}

TEST(DigitText, DecodesAsTheWholeTextWould) {
  // "4gfFC3" is 4294967295, the largest 32-bit number, and "4gfFC4" wraps to 0. The last text
  // splits its literal so that the escape does not take the digit 2 with it, and gives its length
  // because it holds a NUL.
  const std::string texts[] = {
      "",
      "4",
      "04",
      "1q",
      "4gfFC3",
      "4gfFC4",
      std::string(31, '0') + "z",
      std::string(200, '7'),
      std::string(64, '1') + "-" + std::string(31, '1'),
      std::string(1000, 'z') + "ab",
      "a#b",
      std::string("1\0" "2", 3),
  };
  // Fed byte by byte, whole, and in runs of 7, as the copy and the extractor feed it.
  for (size_t run : {size_t{1}, size_t{0}, size_t{7}}) {
    for (const std::string& text : texts) {
      DigitText digits;
      if (run == 1) {
        for (char byte : text) digits.push(byte);
      } else {
        // One more than the size passes the text in a single piece and keeps the step above zero
        // when the text is empty.
        size_t step = run == 0 ? text.size() + 1 : run;
        for (size_t at = 0; at < text.size(); at += step) digits.append(std::string_view(text).substr(at, step));
      }
      ::testing::internal::CaptureStderr();
      // Each decoding runs under its own capture, so the error reports can be compared as well as
      // the numbers.
      uint32_t got = digits.decode();
      std::string got_err = ::testing::internal::GetCapturedStderr();
      ::testing::internal::CaptureStderr();
      uint32_t expected = static_cast<uint32_t>(decode62(text));
      std::string expected_err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(got, expected) << text << " in runs of " << run;
      EXPECT_EQ(got_err, expected_err) << text << " in runs of " << run;
    }
  }
}

TEST(DigitText, StartsAfreshWhenCleared) {
  DigitText digits;
  // None of these bytes is a digit, so if clear left anything behind, the decoding below would
  // give another number or report an error.
  for (int i = 0; i < 100; ++i) digits.push('-');
  digits.clear();
  digits.push('5');
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(digits.decode(), 5u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// open_with writes the bytes to a file and leaves it open in descriptor_. TearDown closes it,
// unless the test has closed it already and put back -1.
class FileReaderTest : public ::testing::Test {
 protected:
  void open_with(const std::string& bytes) {
    bytes_ = bytes;
    path_ = dir_.file("reader.bin");
    write_file(path_, bytes);
    descriptor_ = open(path_.c_str(), O_RDONLY);
    ASSERT_GE(descriptor_, 0);
  }
  void TearDown() override {
    if (descriptor_ >= 0) close(descriptor_);
  }
  TempDir dir_;
  std::string path_;
  std::string bytes_;
  int descriptor_ = -1;
};

TEST_F(FileReaderTest, ReadsEveryByteAcrossBlocksAndJumps) {
  // Three blocks and a bit, with every byte value, read from scattered positions.
  std::string bytes;
  // 131 is odd, so each run of 256 bytes holds all 256 values, 0xFF among them, which must not be
  // mistaken for the end.
  for (size_t i = 0; i < 3 * FileReader::BLOCK_SIZE + 77; ++i) bytes += static_cast<char>(i * 131 % 256);
  open_with(bytes);
  FileReader reader(descriptor_, 0, path_);
  std::mt19937 random(3);
  for (int jump = 0; jump < 2000; ++jump) {
    // Up to 9 positions past the end are tried too; reading there must give END and leave the
    // position where it was.
    uint64_t at = random() % (bytes.size() + 10);
    reader.seek(at);
    for (int i = 0; i < 40; ++i, ++at) {
      int byte = reader.get();
      if (at >= bytes.size()) {
        ASSERT_EQ(byte, FileReader::END) << at;
        ASSERT_EQ(reader.position(), at);
        break;
      }
      // get returns bytes as 0 to 255, while a plain char may be negative, hence the cast.
      ASSERT_EQ(byte, static_cast<unsigned char>(bytes[at])) << at;
      ASSERT_EQ(reader.position(), at + 1);
    }
  }
  EXPECT_FALSE(reader.failed());
}

TEST_F(FileReaderTest, CopiesRunsUpToAStopByte) {
  // With "bc" the first block is exactly full, so the '<' is the first byte of the second block.
  std::string bytes(FileReader::BLOCK_SIZE - 2, 'a');
  bytes += "bc<d" + std::string(FileReader::BLOCK_SIZE * 2, 'e') + "<f";
  open_with(bytes);
  FileReader reader(descriptor_, 0, path_);
  std::string out;
  // copy_run stops at the end of the block with MORE, before it has met the '<'. The next call
  // takes the '<' itself, so get goes on with 'd'.
  EXPECT_EQ(reader.copy_run('<', out), FileReader::MORE);
  EXPECT_EQ(out, std::string(FileReader::BLOCK_SIZE - 2, 'a') + "bc");
  EXPECT_EQ(reader.copy_run('<', out), '<');
  EXPECT_EQ(reader.get(), 'd');
  out.clear();
  // Unlike copy_run, copy_until goes on over block borders until it meets the stop byte or the
  // end.
  EXPECT_EQ(reader.copy_until('<', out), '<');
  EXPECT_EQ(out, std::string(FileReader::BLOCK_SIZE * 2, 'e'));
  out.clear();
  EXPECT_EQ(reader.copy_until('<', out), FileReader::END);
  EXPECT_EQ(out, "f");
  EXPECT_EQ(reader.get(), FileReader::END);
}

TEST_F(FileReaderTest, CountsPositionsFromTheBase) {
  open_with("headerTEXT");
  FileReader reader(descriptor_, 6, path_);
  reader.seek(0);
  std::string out;
  EXPECT_EQ(reader.copy_until('\n', out), FileReader::END);
  EXPECT_EQ(out, "TEXT");
  // Position 4 is byte 10 of the file, just after "TEXT".
  reader.seek(4);
  EXPECT_EQ(reader.get(), FileReader::END);
}

TEST_F(FileReaderTest, FindsTheEndOfTheLastByteOfAKind) {
  struct Case {
    std::string bytes;
    uint64_t base;
    uint64_t expected;
  };
  // The expected value is one past the last '>', or 0 if there is none. In "a>b>c" it stands at 3,
  // which gives 4; in ">>>abc>de" with base 3 it stands at byte 6, which gives 6 - 3 + 1 = 4.
  const Case cases[] = {
      {"", 0, 0},
      {"abc", 0, 0},
      {">", 0, 1},
      {"a>b>c", 0, 4},
      {">" + std::string(3 * FileReader::BLOCK_SIZE + 5, 'x'), 0, 1},
      {std::string(FileReader::BLOCK_SIZE, 'x') + ">" + std::string(FileReader::BLOCK_SIZE - 1, 'x'),
       0, FileReader::BLOCK_SIZE + 1},
      // Positions count from the base, and bytes before it are not looked at.
      {">>>abc>de", 3, 4},
      {">>>abc", 3, 0},
      {">>", 5, 0},
  };
  for (const Case& c : cases) {
    open_with(c.bytes);
    FileReader reader(descriptor_, c.base, path_);
    EXPECT_EQ(reader.end_of_last('>'), c.expected) << c.bytes.size() << " bytes, base " << c.base;
    close(descriptor_);
    // Keeps TearDown from closing the last descriptor a second time.
    descriptor_ = -1;
  }
}

TEST_F(FileReaderTest, ReportsAFailedReadOnceAndCountsItAsTheEnd) {
  // A directory opens for reading, but reading it fails.
  int descriptor = open(dir_.path().c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  FileReader reader(descriptor, 0, "the-directory");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(reader.get(), FileReader::END);
  // Moves away so that another read is asked for; the message must still come only once.
  reader.seek(100);
  EXPECT_EQ(reader.get(), FileReader::END);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(err.rfind("cannot read the-directory: ", 0), 0u) << err;
  // The first line end is also the last byte, so there is exactly one line.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  close(descriptor);
}

}  // namespace
