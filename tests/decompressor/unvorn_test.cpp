// unvorn run as a program: what it writes, what it reports and how it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"
#include "test_files.h"
#include "transformed_files.h"

namespace {

const std::string MARKER = "!UNVORN!\n";
const std::string DIGIT_ERROR = "Error en el d\xED" "gito.\n";
const int COMPLETE = 1;
const int FAILED = 255;  // -1

std::string cycle_report(uint32_t target, uint32_t inside) {
  return "unvorn: the back-reference to offset " + std::to_string(target) +
         " inside the element at offset " + std::to_string(inside) +
         " leads back into its own expansion; it expands to nothing\n";
}

struct CopyCase {
  const char* what;
  std::string file;
  std::string out;
  std::string err;  // after the start marker
};

const CopyCase COPY_CASES[] = {
    {"the worked example", "<r>\n<a>x</a>\n<@4>\n</r><@3>", "<r>\n<a>x</a>\n<a>x</a>\n</r>\n", ""},
    {"an empty input", "", "", ""},
    {"a text without markers, NUL and 0xFF included", std::string("a\0b\xFF\xFE<c>\0", 9),
     std::string("a\0b\xFF\xFE<c>\0", 9), ""},
    {"a last '<'", "ab<", "ab<", ""},
    {"'<' before another byte", "a<b", "a<b", ""},
    {"the byte after '<' unexamined", "<a>x</a><<@0>", "<a>x</a><<@0>", ""},
    {"'<<@5>' alone", "<<@5>", "<<@5>", ""},
    {"a marker without digits", "<a>x</a><@>", "<a>x</a><a>x</a>", ""},
    {"padded numerals", "<a>x</a><@00000>", "<a>x</a><a>x</a>", ""},
    {"a blank in the numeral", "<a>x</a><@ 1>", "<a>x</a>a>x", DIGIT_ERROR},
    {"a marker open at the end", "ab<@12", "ab", ""},
    {"a marker open at the end after '<'", "ab<@", "ab", ""},
    {"an expansion cut at its NUL", std::string("<a>x\0y</a><@0>z", 15),
     std::string("<a>x\0y</a><a>xz", 15), ""},
    {"a marker in a comment", "<a>x</a><!-- <@0> -->", "<a>x</a><!-- <a>x</a> -->", ""},
    {"a marker in an attribute value", "<a>x</a><b c='<@0>'/>", "<a>x</a><b c='<a>x</a>'/>", ""},
    {"a marker in a processing instruction", "<a>x</a><?p <@0>?>", "<a>x</a><?p <a>x</a>?>", ""},
    {"an offset at the end of the file", "<a>x</a><@C>", "<a>x</a>", ""},
    {"an offset past the end of the file", "<a>x</a><@L><@4gfFC3>", "<a>x</a>", ""},
    {"the digits wrap", "<a>x</a><@4gfFC4>", "<a>x</a><a>x</a>", ""},
    {"a marker that is its own target", "<@0>", "<@0>", ""},
    {"a six-line document", "<?xml version='1.0'?>\n<list>\n <item id='1'><name>pen</name><qty>2</qty></item>\n <item id='2'><@h><@x></item>\n <@U>\n</list><@1q>",
     "<?xml version='1.0'?>\n<list>\n <item id='1'><name>pen</name><qty>2</qty></item>\n <item "
     "id='2'><name>pen</name><qty>2</qty></item>\n <item "
     "id='1'><name>pen</name><qty>2</qty></item>\n</list>\n",
     ""},
    {"nested references", "<b><a>x</a><@3></b><@0>", "<b><a>x</a><a>x</a></b><b><a>x</a><a>x</a></b>", ""},
    {"a text reference", "<a>x</a>\n<@0><@8>", "<a>x</a>\n<a>x</a>\n", ""},
    {"line ends CR LF", "<r>\r\n<a>x</a>\r\n<@5>\r\n</r><@3>", "<r>\r\n<a>x</a>\r\n<a>x</a>\r\n</r>\r\n", ""},
    {"a lone '<' before a reference", "<a>x</a>y<<@0>", "<a>x</a>y<<@0>", ""},
    // The copy's number 0 extracts the element at 0, whose own marker is cut; the
    // later numbers 0 are served from the cache, so there is one report.
    {"one extraction per number", "<a><@></a><@0><@00>", "<a><a></a></a><a></a><a></a>",
     cycle_report(0, 0)},
    // The extraction at 4 reports the "-" of its hidden marker; "<@04>" is served from
    // the entry of "<@4>", so the report comes once.
    {"'<@4>' and '<@04>' share an entry", "abcd<e><<@-Z></e><@4><@04>",
     "abcd<e><<@-Z></e><e></e><e></e>", DIGIT_ERROR},
};

class Unvorn : public ::testing::Test {
 protected:
  std::string write(const std::string& bytes) {
    std::string path = dir_.file("in" + std::to_string(count_++) + ".vnt");
    write_file(path, bytes);
    return path;
  }
  ProgramResult run(const std::vector<std::string>& args, const std::string& input = "") {
    return run_program(program_path("unvorn"), args, input);
  }
  TempDir dir_;
  int count_ = 0;
};

TEST_F(Unvorn, RestoresANamedFile) {
  for (const CopyCase& c : COPY_CASES) {
    ProgramResult result = run({write(c.file)});
    EXPECT_EQ(result.out, c.out) << c.what;
    EXPECT_EQ(result.err, MARKER + c.err) << c.what;
    EXPECT_EQ(result.status, COMPLETE) << c.what;
  }
}

TEST_F(Unvorn, RestoresStandardInputAsItRestoresANamedFile) {
  for (const CopyCase& c : COPY_CASES) {
    ProgramResult result = run({}, c.file);
    EXPECT_EQ(result.out, c.out) << c.what;
    EXPECT_EQ(result.err, MARKER + c.err) << c.what;
    EXPECT_EQ(result.status, COMPLETE) << c.what;
  }
}

TEST_F(Unvorn, WritesToANamedOutputFile) {
  std::string out = dir_.file("restored.xml");
  ProgramResult result = run({write("<r>\n<a>x</a>\n<@4>\n</r><@3>"), out});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, MARKER);
  EXPECT_EQ(result.status, COMPLETE);
  EXPECT_EQ(read_file(out), "<r>\n<a>x</a>\n<a>x</a>\n</r>\n");
}

