#include "extractor.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base62.h"
#include "oracle.h"
#include "test_files.h"
#include "transformed_files.h"

namespace {

const std::string DIGIT_ERROR = "Error en el d\xED" "gito.\n";

struct ExtractCase {
  std::string file;
  uint32_t offset;
  std::string expected;
};

const std::string EXAMPLE = "<r>\n<a>x</a>\n<@4>\n</r><@3>";

const ExtractCase EXTRACT_CASES[] = {
    {EXAMPLE, 4, "<a>x</a>"},
    {EXAMPLE, 3, "\n"},
    {EXAMPLE, 0, "<r>\n<a>x</a>\n<a>x</a>\n</r>"},
    // Nothing has started at the marker, so it is the start tag of an element "@4".
    {EXAMPLE, 13, "<@4>\n</r>\n"},
    {EXAMPLE, 26, ""},
    {EXAMPLE, 27, ""},
    {EXAMPLE, 4000000000u, ""},
    {"<?p q?><!-- c --><e/>t<x>y</x>", 0, "<?p q?><!-- c --><e/>t"},
    {"ab<@4>c", 0, "ab"},
    {"<a><e/>x<?p?></a>", 0, "<a><e/>x<?p?></a>"},
    {"<item id='1'><name>pen</name></item>", 0, "<item id='1'><name>pen</name></item>"},
    {"<a\tb='1'>x</a>tail", 0, "<a\tb='1'>x</a>tail"},
    {"<a><a>x</a></a>", 0, "<a><a>x</a>"},
    {"<a>x</a y='1'></a>", 0, "<a>x</a y='1'></a>"},
    {"<a b='x>y'>z</a>", 0, "<a b='x>y'>z</a>"},
    {"<a b='<@4>'>z</a>", 0, "<a b='<@4>'>z</a>"},
    {"<a><<b>c</b></a>", 0, "<a><b>c</b></a>"},
    {"<a>x</a><b><@></b>", 8, "<b><a>x</a></b>"},
    {"<a>xyz", 0, "<a>xyz"},
    {"<a>x<b", 0, "<a>x"},
    {"<a>x<@1", 0, "<a>x"},
    {"<>x</>", 0, "<>x</>"},
    // The name ends at a blank or ">" only: a line feed or "/" belongs to it.
    {"<a\nb>x</a>y</a\nb>z", 0, "<a\nb>x</a>y</a\nb>"},
    {"<a/ b>x</a/>", 0, "<a/ b>x</a/>"},
    // A comment, a processing instruction or an empty-element tag at the offset
    // begins a text, which the next start tag ends.
    {"<!-- c -->t<a>x</a>", 0, "<!-- c -->t"},
    {"<e/><a>x</a>", 0, "<e/>"},
    {"<?p?>", 0, "<?p?>"},
    // An end tag at the offset is taken for a start tag.
    {"</a>x</a>y", 0, "</a>x</a>y"},
    {"</a>x<//a>y", 0, "</a>x<//a>"},
    // A text ends at an end tag too, and at a "<" with any bytes to the next ">".
    {"text</a>more", 0, "text"},
    {"1 < 2 > 0<a>", 0, "1 "},
    // The file ends inside the first tag: nothing is collected.
    {"<a", 0, ""},
    {"<<<", 0, ""},
    // A text before a tag that never ends: the text is kept.
    {"ab<c", 0, "ab"},
    // Of many "<" in a row only the last begins the tag.
    {"<<<a>x</a>", 0, "<a>x</a>"},
    {"<a>1<<<b>2</b></a>", 0, "<a>1<b>2</b></a>"},
    // "<" twice before a marker inside an element: the first is dropped and the
    // reference expanded.
    {"<a>x</a><b>y<<@0></b>", 8, "<b>y<a>x</a></b>"},
    // A marker is not compared with the end tag, and its bytes never reach the result.
    {"<a>x</a><@>", 0, "<a>x</a>"},
    {"<a><@z></a>tail", 0, "<a></a>"},
    // An offset inside a text gives the rest of it; inside a tag, the bytes up to the
    // tag's ">" are a text.
    {"<a>hello</a>", 5, "llo"},
    {"<a b='1'>z</a>", 3, "b='1'>z"},
    // NUL and 0xFF bytes are bytes like the others.
    {std::string("<a>\0\xFF</a>", 9), 0, std::string("<a>\0\xFF</a>", 9)},
    {std::string("<\0>x</\0>y", 9), 0, std::string("<\0>x</\0>", 8)},
    // A marker without its ">" at the end of the file drops what it began.
    {"<a>x</a><b>y<@0", 8, "<b>y"},
    // An expansion that ends early inside ends only itself.
    {"<c><@C>w</c><a>x<b", 0, "<c><a>xw</c>"},
};

class ExtractElement : public ::testing::Test {
 protected:
  std::string write(const std::string& bytes) {
    std::string path = dir_.file("t" + std::to_string(count_++) + ".vnt");
    write_file(path, bytes);
    return path;
  }
  TempDir dir_;
  int count_ = 0;
};

TEST_F(ExtractElement, CutsOutTheElementOrTextAtTheOffset) {
  for (const ExtractCase& c : EXTRACT_CASES) {
    std::string path = write(c.file);
    ::testing::internal::CaptureStderr();
    std::string got = extract_element(path, c.offset);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.expected) << "file " << ::testing::PrintToString(c.file) << " at " << c.offset;
    EXPECT_EQ(err, "") << ::testing::PrintToString(c.file);
    EXPECT_EQ(got, oracle_extract(c.file, c.offset)) << ::testing::PrintToString(c.file);
  }
}

