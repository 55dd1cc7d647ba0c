// Taking out of tokens what the transformed text cannot carry.
#include "intake.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  std::string before;  // what the text held already
  bool after_angle;    // the copy's state at its end
  std::string token;
  std::string expected;
  uint32_t nul_bytes;
  uint32_t angles;
  bool after_angle_then;
};

TEST(AppendCarried, DropsNulBytesAndTheAngleOfEveryReadableBackReference) {
  using namespace std::string_literals;
  const Case cases[] = {
      {"plain word", "", false, "hello", "hello", 0, 0, false},
      {"long plain run", "", false, "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz", 0, 0, false},
      {"NUL bytes only", "", false, "\0\0"s, "", 2, 0, false},
      {"NUL inside a value", "", false, "<a b='x\0y'>"s, "<a b='xy'>", 1, 0, false},
      {"NUL late in a long token", "", false, "<a b='xxxxxxxxxxxxxxxx\0y'>"s, "<a b='xxxxxxxxxxxxxxxxy'>", 1, 0, false},
      {"'<@' in a value", "", false, "<a b='<@5>'>", "<a b='@5>'>", 0, 1, false},
      {"'<@' in a comment", "", false, "<!-- <@ x -->", "<!-- @ x -->", 0, 1, false},
      {"'<<@' is read literally", "", false, "x<<@5>", "x<<@5>", 0, 0, false},
      {"'<<<@' is not", "", false, "x<<<@5>", "x<<@5>", 0, 1, false},
      {"'<' ends the text", "x", false, "<", "x<", 0, 0, true},
      {"'@' after a '<' of the text before", "x<", true, "@", "x@", 0, 1, false},
      {"other byte after a '<' before", "x<", true, " @", "x< @", 0, 0, false},
      {"NUL between '<' and '@'", "", false, "<\0@>"s, "@>", 1, 1, false},
      {"NUL after a '<' before, then '@'", "x<", true, "\0@"s, "x@", 1, 1, false},
      {"two losses in one token", "", false, "<a b='<@' c='<@'>", "<a b='@' c='@'>", 0, 2, false},
      {"tag start leaves the copy at rest", "", false, "<a>", "<a>", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = c.before;
    bool after_angle = c.after_angle;
    const IntakeLosses losses = append_carried(out, c.token.data(), c.token.size(), after_angle);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(losses.nul_bytes, c.nul_bytes);
    EXPECT_EQ(losses.angles, c.angles);
    EXPECT_EQ(after_angle, c.after_angle_then);
  }
}

// Every byte string, cut anywhere into two tokens, gives what the whole gives.
TEST(AppendCarried, CutsBetweenTokensChangeNothing) {
  const std::string alphabet[] = {"<", "@", "x", std::string(1, '\0'), ">"};
  for (int code = 0; code < 5 * 5 * 5 * 5 * 5; ++code) {
    std::string bytes;
    for (int i = 0, n = code; i < 5; ++i, n /= 5) bytes += alphabet[n % 5];
    std::string whole;
    bool whole_state = false;
    const IntakeLosses all = append_carried(whole, bytes.data(), bytes.size(), whole_state);
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      std::string pieces;
      bool state = false;
      IntakeLosses first = append_carried(pieces, bytes.data(), cut, state);
      IntakeLosses second = append_carried(pieces, bytes.data() + cut, bytes.size() - cut, state);
      ASSERT_EQ(pieces, whole) << "code " << code << " cut " << cut;
      ASSERT_EQ(state, whole_state);
      ASSERT_EQ(first.nul_bytes + second.nul_bytes, all.nul_bytes);
      ASSERT_EQ(first.angles + second.angles, all.angles);
    }
    // What is left never holds NUL, nor "<@" where the copy would read a back-reference.
    ASSERT_EQ(whole.find('\0'), std::string::npos);
    bool angle = false;
    for (char c : whole) {
      ASSERT_FALSE(angle && c == '@') << "code " << code;
      angle = !angle && c == '<';
    }
  }
}

}  // namespace
