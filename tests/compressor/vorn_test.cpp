// vorn run as a program: the transformed text, the messages and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"
#include "test_files.h"

namespace {

using namespace std::string_literals;

// Stands at the head of the error output in every run_cases run, even for empty input, so expected
// messages are compared after it.
const std::string MARKER = "!VORN!\n";

// name only points at its characters, so whatever owns them must live until run_cases returns. The
// other members hold their own copies.
struct Case {
  const char* name;
  std::string input;
  std::string output;
  std::string messages;  // after the start marker
};

// Feeds each input to the program on standard input and compares both output streams byte for
// byte. The expected status is 1 in every case, whether or not messages are reported, so it does
// not tell a mismatch from a clean run.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramResult r = run_program(program_path("vorn"), {}, c.input);
    EXPECT_EQ(r.out, c.output);
    EXPECT_EQ(r.err, MARKER + c.messages);
    EXPECT_EQ(r.status, 1);
  }
}

const std::string LIST_INPUT =
    "<?xml version='1.0'?>\n"
    "<list>\n"
    " <item id='1'><name>pen</name><qty>2</qty></item>\n"
    " <item id='2'><name>pen</name><qty>2</qty></item>\n"
    " <item id='1'><name>pen</name><qty>2</qty></item>\n"
    "</list>\n";
// A reference holds a byte offset into the output, in base 62 with digits 0-9, A-Z, a-z. "<@h>" is
// 36 + 7 = 43, the first "<name>"; "<@x>" is 59, the first "<qty>"; "<@U>" is 30, the first item.
// "<@1q>" is 62 + 52 = 114, the line feed after "<@U>", an offset that exists in this form only in
// the output.
const std::string LIST_OUTPUT =
    "<?xml version='1.0'?>\n"
    "<list>\n"
    " <item id='1'><name>pen</name><qty>2</qty></item>\n"
    " <item id='2'><@h><@x></item>\n"
    " <@U>\n"
    "</list><@1q>";

TEST(Vorn, TransformsAsTheFormatDefines) {
  // The offsets in the expected text depend on every byte before them, so the sizes are checked
  // first: an edit to either string fails here rather than as a puzzling difference.
  ASSERT_EQ(LIST_INPUT.size(), 187u);
  ASSERT_EQ(LIST_OUTPUT.size(), 127u);
  // Elements match by their exact bytes, so one extra blank in a start tag prevents a reference.
  // When an outer element repeats, one reference covers it: the second "<b>" becomes "<@0>" and
  // its inner references vanish. The text after the last tag is replaced even when the reference
  // is longer, as "\n" becoming "<@3>".
  run_cases({
      {"empty input", "", "", ""},
      {"no tags", "hello world\n", "hello world\n", ""},
      {"the road of one document", "<r>\n<a>x</a>\n<a>x</a>\n</r>\n", "<r>\n<a>x</a>\n<@4>\n</r><@3>", ""},
      {"the list", LIST_INPUT, LIST_OUTPUT, ""},
      {"nested references", "<b><a>x</a><a>x</a></b><b><a>x</a><a>x</a></b>", "<b><a>x</a><@3></b><@0>", ""},
      {"top-level reference, then the trailing text", "<a>x</a>\n<a>x</a>\n", "<a>x</a>\n<@0><@8>", ""},
      {"open element at the end", "<r><a>x</a><a>x</a>", "<r><a>x</a><@3>", ""},
      {"CR LF", "<r>\r\n<a>x</a>\r\n<a>x</a>\r\n</r>\r\n", "<r>\r\n<a>x</a>\r\n<@5>\r\n</r><@3>", ""},
      {"pending reference before a new top-level text", "<a>x</a><a>x</a>y<c>z</c>", "<a>x</a><@0>y<c>z</c>", ""},
      {"different texts", "<a>x</a><a>y</a>", "<a>x</a><a>y</a>", ""},
      {"start tags differing in a blank", "<a b='1'>x</a><a  b='1'>x</a>", "<a b='1'>x</a><a  b='1'>x</a>", ""},
      {"empty elements", "<a></a><a></a>", "<a></a><@0>", ""},
      {"empty-element tag is text", "<a>x<b/></a><a>x<b/></a>", "<a>x<b/></a><@0>", ""},
      {"repeated text in another element", "<a>t</a><b>t</b>", "<a>t</a><b>t</b>", ""},
      {"comment as a text", "<a><!-- c --></a><a><!-- c --></a>", "<a><!-- c --></a><@0>", ""},
      {"trailing processing instruction", "<a><?p q?></a><?p q?>", "<a><?p q?></a><@3>", ""},
  });
}