TEST_F(ExtractElement, ReportsEachByteOfTheNumeralThatIsNoDigit) {
  struct Case {
    std::string file;
    uint32_t offset;
    std::string expected;
    size_t reports;
  };
  const Case cases[] = {
      {"<a>x</a><b>y<@ 0></b>", 8, "<b>y<a>x</a></b>", 1},
      {"<a>x</a><b><@-+0></b>", 8, "<b><a>x</a></b>", 2},
      // A long numeral: only its last 32 places can count, and every non-digit in
      // the dropped part is still reported.
      {"<a>x</a><b><@" + std::string(100, '0') + "-" + std::string(40, '0') + "></b>", 8,
       "<b><a>x</a></b>", 1},
  };
  for (const Case& c : cases) {
    std::string path = write(c.file);
    ::testing::internal::CaptureStderr();
    std::string got = extract_element(path, c.offset);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.expected);
    std::string reports;
    for (size_t i = 0; i < c.reports; ++i) reports += DIGIT_ERROR;
    EXPECT_EQ(err, reports) << c.file;
  }
}

TEST_F(ExtractElement, GivesTheEmptyTextForAFileThatCannotBeOpened) {
  EXPECT_EQ(extract_element(dir_.file("missing.vnt"), 0), "");
  EXPECT_EQ(extract_element("", 0), "");
}

// A reference inside an element always leads somewhere, and no bound is met.
TEST_F(ExtractElement, ExpandsNestingTenThousandDeepExactly) {
  const size_t depth = 10000;
  NestedElements built = nested_elements(depth);
  std::string path = write(built.text);
  ::testing::internal::CaptureStderr();
  std::string got = extract_element(path, built.last_offset);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(got, nested_a(depth + 1));
}

TEST_F(ExtractElement, FollowsAChainOfAMillionReferencesWithoutCuttingIt) {
  const size_t links = 1000000;
  std::string path = write(hidden_chain(links, false));
  ::testing::internal::CaptureStderr();
  std::string got = extract_element(path, 9);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(got.size(), links * 7 + 3);
  EXPECT_EQ(got, nested_a(links, "end"));
}

