/*
 * Checks encode62 and decode62 first against fixed tables and then against each other. The digits
 * run 0-9, A-Z, a-z, and values wrap at 32 bits. A byte that is no digit counts as zero, keeps its
 * place and puts one message on standard error, which the tests capture and count. Decoded values
 * are compared as unsigned, since the upper half of the range is negative in an int32_t.
 */
#include "base62.h"

#include <gtest/gtest.h>

#include <string>

#include "stderr_capture.h"

namespace {

const std::string DIGIT_ERROR = "Error en el d\xED" "gito.\n";

// Counts matches that do not overlap. The needle must not be empty, or the search would never move
// on.
size_t count_of(const std::string& haystack, const std::string& needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

struct EncodeCase {
  uint32_t number;
  const char* numeral;
};

// 114 is 1 * 62 + 52, and digit 52 is "q", hence "1q". The pairs 61/62, 3843/3844 and
// 916132831/916132832 sit on either side of a new digit.
const EncodeCase ENCODE_CASES[] = {
    {0, "0"},          {9, "9"},           {10, "A"},
    {35, "Z"},         {36, "a"},          {61, "z"},
    {62, "10"},        {114, "1q"},        {3843, "zz"},
    {3844, "100"},     {916132831, "zzzzz"}, {916132832, "100000"},
    {2147483647, "2LKcb1"}, {4294967295u, "4gfFC3"},
};

TEST(Encode62, GivesTheNumeral) {
  for (const EncodeCase& c : ENCODE_CASES) {
    EXPECT_EQ(encode62(c.number), c.numeral) << c.number;
  }
}

struct DecodeCase {
  std::string text;
  uint32_t result;
  size_t messages;
};

// "4gfFC4" is 2^32 and wraps to 0; "zzzzzz" is 62^6 - 1 = 56800235583, which leaves 965660735
// modulo 2^32.
const DecodeCase DECODE_CASES[] = {
    {"", 0, 0},
    {"1q", 114, 0},
    {"007", 7, 0},
    {"4gfFC3", 4294967295u, 0},
    {"4gfFC4", 0, 0},
    {"zzzzzz", 965660735u, 0},
    {"1000000", 965660736u, 0},
    {"1-", 62, 1},
    {"-5", 5, 1},
    {"a#b", 36 * 3844 + 37, 1},
    // A zero byte, a blank and bytes above 0x7F are no digits either; each one is
    // reported and still takes up its place.
    {std::string("1\0" "2", 3), 1 * 3844 + 2, 1},
    {" 7", 7, 1},
    {"\x80\xFF", 0, 2},
    {"Zz\xED", 35 * 3844 + 61 * 62, 1},
};

TEST(Decode62, GivesTheValueAndReportsEveryByteThatIsNoDigit) {
  for (const DecodeCase& c : DECODE_CASES) {
    int32_t result = 0;
    std::string err = capture_stderr([&] { result = decode62(c.text); });
    EXPECT_EQ(static_cast<uint32_t>(result), c.result) << c.text;
    EXPECT_EQ(count_of(err, DIGIT_ERROR), c.messages) << c.text;
    EXPECT_EQ(err.size(), c.messages * DIGIT_ERROR.size()) << "only the messages: " << c.text;
  }
}

TEST(Decode62, MessageIsTheNineteenLatin1Bytes) {
  std::string err = capture_stderr([] { decode62("+"); });
  EXPECT_EQ(err, std::string("Error en el d") + '\xED' + "gito.\n");
  // 13 bytes, the 0xED, 5 more and the newline make 20.
  EXPECT_EQ(err.size(), 20u);
}

TEST(Base62, DecodeGivesBackEveryEncodedNumber) {
  // The edges of every digit count, and a spread of numbers between them.
  std::vector<uint32_t> numbers = {0, 1, 61, 4294967295u, 4294967294u};
  // The power needs 64 bits: 62^6 ends the loop here, but in 32 bits it would wrap to 965660736
  // and go on.
  for (uint64_t power = 62; power <= 4294967295u; power *= 62) {
    numbers.push_back(static_cast<uint32_t>(power - 1));
    numbers.push_back(static_cast<uint32_t>(power));
    numbers.push_back(static_cast<uint32_t>(power + 1));
  }
  // Also 64 bits wide, since a 32-bit n could never exceed the limit. The step gives 4296 numbers.
  for (uint64_t n = 0; n <= 4294967295u; n += 999983) numbers.push_back(static_cast<uint32_t>(n));

  for (uint32_t n : numbers) {
    std::string numeral = encode62(n);
    ASSERT_GE(numeral.size(), 1u);
    ASSERT_LE(numeral.size(), 6u);
    if (n != 0) {
      EXPECT_NE(numeral[0], '0') << n;
    }
    EXPECT_EQ(static_cast<uint32_t>(decode62(numeral)), n) << numeral;
  }
}

}  // namespace
