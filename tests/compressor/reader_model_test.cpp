// The writer's model of the readers, driven through Output as the compressor drives it:
// which elements and texts the extractor would cut out exactly, and where a
// back-reference would be read as one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output.h"
#include "reader_model.h"
#include "text_entry.h"

namespace {

// The bytes of a stream written so far.
std::string contents(std::FILE* file) {
  // Pushes out what the stream still buffers before the position moves back to the start for
  // reading. Output has a buffer of its own, so a caller must call finish on it first.
  std::fflush(file);
  std::string bytes;
  std::rewind(file);
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<char>(c));
  return bytes;
}

// Gives each test an empty temporary file. Tests that run through a table of cases open a further
// file per case instead, so that offsets and handles start again from 0.
class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override { std::fclose(file_); }
  std::FILE* file_ = nullptr;
};

// One write of an element's pieces: a start tag (with its end tag later), a text, or
// a back-reference of the writer's own.
struct Piece {
  enum Kind { START, END, TEXT, REFERENCE } kind;
  std::string bytes;
};

struct ElementCase {
  const char* name;
  std::vector<Piece> pieces;  // the first START is the element checked
  int64_t handle_expected;    // -1 when never followed, else 0 (the first tracked)
  bool exact;                 // its extraction gives back exactly its bytes
};

TEST_F(OutputTest, ElementsTheExtractorCutsOutExactly) {
  using P = Piece;
  // The extractor takes an element from its start tag to the first tag that reads as the end tag
  // reader_end_tag derives. "<a><a>x</a></a>" is therefore cut at the inner "</a>", and
  // "<a\tb='1'>" never matches "</a>", since its derived end tag is "</a\tb='1'>". A "<" in a text
  // opens a tag that runs to the next ">", so "1 < 2</a>" loses its end tag. A start tag holding
  // "/>" reads as complete in itself and gets handle -1.
  const ElementCase cases[] = {
      {"plain", {{P::START, "<a>"}, {P::TEXT, "x"}, {P::END, "</a>"}}, 0, true},
      {"empty", {{P::START, "<a>"}, {P::END, "</a>"}}, 0, true},
      {"attributes", {{P::START, "<item id='1'>"}, {P::TEXT, "x"}, {P::END, "</item>"}}, 0, true},
      {"text tags inside", {{P::START, "<a>"}, {P::TEXT, "<!-- c --><?p q?><e/>"}, {P::END, "</a>"}}, 0, true},
      {"own reference inside", {{P::START, "<a>"}, {P::REFERENCE, "<@5>"}, {P::TEXT, "y"}, {P::END, "</a>"}}, 0, true},
      {"same name inside", {{P::START, "<a>"}, {P::START, "<a>"}, {P::TEXT, "x"}, {P::END, "</a>"}, {P::END, "</a>"}}, 0, false},
      {"other name inside", {{P::START, "<a>"}, {P::START, "<b>"}, {P::TEXT, "x"}, {P::END, "</b>"}, {P::END, "</a>"}}, 0, true},
      {"end tag with attributes", {{P::START, "<a>"}, {P::TEXT, "x"}, {P::END, "</a x='1'>"}}, 0, false},
      {"end tag of another name", {{P::START, "<a>"}, {P::TEXT, "x"}, {P::END, "</b>"}}, 0, false},
      {"tab after the name", {{P::START, "<a\tb='1'>"}, {P::TEXT, "x"}, {P::END, "</a>"}}, 0, false},
      {"no blank before the attribute", {{P::START, "<ab='1'>"}, {P::TEXT, "x"}, {P::END, "</a>"}}, 0, false},
      {"start tag read as empty-element tag", {{P::START, "<a b='/>'>"}, {P::TEXT, "x"}, {P::END, "</a>"}}, -1, false},
      {"'>' in a value", {{P::START, "<a b='x>y'>"}, {P::TEXT, "z"}, {P::END, "</a>"}}, 0, true},
      {"end tag inside a value", {{P::START, "<a b='></a>'>"}, {P::TEXT, "z"}, {P::END, "</a>"}}, 0, false},
      {"lone '<' swallows the end tag", {{P::START, "<a>"}, {P::TEXT, "1 < 2"}, {P::END, "</a>"}}, 0, false},
      {"'<' twice drops one", {{P::START, "<a>"}, {P::TEXT, "1<"}, {P::START, "<b>"}, {P::TEXT, "2"}, {P::END, "</b>"}, {P::END, "</a>"}}, 0, false},
      {"comment holding '>' and the end tag", {{P::START, "<a>"}, {P::TEXT, "<!-- > </a> -->"}, {P::END, "</a>"}}, 0, false},
      {"comment holding the end tag alone", {{P::START, "<a>"}, {P::TEXT, "<!--</a>-->"}, {P::END, "</a>"}}, 0, true},
      {"foreign back-reference", {{P::START, "<a>"}, {P::TEXT, "x<<@1>y"}, {P::END, "</a>"}}, 0, false},
      {"end tag read as an empty-element tag", {{P::START, "<a>"}, {P::TEXT, "x"}, {P::END, "</a b='/>'>"}}, 0, false},
  };
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* file = std::tmpfile();
    // Means that no start tag has been written yet; it must differ from -1, which write_start_tag
    // returns for an element it does not follow.
    int64_t first_handle = -2;
    bool exact = false;
    {
      Output out(file, 0);
      // Handles of the open elements, innermost last. Each END piece closes the last one, so the
      // pieces of a case must nest properly even where the names of their tags do not match.
      std::vector<int64_t> handles;
      std::string expected;
      for (const Piece& p : c.pieces) {
        expected += p.bytes;
        switch (p.kind) {
          case Piece::START:
            handles.push_back(out.write_start_tag(p.bytes, true));
            if (first_handle == -2) first_handle = handles.back();
            break;
          case Piece::END: {
            const bool result = out.write_end_tag(p.bytes, handles.back());
            // Only one handle left means that this end tag closes the outermost element, the one
            // the case is about; results for inner elements are not kept.
            if (handles.size() == 1) exact = result;
            handles.pop_back();
            break;
          }
          case Piece::TEXT:
            out.write_text(p.bytes);
            break;
          case Piece::REFERENCE:
            out.write_reference(p.bytes);
            break;
        }
      }
      // The offset includes bytes that are still buffered, so it is right even before finish.
      EXPECT_EQ(out.offset(), expected.size());
      out.finish();
      EXPECT_EQ(contents(file), expected);
    }
    std::fclose(file);
    EXPECT_EQ(first_handle, c.handle_expected);
    EXPECT_EQ(exact, c.exact);
  }
}