// Offsets count from where standard input begins, also when it is a file that was
// partly read before.
TEST_F(Unvorn, CountsOffsetsFromWhereStandardInputBegins) {
  std::string path = write("SKIP!<r>\n<a>x</a>\n<@4>\n</r><@3>");
  ProgramResult result = run_program(
      "/bin/sh",
      {"-c", "{ dd bs=5 count=1 of=/dev/null 2>/dev/null; exec \"$0\"; } < \"$1\"",
       program_path("unvorn"), path});
  EXPECT_EQ(result.out, "<r>\n<a>x</a>\n<a>x</a>\n</r>\n");
  EXPECT_EQ(result.err, MARKER);
  EXPECT_EQ(result.status, COMPLETE);
}

TEST_F(Unvorn, RestoresNestingAThousandDeepExactly) {
  const size_t depth = 1000;
  NestedElements built = nested_elements(depth);
  std::string expected;
  for (size_t level = 1; level <= depth + 1; ++level) expected += nested_a(level);
  expected += nested_a(depth + 1);
  ProgramResult result = run({write(built.text)});
  EXPECT_EQ(result.err, MARKER);
  EXPECT_EQ(result.status, COMPLETE);
  EXPECT_TRUE(result.out == expected) << "restored " << result.out.size() << " bytes of "
                                       << expected.size();
}

TEST_F(Unvorn, RestoresNestingTenThousandDeepExactly) {
  // Only the outermost element is referenced from the copied text here, so the
  // output stays small; the other links are reached by the extraction alone.
  const size_t depth = 10000;
  NestedElements built = nested_elements(depth);
  std::string shifted;
  const uint32_t shift = 9;
  {
    std::string body = "<a>x</a>";
    uint32_t previous = shift;
    for (size_t level = 0; level < depth; ++level) {
      uint32_t here = static_cast<uint32_t>(shift + body.size());
      // "<<@" hides the link from the copy; the extraction drops the first "<".
      body += "<a><<@" + padded62(previous) + "></a>";
      previous = here;
    }
    shifted = "<@" + padded62(previous) + ">" + body;
  }
  ProgramResult result = run({write(shifted)});
  EXPECT_EQ(result.err, MARKER);
  EXPECT_EQ(result.status, COMPLETE);
  std::string expected = nested_a(depth + 1);
  ASSERT_GE(result.out.size(), expected.size());
  EXPECT_TRUE(result.out.compare(0, expected.size(), expected) == 0);
  EXPECT_EQ(result.out.substr(expected.size()), shifted.substr(9));
}

TEST_F(Unvorn, FollowsAChainOfAMillionReferences) {
  const size_t links = 1000000;
  std::string text = hidden_chain(links, false);
  ProgramResult result = run({write(text)});
  EXPECT_EQ(result.err, MARKER);
  EXPECT_EQ(result.status, COMPLETE);
  // The expansion, then the rest of the text as it is.
  EXPECT_TRUE(result.out == nested_a(links, "end") + text.substr(9));
}

TEST_F(Unvorn, CutsAMillionLinkCycleTheSameWayOnEveryRun) {
  const size_t links = 1000000;
  std::string text = hidden_chain(links, true);
  std::string path = write(text);
  ProgramResult first = run({path});
  EXPECT_EQ(first.err, MARKER + cycle_report(9, static_cast<uint32_t>(9 + 17 * (links - 1))));
  EXPECT_EQ(first.status, COMPLETE);
  EXPECT_TRUE(first.out == nested_a(links, "") + text.substr(9));
  ProgramResult second = run({path});
  EXPECT_EQ(second.err, first.err);
  EXPECT_TRUE(second.out == first.out);
}

