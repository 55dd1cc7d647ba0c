// Taking out of tokens what the transformed text cannot carry.
#include "intake.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* name;
  std::string before;  // what the text held already
  bool after_angle;    // the copy's state at its end, its "<" at input offset 99
  std::string token;   // at input offset 100
  std::string expected;
  std::vector<uint64_t> nul_bytes;
  std::vector<uint64_t> angles;
  bool after_angle_then;
};

TEST(AppendCarried, DropsNulBytesAndTheAngleOfEveryReadableBackReference) {
  using namespace std::string_literals;
  const Case cases[] = {
      {"plain word", "", false, "hello", "hello", {}, {}, false},
      {"long plain run", "", false, "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz", {}, {}, false},
      {"NUL bytes only", "", false, "\0\0"s, "", {100, 101}, {}, false},
      {"NUL inside a value", "", false, "<a b='x\0y'>"s, "<a b='xy'>", {107}, {}, false},
      {"NUL late in a long token", "", false, "<a b='xxxxxxxxxxxxxxxx\0y'>"s, "<a b='xxxxxxxxxxxxxxxxy'>", {122}, {}, false},
      {"'<@' in a value", "", false, "<a b='<@5>'>", "<a b='@5>'>", {}, {106}, false},
      {"'<@' in a comment", "", false, "<!-- <@ x -->", "<!-- @ x -->", {}, {105}, false},
      {"'<<@' is read literally", "", false, "x<<@5>", "x<<@5>", {}, {}, false},
      {"'<<<@' is not", "", false, "x<<<@5>", "x<<@5>", {}, {103}, false},
      {"'<' ends the text", "x", false, "<", "x<", {}, {}, true},
      {"'@' after a '<' of the text before", "x<", true, "@", "x@", {}, {99}, false},
      {"other byte after a '<' before", "x<", true, " @", "x< @", {}, {}, false},
      {"NUL between '<' and '@'", "", false, "<\0@>"s, "@>", {101}, {100}, false},
      {"NUL after a '<' before, then '@'", "x<", true, "\0@"s, "x@", {100}, {99}, false},
      {"two losses in one token", "", false, "<a b='<@' c='<@'>", "<a b='@' c='@'>", {}, {106, 113}, false},
      {"tag start leaves the copy at rest", "", false, "<a>", "<a>", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = c.before;
    CopyState state;
    state.after_angle = c.after_angle;
    state.angle_at = 99;
    IntakeLosses losses;
    append_carried(out, c.token.data(), c.token.size(), 100, state, losses);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(losses.nul_bytes, c.nul_bytes);
    EXPECT_EQ(losses.angles, c.angles);
    EXPECT_EQ(state.after_angle, c.after_angle_then);
  }
}

// Every byte string, cut anywhere into two tokens, gives what the whole gives.
TEST(AppendCarried, CutsBetweenTokensChangeNothing) {
  const std::string alphabet[] = {"<", "@", "x", std::string(1, '\0'), ">"};
  for (int code = 0; code < 5 * 5 * 5 * 5 * 5; ++code) {
    std::string bytes;
    for (int i = 0, n = code; i < 5; ++i, n /= 5) bytes += alphabet[n % 5];
    std::string whole;
    CopyState whole_state;
    IntakeLosses all;
    append_carried(whole, bytes.data(), bytes.size(), 0, whole_state, all);
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      std::string pieces;
      CopyState state;
      IntakeLosses losses;
      append_carried(pieces, bytes.data(), cut, 0, state, losses);
      append_carried(pieces, bytes.data() + cut, bytes.size() - cut, cut, state, losses);
      ASSERT_EQ(pieces, whole) << "code " << code << " cut " << cut;
      ASSERT_EQ(state.after_angle, whole_state.after_angle);
      ASSERT_EQ(losses.nul_bytes, all.nul_bytes);
      ASSERT_EQ(losses.angles, all.angles);
    }
    // What is left never holds NUL, nor "<@" where the copy would read a back-reference.
    ASSERT_EQ(whole.find('\0'), std::string::npos);
    bool angle = false;
    for (char c : whole) {
      ASSERT_FALSE(angle && c == '@') << "code " << code;
      angle = !angle && c == '<';
    }
    // Each offset named is a byte of its kind.
    for (uint64_t at : all.nul_bytes) ASSERT_EQ(bytes[at], '\0');
    for (uint64_t at : all.angles) ASSERT_EQ(bytes[at], '<');
  }
}

// The shortcut that takes a token as it stands must never pass one that the full intake
// would change, for every short token over the bytes that matter, from either state of
// the copy; and it must pass every token without NUL or "<" (or, after a "<", "@").
TEST(CarriedWhole, AgreesWithTheFullIntake) {
  const std::string alphabet[] = {"<", "@", "x", std::string(1, '\0'), ">", "/"};
  std::string bytes;
  for (int length = 0; length <= 6; ++length) {
    int combinations = 1;
    for (int i = 0; i < length; ++i) combinations *= 6;
    for (int code = 0; code < combinations; ++code) {
      bytes.clear();
      for (int i = 0, n = code; i < length; ++i, n /= 6) bytes += alphabet[n % 6];
      for (bool after_angle : {false, true}) {
        // After a "<", the text already ends with it.
        const std::string before = after_angle ? "<" : "";
        std::string carried = before;
        CopyState state;
        state.after_angle = after_angle;
        IntakeLosses losses;
        append_carried(carried, bytes.data(), bytes.size(), 1, state, losses);
        const bool whole = losses.empty() && carried == before + bytes;
        const bool passed = carried_whole(bytes.data(), bytes.size(), after_angle);
        ASSERT_TRUE(!passed || whole)
            << "code " << code << " length " << length << " after_angle " << after_angle;
        const bool plain = bytes.find_first_of(std::string("<\0", 2)) == std::string::npos &&
                           !(after_angle && !bytes.empty() && bytes[0] == '@');
        if (plain) {
          ASSERT_TRUE(passed) << "code " << code << " length " << length;
        }
      }
    }
  }
}

// The word-wise search for NUL or "<" against a byte-wise one: every length up to a few
// words, every start, each special byte at every place, with plain bytes of every kind
// around it (high bytes too, which a word-wise test for zero bytes must not mistake).
TEST(NextSpecial, FindsTheFirstNulOrAngleLikeAByteWiseSearch) {
  const char specials[] = {'\0', '<'};
  const char fillers[] = {'x', '\x80', '\xFF', '\x01', '=', '>', '@'};
  for (size_t length = 0; length <= 26; ++length) {
    for (char filler : fillers) {
      for (size_t at = 0; at <= length; ++at) {  // at == length: no special byte
        for (char special : specials) {
          std::string bytes(length, filler);
          if (at < length) bytes[at] = special;
          if (at + 2 < length) bytes[at + 2] = special == '<' ? '\0' : '<';  // a later one
          for (size_t from = 0; from <= length; ++from) {
            size_t expected = from;
            while (expected < length && bytes[expected] != '\0' && bytes[expected] != '<') ++expected;
            // A copy of exactly the bytes, so that a read past them shows under the sanitizer.
            const std::unique_ptr<char[]> exact(new char[length == 0 ? 1 : length]);
            std::memcpy(exact.get(), bytes.data(), length);
            ASSERT_EQ(intake_detail::next_special(exact.get(), from, length), expected)
                << "length " << length << " at " << at << " from " << from;
          }
        }
      }
    }
  }
}

}  // namespace