TEST_F(OutputTest, InnerElementStaysExactWhenTheOuterOneIsCutShort) {
  Output out(file_, 0);
  const int64_t outer = out.write_start_tag("<a>", true);
  const int64_t inner = out.write_start_tag("<a>", true);
  out.write_text("x");
  // Both elements wait for "</a>", and the first one, at bytes 7 to 10, settles both. The inner
  // element ends there exactly, while the outer one would be cut to 11 of its 15 bytes.
  EXPECT_TRUE(out.write_end_tag("</a>", inner));
  EXPECT_FALSE(out.write_end_tag("</a>", outer));
}

// A million nested elements of one name: each end tag settles every waiting element
// at once, so the whole costs time linear in the output.
TEST_F(OutputTest, AMillionNestedElementsOfOneName) {
  constexpr int DEPTH = 1000000;
  Output out(file_, 0);
  std::vector<int64_t> handles;
  for (int i = 0; i < DEPTH; ++i) handles.push_back(out.write_start_tag("<a>", true));
  out.write_text("x");
  EXPECT_TRUE(out.write_end_tag("</a>", handles.back()));
  handles.pop_back();
  int exact = 0;
  // The first end tag has already settled these 999999 elements as cut short, so each later call
  // has only to report that result.
  while (!handles.empty()) {
    exact += out.write_end_tag("</a>", handles.back());
    handles.pop_back();
  }
  EXPECT_EQ(exact, 0);
}

struct TextCase {
  const char* name;
  std::string text;
  std::string next;  // the write that follows it
  bool next_is_reference;
  bool extractable;
  bool ends_clean;
};

TEST_F(OutputTest, TextsTheExtractorCutsOutExactly) {
  // Whether a text can be cut out depends also on the write after it: "x" is extractable before
  // "<a>" but not before "<a b='/>'>", which reads as one more text tag. The two verdicts differ
  // as well: "a<!DOCTYPE q>b" ends outside tags, so a reference may follow, yet it cannot be cut
  // out.
  const TextCase cases[] = {
      {"word before a start tag", "x", "<a>", false, true, true},
      {"before an end tag", "x\n", "</a>", false, true, true},
      {"before a back-reference", "x", "<@4>", true, true, true},
      {"text tags inside", "<!-- c --><?p q?><e/>t", "<a>", false, true, true},
      {"lone '<' inside", "1 < 2", "</a>", false, false, false},
      {"lone '<' at the end", "y<", "<a>", false, false, false},
      {"two '<' in a row", "<<b", "<a>", false, false, false},
      {"declaration inside", "a<!DOCTYPE q>b", "<a>", false, false, true},
      {"declaration first", "<!DOCTYPE q>", "<a>", false, false, true},
      {"tag with a blank", "a<a >b", "</r>", false, false, true},
      {"empty-element tag with '>' in a value", "<e b='>'/>", "<a>", false, false, true},
      {"next start tag read as a text tag", "x", "<a b='/>'>", false, false, true},
      {"empty tag '<>'", "a<>b", "<a>", false, false, true},
      {"'</>' is a text tag", "a</>b", "<a>", false, true, true},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* file = std::tmpfile();
    TextEntry entry;
    entry.text = c.text;
    {
      Output out(file, 0);
      out.write_start_tag("<r>", true);
      // The entry is passed by pointer because its extractable flag is filled in later, once the
      // following write is known. It is declared outside the block so that it outlives Output.
      out.write_new_text(entry.text, &entry);
      // Two routes to one answer: the function looks at the text alone, the model at everything
      // written so far. They agree because "<r>" before the text leaves the model outside tags.
      EXPECT_EQ(text_ends_outside_tags(c.text), c.ends_clean);
      EXPECT_EQ(out.reference_fits_here(), c.ends_clean);
      if (c.next_is_reference) {
        out.write_reference(c.next);
      } else if (c.next[1] == '/') {
        // The handle -1 stands for an element that is not followed; only the effect of these bytes
        // on the text before them matters here.
        out.write_end_tag(c.next, -1);
      } else {
        out.write_start_tag(c.next, true);
      }
    }
    std::fclose(file);
    EXPECT_EQ(entry.extractable, c.extractable);
  }
}