TEST_F(Unvorn, ReportsElementsThatHoldEachOther) {
  // "<a>" holds "<b>", which holds "<a>" again; the copy expands both numbers.
  ProgramResult result = run({write("<a><@B></a><b><@0></b>")});
  EXPECT_EQ(result.out, "<a><b><a></a></b></a><b><a><b></b></a></b>");
  EXPECT_EQ(result.err, MARKER + cycle_report(11, 0) + cycle_report(0, 11));
  EXPECT_EQ(result.status, COMPLETE);
}

// An expansion of about 10 MB, made by doubling through hidden links, is written as
// it grows; met again it is extracted again and comes out the same.
TEST_F(Unvorn, WritesALongExpansionWhole) {
  const size_t levels = 17;
  const size_t head = 9;
  std::string leaf = "<a>" + std::string(64, 'x') + "</a>";
  std::string body = leaf;
  std::vector<uint32_t> offsets = {static_cast<uint32_t>(head)};
  for (size_t level = 1; level <= levels; ++level) {
    offsets.push_back(static_cast<uint32_t>(head + body.size()));
    std::string link = "<<@" + padded62(offsets[level - 1]) + ">";
    body += "<b>" + link + link + (level == levels ? std::string(1, '\0') : "") + "</b>";
  }
  std::string top = "<@" + padded62(offsets[levels]) + ">";
  std::string text = top + body + top;

  std::string expansion = leaf;
  for (size_t level = 1; level <= levels; ++level) expansion = "<b>" + expansion + expansion + "</b>";
  // The outermost element holds a NUL after its two halves: the expansion ends there.
  std::string written = expansion.substr(0, expansion.size() - 4);

  ProgramResult result = run({write(text)});
  EXPECT_EQ(result.err, MARKER);
  EXPECT_EQ(result.status, COMPLETE);
  std::string expected = written + body + written;
  EXPECT_EQ(result.out.size(), expected.size());
  EXPECT_TRUE(result.out == expected);
}

// 2^40 leaves would never end; the NUL in the first one ends what can be written, and
// with it the extraction.
TEST_F(Unvorn, StopsAnEndlessExpansionAtItsFirstNul) {
  const size_t levels = 40;
  std::string text = doubling(levels, std::string("<a>x\0y</a>", 10));
  ProgramResult result = run({write(text)});
  EXPECT_EQ(result.err, MARKER);
  EXPECT_EQ(result.status, COMPLETE);
  std::string written;
  for (size_t level = 0; level < levels; ++level) written += "<b>";
  written += "<a>x";
  EXPECT_TRUE(result.out == written + text.substr(9)) << result.out.size();
}

// 2^40 leaves to an output that takes nothing: the run ends, and as a failure.
TEST_F(Unvorn, StopsAnEndlessExpansionWhenTheOutputFails) {
  ProgramResult result = run({write(doubling(40, "<a>x</a>")), "/dev/full"});
  EXPECT_EQ(result.status, FAILED);
  EXPECT_NE(result.err.find("error writing /dev/full"), std::string::npos) << result.err;
}

// A hundred thousand references to a tag that the file ends inside, a megabyte before
// its end: each yields nothing, and none of them reads that megabyte again.
TEST_F(Unvorn, TellsATagThatNeverEndsWithoutReadingIt) {
  const size_t references = 100000;
  const size_t element = 3 + references * 10 + 4;  // "<a>", "<<@" six digits ">" each, "</a>"
  std::string tail = "<" + std::string(1 << 20, 'x');
  std::string link = "<<@" + padded62(static_cast<uint32_t>(9 + element)) + ">";
  std::string text = "<@" + padded62(9) + "><a>";
  for (size_t i = 0; i < references; ++i) text += link;
  text += "</a>" + tail;
  ASSERT_EQ(text.size(), 9 + element + tail.size());
  ProgramResult result = run({write(text)});
  EXPECT_EQ(result.err, MARKER);
  EXPECT_EQ(result.status, COMPLETE);
  EXPECT_TRUE(result.out == "<a></a>" + text.substr(9));
}

TEST_F(Unvorn, DoesNotReportSuccessWhenTheInputCannotBeRead) {
  // A directory opens for reading, but no byte of it can be read.
  ProgramResult result = run({dir_.path()});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, FAILED);
  EXPECT_NE(result.err.find("error reading " + dir_.path()), std::string::npos) << result.err;
}

TEST_F(Unvorn, DoesNotReportSuccessWhenTheOutputCannotBeWritten) {
  ProgramResult result = run({write("<a>x</a><@0>"), "/dev/full"});
  EXPECT_EQ(result.status, FAILED);
  EXPECT_NE(result.err.find("error writing /dev/full"), std::string::npos) << result.err;
}

TEST_F(Unvorn, RestoresAGeneratedDocumentWithoutReferencesUnchanged) {
  ProgramResult document = run_program(program_path("generate_document"), {"200000", "5"});
  ASSERT_EQ(document.status, 0);
  ProgramResult result = run({write(document.out)});
  EXPECT_EQ(result.status, COMPLETE);
  EXPECT_EQ(result.err, MARKER);
  EXPECT_TRUE(result.out == document.out);
}

}  // namespace
