// Round trips through both programs: vorn writes a transformed file, unvorn reads it by
// name and must give back the document byte for byte, also where the writer's rules and
// the readers' disagree (vorn then writes in full what a back-reference would break).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"
#include "test_files.h"

namespace {

using namespace std::string_literals;

// What one document leaves behind on its way through both programs: the file vorn wrote, what
// unvorn gave back, and the messages of each, so that a test can check any of them.
struct Trip {
  std::string transformed;
  std::string restored;
  std::string vorn_err;
  std::string unvorn_err;
};

// Runs both programs on one document in a directory of its own. vorn is told its output name,
// while unvorn gets only the input and its result is taken from its captured output. The checks in
// here are EXPECT because ASSERT needs a function that returns void; after a wrong status the run
// goes on and the caller's comparisons fail too.
Trip round_trip(const std::string& input) {
  TempDir dir;
  write_file(dir.file("doc"), input);
  Trip trip;
  const ProgramResult v = run_program(program_path("vorn"), {dir.file("doc"), dir.file("doc.vnt")});
  // A complete run ends with status 1, not 0, in both programs.
  EXPECT_EQ(v.status, 1);
  trip.vorn_err = v.err;
  trip.transformed = read_file(dir.file("doc.vnt"));
  const ProgramResult u = run_program(program_path("unvorn"), {dir.file("doc.vnt")});
  EXPECT_EQ(u.status, 1);
  trip.restored = u.out;
  trip.unvorn_err = u.err;
  return trip;
}

struct Case {
  const char* name;
  std::string input;
  bool referenced;  // the transformed text holds at least one back-reference
};

// Checks three things for each case: the document comes back unchanged, unvorn prints nothing
// beyond its banner, and a back-reference is present or absent as the case says. Without the last
// check, a vorn that copied its input would pass.
void expect_round_trips(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Trip trip = round_trip(c.input);
    EXPECT_EQ(trip.restored, c.input) << "transformed: " << trip.transformed;
    EXPECT_EQ(trip.unvorn_err, "!UNVORN!\n");
    // Searching for "<@" is enough, because vorn drops such a pair when it comes from the document
    // itself; what is left of it in the transformed text is a back-reference.
    EXPECT_EQ(trip.transformed.find("<@") != std::string::npos, c.referenced)
        << "transformed: " << trip.transformed;
  }
}

TEST(RoundTrip, TheFormatsOwnExamples) {
  expect_round_trips({
      {"the road of one document", "<r>\n<a>x</a>\n<a>x</a>\n</r>\n", true},
      {"the list",
       "<?xml version='1.0'?>\n<list>\n <item id='1'><name>pen</name><qty>2</qty></item>\n"
       " <item id='2'><name>pen</name><qty>2</qty></item>\n"
       " <item id='1'><name>pen</name><qty>2</qty></item>\n</list>\n",
       true},
      {"nested references", "<b><a>x</a><a>x</a></b><b><a>x</a><a>x</a></b>", true},
      {"top-level reference and trailing text", "<a>x</a>\n<a>x</a>\n", true},
      {"open element at the end", "<r><a>x</a><a>x</a>", true},
      {"CR LF", "<r>\r\n<a>x</a>\r\n<a>x</a>\r\n</r>\r\n", true},
      {"pending reference before a new text", "<a>x</a><a>x</a>y<c>z</c>", true},
      {"empty", "", false},
      {"no tags", "hello world\n", false},
      {"mismatched end tags", "<a>\n<b>x</a>\n</b>", false},
  });
}