TEST_F(ExtractElement, CutsAReferenceBackIntoAnExtractionUnderWay) {
  struct Case {
    std::string file;
    uint32_t offset;
    std::string expected;
    std::string report;
  };
  const Case cases[] = {
      {"<a>x<@0>y</a>", 0, "<a>xy</a>",
       "the back-reference to offset 0 inside the element at offset 0 leads back into its own "
       "expansion; it expands to nothing\n"},
      // Two elements that hold each other: the second one's reference is cut.
      {"<a><@B></a><b><@0></b>", 0, "<a><b></b></a>",
       "the back-reference to offset 0 inside the element at offset 11 leads back into its own "
       "expansion; it expands to nothing\n"},
      {"<a><@B></a><b><@0></b>", 11, "<b><a></a></b>",
       "the back-reference to offset 11 inside the element at offset 0 leads back into its own "
       "expansion; it expands to nothing\n"},
      // The marker without digits inside the element at offset 0.
      {"<a>x<@></a>", 0, "<a>x</a>",
       "the back-reference to offset 0 inside the element at offset 0 leads back into its own "
       "expansion; it expands to nothing\n"},
  };
  for (const Case& c : cases) {
    std::string path = write(c.file);
    ::testing::internal::CaptureStderr();
    std::string got = extract_element(path, c.offset);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.expected) << c.file;
    EXPECT_EQ(err, c.report) << c.file;
    EXPECT_EQ(got, oracle_extract(c.file, c.offset)) << c.file;
  }
}

TEST_F(ExtractElement, CutsAMillionLinkCycleOnceAtItsEnd) {
  const size_t links = 1000000;
  std::string path = write(hidden_chain(links, true));
  ::testing::internal::CaptureStderr();
  std::string got = extract_element(path, 9);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, nested_a(links, ""));
  EXPECT_EQ(err, "the back-reference to offset 9 inside the element at offset " +
                     std::to_string(9 + 17 * (links - 1)) +
                     " leads back into its own expansion; it expands to nothing\n");
}

// The same file through an extractor with small bounds, to reach them cheaply.
class BoundedExtractor : public ExtractElement {
 protected:
  std::string extract(const std::string& bytes, uint32_t offset, ExtractorLimits limits,
                      std::string* err, uint64_t* cuts = nullptr) {
    std::string path = write(bytes);
    int descriptor = open(path.c_str(), O_RDONLY);
    EXPECT_GE(descriptor, 0);
    std::string result;
    {
      FileReader file(descriptor, 0, path);
      Extractor extractor(file, limits);
      ::testing::internal::CaptureStderr();
      extractor.extract(offset, result);
      extractor.report_unreported_cuts();
      *err = ::testing::internal::GetCapturedStderr();
      if (cuts != nullptr) *cuts = extractor.cut_count();
    }
    close(descriptor);
    return result;
  }
};

TEST_F(BoundedExtractor, CutsAReferenceThatWouldNestDeeperThanTheBound) {
  ExtractorLimits limits;
  limits.max_depth = 4;
  std::string err;
  std::string got = extract(hidden_chain(10, false), 9, limits, &err);
  EXPECT_EQ(got, nested_a(4, ""));
  EXPECT_EQ(err, "the back-reference to offset 77 inside the element at offset 60 would nest "
                 "deeper than 4 levels; it expands to nothing\n");
}

TEST_F(BoundedExtractor, CutsAnElementWhoseEndTagDoesNotFit) {
  ExtractorLimits limits;
  limits.end_tag_bytes = 10;
  std::string err;
  // "</abc>" fits; "</defgh>" beside it does not, so that element yields nothing.
  std::string got = extract("<abc>1<@H>2</abc><defgh>x</defgh>", 0, limits, &err);
  EXPECT_EQ(got, "<abc>12</abc>");
  EXPECT_EQ(err, "the end tag of the element at offset 17 does not fit beside those of the "
                 "elements around it; it expands to nothing\n");
}

TEST_F(BoundedExtractor, ReportsTheFirstCutsAndCountsTheRest) {
  std::string file = "<a>";
  for (int i = 0; i < 30; ++i) file += "<@0>";
  file += "</a>";
  std::string err;
  uint64_t cuts = 0;
  std::string got = extract(file, 0, ExtractorLimits(), &err, &cuts);
  EXPECT_EQ(got, "<a></a>");
  EXPECT_EQ(cuts, 30u);
  const std::string line =
      "the back-reference to offset 0 inside the element at offset 0 leads back into its own "
      "expansion; it expands to nothing\n";
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += line;
  expected += "further back-references cut short are not reported one by one\n";
  expected += "30 back-references were cut short in all\n";
  EXPECT_EQ(err, expected);
}

