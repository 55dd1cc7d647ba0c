// The tokens of the markup grammar: every case of the token table, through a stream
// read one byte at a time and through a buffer over memory.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "input_buffer.h"
#include "scan_helpers.h"
#include "scanner.h"

namespace {

using namespace std::string_literals;

const int START = TOKEN_START_TAG;
const int END_TAG = TOKEN_END_TAG;
const int EMPTY = TOKEN_EMPTY_TAG;
const int REF = TOKEN_REFERENCE;
const int WORD = TOKEN_WORD;
const int SEP = TOKEN_SEPARATOR;
const int NL = TOKEN_NEWLINE;

struct GrammarCase {
  std::string input;
  std::vector<ScannedToken> tokens;
};

const std::vector<GrammarCase> GRAMMAR_CASES = {
    {"<a>text</a>", {{START, "<a>"}, {WORD, "text"}, {END_TAG, "</a>"}}},
    {"<a/>", {{EMPTY, "<a/>"}}},
    {"<a b='1'/>", {{EMPTY, "<a b='1'/>"}}},
    {"<a b = \"1\">", {{START, "<a b = \"1\">"}}},
    {"<a\tb='1'>", {{START, "<a\tb='1'>"}}},
    {"<a b=\"1\"c=\"2\">", {{START, "<a b=\"1\"c=\"2\">"}}},
    {"<ab=\"1\">", {{START, "<ab=\"1\">"}}},
    {"<a.b=\"1\">", {{START, "<a.b=\"1\">"}}},
    {"<a b=\"\" c='\"'>", {{START, "<a b=\"\" c='\"'>"}}},
    {"<a b=\"x>y\">", {{START, "<a b=\"x>y\">"}}},
    {"<a b=\"1\n2\">", {{START, "<a b=\"1\n2\">"}}},
    {"<a b=\"x\0y\">"s, {{START, "<a b=\"x\0y\">"s}}},
    {"</a  b=\"1\">", {{END_TAG, "</a  b=\"1\">"}}},
    {"<_x.y-z:w>", {{START, "<_x.y-z:w>"}}},
    {"<\xE9t\xE9>", {{START, "<\xE9t\xE9>"}}},
    {"<a >", {{SEP, "<"}, {WORD, "a"}, {SEP, " "}, {SEP, ">"}}},
    {"< a>", {{SEP, "<"}, {SEP, " "}, {WORD, "a"}, {SEP, ">"}}},
    {"<a />", {{SEP, "<"}, {WORD, "a"}, {SEP, " /"}, {SEP, ">"}}},
    {"</a/>", {{SEP, "<"}, {SEP, "/"}, {WORD, "a"}, {SEP, "/"}, {SEP, ">"}}},
    {"<a b = \"1\" >",
     {{SEP, "<"},
      {WORD, "a"},
      {SEP, " "},
      {WORD, "b"},
      {SEP, " = \""},
      {WORD, "1"},
      {SEP, "\" "},
      {SEP, ">"}}},
    {"<a1=\"1\">", {{SEP, "<"}, {WORD, "a1"}, {SEP, "=\""}, {WORD, "1"}, {SEP, "\""}, {SEP, ">"}}},
    {"<a=\"1\">", {{SEP, "<"}, {WORD, "a"}, {SEP, "=\""}, {WORD, "1"}, {SEP, "\""}, {SEP, ">"}}},
    {"<a b=1>",
     {{SEP, "<"}, {WORD, "a"}, {SEP, " "}, {WORD, "b"}, {SEP, "="}, {WORD, "1"}, {SEP, ">"}}},
    {"<a b>", {{SEP, "<"}, {WORD, "a"}, {SEP, " "}, {WORD, "b"}, {SEP, ">"}}},
    {"<a\n>", {{SEP, "<"}, {WORD, "a"}, {NL, "\n"}, {SEP, ">"}}},
    {"<1a>", {{SEP, "<"}, {WORD, "1a"}, {SEP, ">"}}},
    {"<!---->", {{WORD, "<!---->"}}},
    {"<!-- a - b -->", {{WORD, "<!-- a - b -->"}}},
    {"<!--a\nb-->", {{WORD, "<!--a\nb-->"}}},
    {"<!--\0-->"s, {{WORD, "<!--\0-->"s}}},
    {"<!--a--b-->",
     {{SEP, "<"}, {SEP, "!--"}, {WORD, "a"}, {SEP, "--"}, {WORD, "b"}, {SEP, "--"}, {SEP, ">"}}},
    {"<!--->", {{SEP, "<"}, {SEP, "!---"}, {SEP, ">"}}},
    {"<!DOCTYPE html>",
     {{SEP, "<"}, {SEP, "!"}, {WORD, "DOCTYPE"}, {SEP, " "}, {WORD, "html"}, {SEP, ">"}}},
    {"<?xml version=\"1.0\"?>", {{WORD, "<?xml version=\"1.0\"?>"}}},
    {"<?\?\?>", {{WORD, "<?\?\?>"}}},  // "?\?" keeps "??>" from reading as a trigraph
    {"<? ?>", {{WORD, "<? ?>"}}},
    {"<?\?>", {{SEP, "<"}, {SEP, "?\?"}, {SEP, ">"}}},
    {"<?x>", {{SEP, "<"}, {SEP, "?"}, {WORD, "x"}, {SEP, ">"}}},
    {"<?a\nb?>",
     {{SEP, "<"}, {SEP, "?"}, {WORD, "a"}, {NL, "\n"}, {WORD, "b"}, {SEP, "?"}, {SEP, ">"}}},
    {"<@1Z>", {{REF, "<@1Z>"}}},
    {"<@zzzzzzzzzz>", {{REF, "<@zzzzzzzzzz>"}}},
    {"<@>", {{SEP, "<"}, {SEP, "@"}, {SEP, ">"}}},
    {"<@1_>", {{SEP, "<"}, {SEP, "@"}, {WORD, "1"}, {SEP, "_"}, {SEP, ">"}}},
    {"x<@1Z>y", {{WORD, "x"}, {REF, "<@1Z>"}, {WORD, "y"}}},
    {"foo_bar 42x", {{WORD, "foo"}, {SEP, "_"}, {WORD, "bar"}, {SEP, " "}, {WORD, "42x"}}},
    {"caf\xE9!", {{WORD, "caf\xE9"}, {SEP, "!"}}},
    {"&amp;", {{SEP, "&"}, {WORD, "amp"}, {SEP, ";"}}},
    {"a\0\0b"s, {{WORD, "a"}, {SEP, "\0\0"s}, {WORD, "b"}}},
    {"\x01\x7F#", {{SEP, "\x01\x7F#"}}},
    {"line1\nline2\r\nline3\r",
     {{WORD, "line1"}, {NL, "\n"}, {WORD, "line2"}, {NL, "\r\n"}, {WORD, "line3"}, {NL, "\r"}}},
    {"\r\r\n\n\r", {{NL, "\r"}, {NL, "\r\n"}, {NL, "\n"}, {NL, "\r"}}},
    {"<<a>>", {{SEP, "<"}, {START, "<a>"}, {SEP, ">"}}},
    {"<", {{SEP, "<"}}},
    {">", {{SEP, ">"}}},
    {"<a", {{SEP, "<"}, {WORD, "a"}}},
    {"<a b='x", {{SEP, "<"}, {WORD, "a"}, {SEP, " "}, {WORD, "b"}, {SEP, "='"}, {WORD, "x"}}},
    // Further cases of the same rules.
    {"", {}},
    {"<ab='1'>", {{START, "<ab='1'>"}}},
    {"<a b='1'c='2'>", {{START, "<a b='1'c='2'>"}}},
    {"</a b='1'>", {{END_TAG, "</a b='1'>"}}},
    {"</a>", {{END_TAG, "</a>"}}},
    {"</a >", {{SEP, "<"}, {SEP, "/"}, {WORD, "a"}, {SEP, " "}, {SEP, ">"}}},
    {"<a b='x\ny'/>", {{EMPTY, "<a b='x\ny'/>"}}},
    {"<a b='<c>'>", {{START, "<a b='<c>'>"}}},
    {"ab\0"s, {{WORD, "ab"}, {SEP, "\0"s}}},
    {"\0"s, {{SEP, "\0"s}}},
    {"<\0>"s, {{SEP, "<"}, {SEP, "\0"s}, {SEP, ">"}}},
    {"<?a\0b?>"s, {{WORD, "<?a\0b?>"s}}},
    {"<?a?b?>", {{WORD, "<?a?b?>"}}},
    {"<!---a-->", {{WORD, "<!---a-->"}}},
    {"<!--a--->", {{SEP, "<"}, {SEP, "!--"}, {WORD, "a"}, {SEP, "---"}, {SEP, ">"}}},
    {"<@12", {{SEP, "<"}, {SEP, "@"}, {WORD, "12"}}},
    {">>", {{SEP, ">"}, {SEP, ">"}}},
    {"\n\r", {{NL, "\n"}, {NL, "\r"}}},
};

// Failure messages show the input, not the bytes of the case record.
void PrintTo(const GrammarCase& c, std::ostream* out) { *out << describe_tokens({{0, c.input}}); }

class GrammarTest : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(GrammarTest, StreamReadByteByByte) {
  const GrammarCase& c = GetParam();
  const std::vector<ScannedToken> tokens = scan_stream(c.input);
  EXPECT_EQ(tokens, c.tokens) << "got:\n" << describe_tokens(tokens);
}

TEST_P(GrammarTest, BufferOverMemory) {
  const GrammarCase& c = GetParam();
  const std::vector<ScannedToken> tokens = scan_memory(c.input);
  EXPECT_EQ(tokens, c.tokens) << "got:\n" << describe_tokens(tokens);
}

INSTANTIATE_TEST_SUITE_P(TokenTable, GrammarTest, ::testing::ValuesIn(GRAMMAR_CASES));

TEST(GrammarEdges, NulBytesStayInTheTokenButEndItsText) {
  reset_scanner();
  const std::string input = "a\0\0b"s;
  yy_scan_bytes(input.data(), static_cast<int32_t>(input.size()));
  ASSERT_EQ(next_token(), TOKEN_WORD);
  ASSERT_EQ(next_token(), TOKEN_SEPARATOR);
  EXPECT_EQ(token_length, 2);
  EXPECT_STREQ(token_text, "");
  EXPECT_EQ(std::string(token_text, 2), "\0\0"s);
  reset_scanner();
}

// Long markup is one token however many reads and growths it takes.
TEST(GrammarEdges, LongMarkupIsOneToken) {
  const std::string filler(70000, 'x');
  const std::vector<GrammarCase> cases = {
      {"<a b='" + filler + "'>", {{START, "<a b='" + filler + "'>"}}},
      {"</a b=\"" + filler + "\">", {{END_TAG, "</a b=\"" + filler + "\">"}}},
      {"<!--" + filler + "-->", {{WORD, "<!--" + filler + "-->"}}},
      {"<?" + filler + "?>", {{WORD, "<?" + filler + "?>"}}},
      {"<@" + filler + ">", {{REF, "<@" + filler + ">"}}},
      {filler, {{WORD, filler}}},
  };
  for (const GrammarCase& c : cases) {
    EXPECT_EQ(scan_stream(c.input), c.tokens) << c.input.substr(0, 8);
    EXPECT_EQ(scan_memory(c.input), c.tokens) << c.input.substr(0, 8);
  }
}

// An unclosed comment is followed to the end of the input, then falls back to "<";
// a later opener is tried again.
TEST(GrammarEdges, UnclosedCommentFallsBackAndLaterOpenerIsTriedAgain) {
  std::string text;
  while (text.size() < (1u << 20)) text += "word ";
  const std::string input = "<!--" + text + "<!--x-->";
  const std::vector<ScannedToken> tokens = scan_stream(input);
  ASSERT_GE(tokens.size(), 4u);
  EXPECT_EQ(tokens[0], (ScannedToken{SEP, "<"}));
  EXPECT_EQ(tokens[1], (ScannedToken{SEP, "!--"}));
  EXPECT_EQ(tokens[2], (ScannedToken{WORD, "word"}));
  EXPECT_EQ(tokens.back(), (ScannedToken{WORD, "<!--x-->"}));
  EXPECT_EQ(tokens.size(), 2 + 2 * (text.size() / 5) + 1);
}

}  // namespace