// Where a back-reference as the format places it would not expand to what it replaces.
TEST(RoundTrip, WhereWriterAndReadersDisagree) {
  // A row marked false must come back intact with no back-reference at all. In "<b>x</b><b>x</a>",
  // for example, the second element ends under another name, so a reference to the first would
  // restore the wrong end tag.
  expect_round_trips({
      {"same name nested", "<a><a>x</a></a><a><a>x</a></a>", true},  // the inner one is referenced
      {"same name nested, inside a repeat", "<r><a><a>x</a></a></r><r><a><a>x</a></a></r>", true},
      {"end tag with attributes", "<a>x</a x='1'><a>x</a x='1'>tail</a>", false},
      {"tab before the attribute", "<a\tb='1'>x</a><a\tb='1'>x</a>tail", false},
      {"no blank before the attribute", "<ab='1'>x</a><ab='1'>x</a>tail", false},
      {"closed by another name", "<a><b>x</a></b><a><b>x</a></b>", false},
      {"mismatched repeat", "<b>x</b><b>x</a>", false},
      {"lone '<' before a repeat", "<a>x</a>y<<a>x</a>", false},
      {"lone '<' in a text", "<a>1 < 2</a><a>1 < 2</a>", false},
      {"two '<' in a referenced element", "<a>1<<b>2</b></a><a>1<<b>2</b></a>", false},
      {"declaration in the trailing text", "<r>a<!DOCTYPE x>b</r>a<!DOCTYPE x>b", false},
      {"tag with a blank in the trailing text", "<r>a<a >b</r>a<a >b", false},
      {"lone '<' first in the trailing text", "<r>< b</r>< b", false},
      {"start tag read as an empty-element tag", "<a b='/>'>x</a><a b='/>'>x</a>", false},
      {"empty-element tag with '>' in the trailing text", "<r><e b='>'/></r><e b='>'/>", false},
      {"'>' in a value of a referenced element", "<a b='x>y'>z</a><a b='x>y'>z</a>", true},
      {"end tag inside a value", "<a b='></a>'>z</a><a b='></a>'>z</a>", false},
      {"comment holding '>' and the end tag", "<a><!-- > </a> --></a><a><!-- > </a> --></a>", false},
      {"comment holding the end tag", "<a><!--</a>--></a><a><!--</a>--></a>", true},
      {"comment holding '>'", "<a><!-- > --></a><a><!-- > --></a>", true},
      {"comment holding '<'", "<a><!-- < --></a><a><!-- < --></a>", true},
      {"comment holding '<' and '>'", "<a><!-- <b> --></a><a><!-- <b> --></a>", true},
      {"processing instruction in the trailing text", "<r><?p?>x</r><?p?>x", true},
      {"end tag that closes nothing", "</a><a>x</a><a>x</a></a>", true},
      {"references inside a repeat written in full",
       "<a><b>x</b><a>y</a></a><a><b>x</b><a>y</a></a>", true},
  });
}

// What the format cannot carry is dropped and reported; the rest comes back.
TEST(RoundTrip, LossesAreReportedAndTheRestComesBack) {
  // The restored text has a field of its own because here it differs from the input. The input is
  // a std::string built with the s suffix, which keeps the NUL; a plain literal would end there.
  // Byte offsets in the reports count from 0: "<a>x" fills 0 to 3, so the NUL is byte 4, and
  // "<a>x</a>a " fills 0 to 9, so the "<" is byte 10.
  const struct {
    const char* name;
    std::string input;
    std::string restored;
    std::string report;
  } cases[] = {
      {"NUL bytes", "<a>x\0y</a><a>xy</a>"s, "<a>xy</a><a>xy</a>",
       "line 1: NUL byte dropped at input byte 4; the transformed text cannot carry it\n"},
      {"'<@' in a text", "<a>x</a>a <@> b", "<a>x</a>a @> b",
       "line 1: \"<\" dropped before \"@\" at input byte 10; the transformed text cannot carry \"<@\" "
       "other than as a back-reference\n"},
      {"marker token", "<a>x</a><@0>\n", "<a>x</a>\n", "Conflicto con la etiqueta <@0> - Omitida.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Trip trip = round_trip(c.input);
    EXPECT_EQ(trip.restored, c.restored);
    // The whole text is compared, so each loss is reported once and nothing else is printed.
    EXPECT_EQ(trip.vorn_err, "!VORN!\n" + c.report);
  }
}

// A million levels, closed and left open: no recursion anywhere on the way.
TEST(RoundTrip, AMillionLevelsDeep) {
  // The closed document has 3 + 4 bytes a level and one for the text, 7,000,001 in all; the open
  // one has 3,000,001. A function that called itself once a level would need a million stack
  // frames.
  constexpr int DEPTH = 1000000;
  std::string open_document;
  open_document.reserve(DEPTH * 7 + 1);
  for (int i = 0; i < DEPTH; ++i) open_document += "<a>";
  open_document += "x";
  // Copied before the end tags are added, so the first string stays the document with every
  // element open.
  std::string closed_document = open_document;
  for (int i = 0; i < DEPTH; ++i) closed_document += "</a>";
  // The list holds pointers because an initializer list of strings would copy both documents.
  for (const std::string* input : {&closed_document, &open_document}) {
    const Trip trip = round_trip(*input);
    // Compared inside EXPECT_TRUE so that a failure prints the size and not millions of bytes.
    EXPECT_TRUE(trip.restored == *input) << "restored " << trip.restored.size() << " bytes";
    EXPECT_EQ(trip.vorn_err, "!VORN!\n");
  }
}

}  // namespace