TEST_F(OutputTest, ReferenceFitsAfterTagsAndOddRunsOfAngles) {
  Output out(file_, 0);
  EXPECT_TRUE(out.reference_fits_here());
  out.write_start_tag("<a>", true);
  EXPECT_TRUE(out.reference_fits_here());
  out.write_text("<<");
  EXPECT_FALSE(out.reference_fits_here());
  // The ">" closes the tag that the angles had opened, so the model is outside tags again and a
  // reference would be read as one.
  out.write_text(">");
  EXPECT_TRUE(out.reference_fits_here());
}

// A repeated text without "<" is followed by the model without a look at its bytes: after
// every kind of text before it, the model ends as after the same bytes written plainly,
// for a back-reference next and for an element cut out next.
TEST(RepeatedText, WithoutAngleLeavesTheModelAsAPlainText) {
  const std::string before[] = {"a", "a<", "<b", "<!-- x", "a<<", "<b c='"};
  const std::string repeated[] = {"b", "b>", "@x>", "b/>", " ", "x'>"};
  for (const std::string& b : before) {
    for (const std::string& r : repeated) {
      SCOPED_TRACE(b + " | " + r);
      TextEntry entry;
      entry.text = r;
      // Set by hand to match the texts above, none of which holds "<". They can still close a tag
      // left open before them: "b>" after "<b" ends it, and "b/>" makes it an empty-element tag.
      entry.has_angle = false;
      bool fits[2];
      bool exact[2];
      for (int way = 0; way < 2; ++way) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        {
          Output out(file, 0);
          out.write_start_tag("<r>", true);
          out.write_text(b);
          if (way == 0) {
            out.write_text(r);
          } else {
            out.write_repeated_text(entry);
          }
          // Asked before "<e>" is written, since that write moves the model on. The element then
          // shows whether both ways also leave the same state for following a later element.
          fits[way] = out.reference_fits_here();
          const int64_t handle = out.write_start_tag("<e>", true);
          out.write_text("z");
          exact[way] = out.write_end_tag("</e>", handle);
        }
        std::fclose(file);
      }
      // Only agreement is checked, not which answer is right; the plain write is the measure for
      // the shortcut.
      EXPECT_EQ(fits[1], fits[0]);
      EXPECT_EQ(exact[1], exact[0]);
    }
  }
}

TEST_F(OutputTest, CountsFromTheFirstOffsetInSixtyFourBits) {
  // Two below 2^32, so four bytes carry the offset to 2^32 + 2, where a 32-bit counter would show
  // 2. The start value only shifts the count: the file itself holds just "abcd".
  const uint64_t start = (uint64_t{1} << 32) - 2;
  Output out(file_, start);
  out.write_text("abcd");
  EXPECT_EQ(out.offset(), start + 4);
  out.finish();
  EXPECT_EQ(contents(file_), "abcd");
}

TEST_F(OutputTest, WritesLongRunsPastTheBuffer) {
  // The one-byte writes on either side show that the order holds: "a" must leave the buffer before
  // the long run, and "b" must come after it.
  const std::string big(200000, 'x');
  Output out(file_, 0);
  out.write_text("a");
  out.write_text(big);
  out.write_text("b");
  out.finish();
  EXPECT_EQ(contents(file_), "a" + big + "b");
}

TEST(ReaderEndTag, NameRunsToTheFirstSpaceOrAngle) {
  EXPECT_EQ(reader_end_tag("<item id='1'>"), "</item>");
  EXPECT_EQ(reader_end_tag("<a>"), "</a>");
  // A tab does not end the name; only a space or ">" does, so everything up to the ">" is taken
  // into the end tag.
  EXPECT_EQ(reader_end_tag("<a\tb='1'>"), "</a\tb='1'>");
  EXPECT_EQ(reader_end_tag("<ab='1'>"), "</ab='1'>");
}

}  // namespace