// Bytes that carry the rules, drawn at random into short files, each cut out at every
// offset by one extractor and compared with the plain recursive reading.
TEST_F(ExtractElement, AgreesWithThePlainReadingOnShortRandomFiles) {
  const char* const pieces[] = {"<", ">", "@", "a", "b", "/", " ", "?", "!--", "-", "0",
                                "1", "5", "x", "\n", "</a>", "<a>", "<@", "<!--", "<?", "/>"};
  std::mt19937 random(20240611);
  for (int round = 0; round < 1500; ++round) {
    std::string file;
    size_t count = 1 + random() % 14;
    for (size_t i = 0; i < count; ++i) file += pieces[random() % (sizeof pieces / sizeof *pieces)];
    std::string path = dir_.file("random.vnt");
    write_file(path, file);
    int descriptor = open(path.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    FileReader reader(descriptor, 0, path);
    Extractor extractor(reader);
    for (uint32_t offset = 0; offset <= file.size() + 1; ++offset) {
      std::string got;
      ::testing::internal::CaptureStderr();
      extractor.extract(offset, got);
      std::string expected = oracle_extract(file, offset);
      ::testing::internal::GetCapturedStderr();
      ASSERT_EQ(got, expected) << ::testing::PrintToString(file) << " at " << offset;
    }
    close(descriptor);
  }
}

}  // namespace

// Past the cut budget, references inside elements are no longer followed: cut
// references can multiply with every level of a damaged file.
TEST_F(BoundedExtractor, FollowsNoReferenceInsideAnElementPastTheCutBudget) {
  ExtractorLimits limits;
  limits.cut_budget = 5;
  // Ten references of "<b>" to itself, then one to the sound element at 0.
  std::string file = "<a>x</a><b>";
  for (int i = 0; i < 10; ++i) file += "<@8>";
  file += "<@0></b>";
  std::string err;
  uint64_t cuts = 0;
  std::string got = extract(file, 8, limits, &err, &cuts);
  EXPECT_EQ(got, "<b></b>");
  EXPECT_EQ(cuts, 11u);
  const std::string line =
      "the back-reference to offset 8 inside the element at offset 8 leads back into its own "
      "expansion; it expands to nothing\n";
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += line;
  expected += "after 5 back-references cut short, no back-reference inside an element is "
              "expanded any more\n";
  EXPECT_EQ(err, expected);
}

// Nothing of an expansion after its first NUL byte is written, so the sink is handed
// an expansion that holds one after 64 KiB, not when `hold_bytes` are held.
TEST_F(BoundedExtractor, HandsAnExpansionOverAtItsFirstNulByte) {
  class Refusing final : public ExpansionSink {
   public:
    bool take(std::string_view bytes) override {
      pieces.emplace_back(bytes);
      return false;
    }
    std::vector<std::string> pieces;
  };
  // 2^40 copies of the leaf: only a sink that stops the expansion early ends it.
  const std::string bytes = doubling(40, std::string("x\0", 2));
  const uint32_t outermost = static_cast<uint32_t>(decode62(bytes.substr(2, 6)));
  std::string path = write(bytes);
  int descriptor = open(path.c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  Refusing sink;
  std::string result;
  {
    FileReader file(descriptor, 0, path);
    Extractor extractor(file);
    EXPECT_FALSE(extractor.extract(outermost, result, &sink, size_t{1} << 20));
  }
  close(descriptor);
  ASSERT_EQ(sink.pieces.size(), 1u);
  EXPECT_NE(sink.pieces[0].find('\0'), std::string::npos);
  EXPECT_GE(sink.pieces[0].size(), size_t{64} << 10);
  EXPECT_LT(sink.pieces[0].size(), size_t{65} << 10);
}