// An end tag closes the innermost open element whatever its name. In "<a>\n<b>x</a>\n</b>", "</a>"
// closes b and "</b>" then closes a, which gives two reports, each with the start tag's line
// before the end tag's. The text itself passes through unchanged.
TEST(Vorn, ReportsMismatchedEndTagsWithTheirLines) {
  run_cases({
      {"two mismatches", "<a>\n<b>x</a>\n</b>", "<a>\n<b>x</a>\n</b>",
       "Error mal formado!\n2: b (inicio)\n2: a (cierre)\n"
       "Error mal formado!\n1: a (inicio)\n3: b (cierre)\n"},
      {"line break in a comment is not counted", "<r><!--\n-->\n<a>x</b>\n</r>", "<r><!--\n-->\n<a>x</b>\n</r>",
       "Error mal formado!\n2: a (inicio)\n2: b (cierre)\n"},
      {"CR LF counts once, a lone CR once", "<a>\r\n\r<b>\n</a></b>", "<a>\r\n\r<b>\n</a></b>",
       "Error mal formado!\n3: b (inicio)\n4: a (cierre)\n"
       "Error mal formado!\n1: a (inicio)\n4: b (cierre)\n"},
      {"names cut at the full stop", "<a.b>x</a.c>", "<a.b>x</a.c>", ""},
      {"attribute without a blank", "<ab='1'>x</a>", "<ab='1'>x</a>", "Error mal formado!\n1: ab (inicio)\n1: a (cierre)\n"},
      {"attribute without a blank, matched", "<ab='1'>x</ab>", "<ab='1'>x</ab>", ""},
  });
}

// An end tag is known for the open element's own by comparing it with the start tag's
// name: names shorter than a word, of one word and longer, matched or off by the last
// byte, with and without attributes.
TEST(Vorn, TellsTheOwnEndTagAtEveryNameLength) {
  const std::string letters = "abcdefghijklmnopqrstu";
  std::vector<Case> cases;
  std::vector<std::string> names;
  // Growing the vector would move the strings, and short ones keep their characters inside the
  // object, so earlier c_str() pointers would dangle. The figure must be at least the number of
  // lengths in the loop below.
  names.reserve(9);  // the cases point into it
  // The lengths lie on both sides of 8 and 16, and 21 uses all of letters; a longer one needs more
  // letters, since substr would just give a shorter name.
  for (size_t length : {1, 3, 7, 8, 9, 15, 16, 17, 21}) {
    const std::string name = letters.substr(0, length);
    std::string other = name;
    // Changes only the last byte, "abc" to "abd", so a comparison that stops one byte early would
    // take the wrong end tag for the right one.
    other.back() = other.back() == 'z' ? 'y' : static_cast<char>(other.back() + 1);
    names.push_back("own, " + name);
    for (const std::string& attributes : {std::string(), std::string(" k='v'")}) {
      const std::string own = "<" + name + attributes + ">x</" + name + ">";
      cases.push_back({names.back().c_str(), own + own, own + "<@0>", ""});
    }
    const std::string wrong = "<" + name + ">x</" + other + ">";
    const std::string report = "Error mal formado!\n1: " + name + " (inicio)\n1: " + other + " (cierre)\n";
    // The repeat of a mismatched element is written in full instead of as a reference, and its
    // error is reported again.
    cases.push_back({"mismatched", wrong + wrong, wrong + wrong, report + report});
  }
  run_cases(cases);
}

// A marker already in the input would read as a reference in the output, so it is left out and
// named in a message. The elements around it still match: the second "<a>x</a>" becomes a
// reference of the program's own.
TEST(Vorn, DropsMarkersThatStandAsTokens) {
  run_cases({
      {"marker", "x<@1Z>y\n", "xy\n", "Conflicto con la etiqueta <@1Z> - Omitida.\n"},
      {"marker between elements", "<a>x</a><@0><a>x</a>", "<a>x</a><@0>",
       "Conflicto con la etiqueta <@0> - Omitida.\n"},
  });
}

