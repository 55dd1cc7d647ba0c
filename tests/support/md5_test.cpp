/*
 * Feeds known bytes to MD5 as pointer and length, string view, C file or stream, and compares the
 * resulting text or raw bytes with fixed digests. Several tests share the 3000 bytes made by
 * pattern, so one constant is the answer that different ways of feeding must all reach. Bytes go
 * in before finalize and results come out after it; the tests that break this order use
 * capture_stderr to check the message and then check that the digest still gives the right result.
 * The constructors that take a file or a stream need no finalize call before the text is read.
 */
#include "md5.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "stderr_capture.h"
#include "test_files.h"

namespace {

// Feeds the whole message in one update. The length is narrowed to 32 bits, so a message must stay
// below 4 GiB.
std::string digest_of(const std::string& bytes) {
  MD5 digest;
  digest.update(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  digest.finalize();
  return digest.hex_digest();
}

// Byte i is (i * 7 + 3) mod 256: zeros, bytes above 0x7F and no period of 64.
std::string pattern(size_t length) {
  std::string bytes(length, '\0');
  // Byte 36 is 255 and byte 37 wraps from 262 to 6. The first zero is byte 219, where 219 * 7 + 3
  // = 1536 = 6 * 256. As 7 is odd, the sequence repeats only after 256 bytes.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + 3) % 256);
  return bytes;
}
const char* const PATTERN_3000_DIGEST = "bb3132c5a6978faf98b3c4c00122cc2f";

struct DigestCase {
  std::string message;
  const char* digest;
};

TEST(MD5, GivesTheDigestsOfTheReferenceSuite) {
  const DigestCase suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const DigestCase& c : suite) EXPECT_EQ(digest_of(c.message), c.digest) << c.message;
}

TEST(MD5, PadsEveryLengthAroundTheBlockEdges) {
  // 55 and 119 bytes leave room for one pad byte only; 56 and 120 need a whole
  // extra block; 63 and 64 sit on either side of a block edge.
  const DigestCase cases[] = {
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
      {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
  };
  for (const DigestCase& c : cases) EXPECT_EQ(digest_of(c.message), c.digest) << c.message.size();
}

TEST(MD5, LengthDecidesWhereTheInputEnds) {
  // One zero byte must not count as the empty message, as it would if the input ended at a
  // terminator.
  EXPECT_EQ(digest_of(std::string(1, '\0')), "93b885adfe0da089cdf634904fd59f71");
  EXPECT_EQ(digest_of(pattern(3000)), PATTERN_3000_DIGEST);
}

TEST(MD5, AnySplitOfTheBytesGivesTheSameDigest) {
  const std::string bytes = pattern(3000);
  // Piece lengths, cycled until the bytes run out.
  const std::vector<std::vector<uint32_t>> splits = {
      {1},
      {0, 7, 0},
      {64},
      {63, 1},
      {60, 4, 64, 128},
      {130, 200, 1},
      {3000},
      {2999, 0, 1},
      {17, 1000, 33},
  };
  for (const std::vector<uint32_t>& split : splits) {
    MD5 digest;
    size_t at = 0;
    // Advances k even for a piece of length 0, so {0, 7, 0} moves on through its list. Each split
    // needs at least one nonzero length, or the loop would not end.
    for (size_t k = 0; at < bytes.size(); ++k) {
      uint32_t length = split[k % split.size()];
      // Cuts the last piece to what is left. With {17, 1000, 33}, two cycles and a 17 bring at to
      // 2117, so the next 1000 becomes 883.
      if (length > bytes.size() - at) length = static_cast<uint32_t>(bytes.size() - at);
      digest.update(reinterpret_cast<const uint8_t*>(bytes.data()) + at, length);
      at += length;
    }
    digest.finalize();
    EXPECT_EQ(digest.hex_digest(), PATTERN_3000_DIGEST) << "split starting " << split[0];
  }
}

TEST(MD5, CountsBitsPastTheLowWord) {
  // 2^29 bytes are 2^32 bits: the length carries into the high word of the count.
  const std::string piece = pattern(65536);
  MD5 digest;
  // 8193 pieces of 65536 bytes are 2^29 + 65536 bytes. With the five bytes fed after them the
  // message has 2^32 + 524328 bits, so the high word is 1 and the low word 524328.
  for (int k = 0; k < 8193; ++k) digest.update(piece.data(), static_cast<uint32_t>(piece.size()));
  digest.update(piece.data(), 5);
  digest.finalize();
  EXPECT_EQ(digest.hex_digest(), "52c25da42479785122e616a90e72242d");
}

TEST(MD5, TextFormsFeedTheSameBytes) {
  const std::string bytes = pattern(3000);
  MD5 by_pointer;
  by_pointer.update(bytes.data(), static_cast<uint32_t>(bytes.size()));
  by_pointer.finalize();
  MD5 by_view;
  by_view.update(std::string_view(bytes));
  by_view.finalize();
  EXPECT_EQ(by_pointer.hex_digest(), PATTERN_3000_DIGEST);
  EXPECT_EQ(by_view.hex_digest(), PATTERN_3000_DIGEST);
}

TEST(MD5, NoUpdateGivesTheDigestOfTheEmptyMessage) {
  MD5 digest;
  digest.finalize();
  EXPECT_EQ(digest.hex_digest(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5, DigestTextsAreSeparateAndEqual) {
  MD5 digest;
  digest.update("a", 1);
  digest.finalize();
  std::string first = digest.hex_digest();
  std::string second = digest.hex_digest();
  EXPECT_EQ(first, "0cc175b9c0f1b6a831c399e269772661");  // first byte 0x0c keeps its "0"
  EXPECT_EQ(first, second);
  // Equal text in separate storage: a second call must not hand out or overwrite the buffer of the
  // first.
  EXPECT_NE(static_cast<const void*>(first.data()), static_cast<const void*>(second.data()));
}

TEST(MD5, RawDigestHoldsTheSixteenBytesOfTheText) {
  MD5 digest;
  digest.update("abc", 3);
  digest.finalize();
  std::vector<uint8_t> raw = digest.raw_digest();
  ASSERT_EQ(raw.size(), 16u);
  char text[33];
  // Size 3 covers two digits and the terminator. Each terminator is overwritten by the next pair,
  // and the last one lands in text[32].
  for (int k = 0; k < 16; ++k) std::snprintf(text + 2 * k, 3, "%02x", raw[k]);
  EXPECT_EQ(std::string(text), digest.hex_digest());
}

// Compared with the whole captured text, so spacing, line end and any additional output count.
const char* const UPDATE_MESSAGE = "MD5::update:  No se puede actualizar una firma finalizada!\n";
const char* const FINALIZE_MESSAGE = "MD5::finalize:  Ya se ha finalizado la firma!\n";
const char* const HEX_MESSAGE =
    "MD5::hex_digest:  No se puede obtener la firma si no se ha finalizado el proceso!\n";
const char* const RAW_MESSAGE =
    "MD5::raw_digest:  No se puede obtener la firma si no se ha finalizado el proceso!\n";

TEST(MD5, FeedingOrFinishingAFinishedDigestIsReportedAndChangesNothing) {
  MD5 digest;
  digest.update("abc", 3);
  digest.finalize();
  EXPECT_EQ(capture_stderr([&] { digest.update("more", 4); }), UPDATE_MESSAGE);
  EXPECT_EQ(capture_stderr([&] { digest.update(std::string_view("more")); }), UPDATE_MESSAGE);
  EXPECT_EQ(capture_stderr([&] { digest.finalize(); }), FINALIZE_MESSAGE);
  // Still the digest of "abc": neither the refused bytes nor the second finalize altered it.
  EXPECT_EQ(digest.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5, AskingAnOpenDigestForItsResultIsReportedAndLeavesItOpen) {
  MD5 digest;
  digest.update("ab", 2);
  // Both results start out non-empty, so the checks for empty ones prove that the calls returned
  // something empty.
  std::string text = "unset";
  std::vector<uint8_t> raw = {1};
  EXPECT_EQ(capture_stderr([&] { text = digest.hex_digest(); }), HEX_MESSAGE);
  EXPECT_EQ(capture_stderr([&] { raw = digest.raw_digest(); }), RAW_MESSAGE);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(raw.empty());

  // The refused requests must not have padded or closed the digest: "ab" followed by "c" still
  // gives the digest of "abc".
  digest.update("c", 1);
  digest.finalize();
  EXPECT_EQ(digest.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5, OutputOperatorWritesTheTextWithNoLineEnd) {
  MD5 finished;
  finished.update("abc", 3);
  finished.finalize();
  std::ostringstream out;
  out << finished << '|';
  EXPECT_EQ(out.str(), "900150983cd24fb0d6963f7d28e17f72|");

  MD5 open;
  std::ostringstream nothing;
  EXPECT_EQ(capture_stderr([&] { nothing << open; }), HEX_MESSAGE);
  EXPECT_EQ(nothing.str(), "");
}

TEST(MD5, DigestsAFileAndClosesIt) {
  TempDir dir;
  std::string path = dir.file("bytes");
  write_file(path, pattern(3000));

  std::FILE* fed = std::fopen(path.c_str(), "rb");
  ASSERT_NE(fed, nullptr);
  // Taken before the update, because the FILE must not be used once it has been closed.
  int fed_descriptor = fileno(fed);
  MD5 by_update;
  by_update.update(fed);
  // F_GETFD fails with -1 on a descriptor that is not open. The check comes before any other file
  // is opened, since a new one could reuse the number.
  EXPECT_EQ(fcntl(fed_descriptor, F_GETFD), -1) << "the file should be closed";
  by_update.finalize();
  EXPECT_EQ(by_update.hex_digest(), PATTERN_3000_DIGEST);

  std::FILE* constructed = std::fopen(path.c_str(), "rb");
  ASSERT_NE(constructed, nullptr);
  int constructed_descriptor = fileno(constructed);
  MD5 at_once(constructed);
  EXPECT_EQ(fcntl(constructed_descriptor, F_GETFD), -1) << "the file should be closed";
  // Read without a finalize call: the constructor has already finished the digest.
  EXPECT_EQ(at_once.hex_digest(), PATTERN_3000_DIGEST);
}

TEST(MD5, AFileThatCannotBeReadCountsAsEmpty) {
  TempDir dir;
  // A directory opens for reading here, but every read of it fails.
  std::FILE* unreadable = std::fopen(dir.path().c_str(), "rb");
  ASSERT_NE(unreadable, nullptr);
  MD5 digest(unreadable);
  EXPECT_EQ(digest.hex_digest(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5, DigestsAStreamIncludingItsShortLastRead) {
  std::istringstream fed(pattern(3000));
  MD5 by_update;
  // A read that reaches the end early sets failbit although it delivered bytes; those bytes must
  // still be counted.
  by_update.update(fed);
  by_update.finalize();
  EXPECT_EQ(by_update.hex_digest(), PATTERN_3000_DIGEST);

  std::istringstream constructed(pattern(3000));
  MD5 at_once(constructed);
  EXPECT_EQ(at_once.hex_digest(), PATTERN_3000_DIGEST);
}

TEST(MD5, AStreamThatIsNotGoodFeedsNothing) {
  std::istringstream failed("abc");
  // The text is still unread in the stream, so only its state can keep the bytes out of the
  // digest.
  failed.setstate(std::ios::failbit);
  MD5 digest(failed);
  EXPECT_EQ(digest.hex_digest(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5, CopiesAreIndependent) {
  MD5 original;
  original.update("ab", 2);
  // Copied with two bytes already fed, so the copy must carry its own pending bytes: the "c" added
  // to the original must not show up in it.
  MD5 copy = original;
  original.update("c", 1);
  original.finalize();
  copy.finalize();
  EXPECT_EQ(original.hex_digest(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(copy.hex_digest(), "187ef4436122d1cc2f40dc2b92f0eba0");  // "ab"
}

}  // namespace