// What the transformed text cannot carry is taken out, and each loss is told.
TEST(Vorn, ReportsEveryByteItCannotCarry) {
  const std::string cannot_carry_angle =
      "; the transformed text cannot carry \"<@\" other than as a back-reference\n";
  // Byte positions count from 0 in the input, with neighbours joined as a range: "\n<a
  // b='\0x\0\0'>" loses bytes 7 and 9-10. The s suffix keeps the NUL bytes, at which a plain
  // literal would be cut. Matching uses the text after the loss, so an element with a NUL can
  // still be the source of a reference.
  run_cases({
      {"NUL in a text", "a\0b\n"s, "ab\n",
       "line 1: NUL byte dropped at input byte 1; the transformed text cannot carry it\n"},
      {"NUL bytes in a value", "<a b='x\0\0y'>z</a>"s, "<a b='xy'>z</a>",
       "line 1: 2 NUL bytes dropped at input bytes 7-8; the transformed text cannot carry them\n"},
      {"NUL bytes apart", "\n<a b='\0x\0\0'>z</a>"s, "\n<a b='x'>z</a>",
       "line 2: 3 NUL bytes dropped at input bytes 7, 9-10; the transformed text cannot carry them\n"},
      {"NUL keeps the rest of the token", "<a b='x\0y'>z</a><a b='xy'>z</a>"s, "<a b='xy'>z</a><@0>",
       "line 1: NUL byte dropped at input byte 7; the transformed text cannot carry it\n"},
      {"'<@' without digits", "<a>x</a>a <@> b", "<a>x</a>a @> b",
       "line 1: \"<\" dropped before \"@\" at input byte 10" + cannot_carry_angle},
      {"'<@' in a comment", "\n<!-- <@5> -->", "\n<!-- @5> -->",
       "line 2: \"<\" dropped before \"@\" at input byte 6" + cannot_carry_angle},
      {"'<@' in a value, twice", "<a b='<@' c='<@'>x</a>", "<a b='@' c='@'>x</a>",
       "line 1: 2 \"<\" dropped before \"@\" at input bytes 6, 13" + cannot_carry_angle},
      {"'<<@' is carried as it is", "a<<@ x>b", "a<<@ x>b", ""},
  });
}

// With no element open there is no start tag to name, so the report has the "cierre" line alone.
// The stray tag stays in the output, and a later repeat can still refer to an element before it.
TEST(Vorn, KeepsAnEndTagThatClosesNothingAsText) {
  run_cases({
      {"at the start", "</a>x", "</a>x", "Error mal formado!\n1: a (cierre)\n"},
      {"after the root closed", "<a>x</a>\n</b>\n<a>x</a>", "<a>x</a>\n</b>\n<@0>",
       "Error mal formado!\n2: b (cierre)\n"},
  });
}

// A reference needs the end tag to be exactly the plain one for the name. "</a y='1'>" closes a
// without a report, because the names agree, yet two identical elements that end in it are both
// written in full.
TEST(Vorn, RepeatClosedByAnotherEndTagIsAnotherElement) {
  run_cases({
      {"mismatched repeat", "<b>x</b><b>x</a>", "<b>x</b><b>x</a>",
       "Error mal formado!\n1: b (inicio)\n1: a (cierre)\n"},
      {"end tag with attributes", "<a>x</a y='1'><a>x</a y='1'>", "<a>x</a y='1'><a>x</a y='1'>", ""},
      // The repeat waits to be written while later start tags are read.
      {"repeat written in full later", "<r><a>x</a y='1'></r><s><a>x</a y='1'><bbbbbbbb>x</bbbbbbbb></s>",
       "<r><a>x</a y='1'></r><s><a>x</a y='1'><bbbbbbbb>x</bbbbbbbb></s>", ""},
  });
}

TEST(Vorn, BlockSizeOptionChangesNothing) {
  TempDir dir;
  const std::string input = "<r>\n<a>x</a>\n<a>x</a>\n</r>\n";
  write_file(dir.file("in"), input);
  // Here the input and output are named as files, not piped as in run_cases, and the two runs
  // write to separate files so that neither result replaces the other.
  const ProgramResult with = run_program(program_path("vorn"), {"-b", "5", dir.file("in"), dir.file("with")});
  const ProgramResult without = run_program(program_path("vorn"), {dir.file("in"), dir.file("without")});
  EXPECT_EQ(with.status, 1);
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(read_file(dir.file("with")), "<r>\n<a>x</a>\n<@4>\n</r><@3>");
  EXPECT_EQ(read_file(dir.file("with")), read_file(dir.file("without")));
}

}  // namespace
