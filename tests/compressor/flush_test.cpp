// The flush of pending nodes, on trees made by hand as the driver leaves them.
#include "flush.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "output.h"
#include "text_entry.h"

namespace {

// Builds by hand the tree that the flush works on and gives it a temporary file to write to. The
// helpers written_element and new_text add nodes marked as already written and leave the count
// alone, while pending_element, repeated_text and reference raise pending by one for each node. No
// helper puts bytes in the file or moves cursors.last_written. A test therefore sets that cursor
// where it matters, starts Output at the offset the written part would have reached, calls
// flush_pending, then finish, and reads the bytes back with written.
class FlushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    DocPosition after_head = document.head_position();
    document.sibling_after(after_head);
    DocNode root;
    // The root has no bytes of its own in the output. It counts as written from the start, so it
    // can serve as the first last_written and a flush begins with what follows it.
    root.written = true;
    cursors.top = document.insert_before(after_head, std::move(root));
    cursors.last_written = cursors.top;
    newline.text = "\n";
    newline.offset = 3;
  }
  void TearDown() override { std::fclose(file_); }

  DocPosition written_element(DocPosition parent, const std::string& label, int64_t offset) {
    DocNode n;
    n.offset = offset;
    // A back-reference names the offset where its element first stood, so a newly written element
    // has its own offset as identity.
    n.identity = static_cast<uint64_t>(offset);
    n.written = true;
    const DocPosition p = document.add_last_child(parent, std::move(n));
    p->keep_tags(label);
    return p;
  }
  DocPosition pending_element(DocPosition parent, const std::string& label) {
    ++pending;
    const DocPosition p = document.add_last_child(parent, DocNode());
    p->keep_tags(label);
    return p;
  }
  DocPosition new_text(DocPosition parent, const TextEntry& entry) {
    DocNode n;
    // The node keeps a pointer to the entry, so the entry has to live as long as the node's text
    // is used.
    n.text = &entry;
    n.offset = static_cast<int64_t>(entry.offset);
    n.written = true;
    n.use_text = true;
    return document.add_last_child(parent, std::move(n));
  }
  DocPosition repeated_text(DocPosition parent, const TextEntry& entry) {
    DocNode n;
    n.text = &entry;
    n.identity = entry.offset;
    n.is_reference = true;
    // With use_text set the flush writes the text's own bytes, although is_reference is set too; a
    // node with is_reference alone comes out as "<@3>" or the like.
    n.use_text = true;
    ++pending;
    return document.add_last_child(parent, std::move(n));
  }
  DocPosition reference(DocPosition parent, uint64_t target) {
    DocNode n;
    n.identity = target;
    n.is_reference = true;
    ++pending;
    return document.add_last_child(parent, std::move(n));
  }

  std::string written() {
    std::fflush(file_);
    std::rewind(file_);
    std::string bytes;
    int c;
    while ((c = std::fgetc(file_)) != EOF) bytes.push_back(static_cast<char>(c));
    return bytes;
  }

  std::FILE* file_ = nullptr;
  DocTree document;
  Cursors cursors;
  uint64_t pending = 0;
  TextEntry newline;
};

TEST_F(FlushTest, NothingPendingWritesNothing) {
  written_element(cursors.top, "<a>", 0);
  Output out(file_, 7);
  flush_pending(document, cursors, out, pending);
  EXPECT_EQ(out.offset(), 7u);
  EXPECT_EQ(cursors.last_written, cursors.top);
  out.finish();
  EXPECT_EQ(written(), "");
}

// The road of "<r>\n<a>x</a>\n<a>x</a>\n</r>\n" at its "</r>": three pending nodes after
// the element "<a>" written at 4.
TEST_F(FlushTest, WritesPendingNodesInDocumentOrderWithTheirOffsets) {
  TextEntry x;
  x.text = "x";
  x.offset = 7;
  DocPosition r = written_element(cursors.top, "<r>", 0);
  new_text(r, newline);
  DocPosition a = written_element(r, "<a>", 4);
  new_text(a, x);
  cursors.last_written = a;
  DocPosition first = repeated_text(r, newline);
  DocPosition ref = reference(r, 4);
  DocPosition last = repeated_text(r, newline);

  // "<r>\n<a>x</a>" is 12 bytes long, so output resumes at 12. The "\n" takes one byte, "<@4>"
  // takes 13 to 16, and the last "\n" stands at 17, which leaves the offset at 18.
  Output out(file_, 12);
  flush_pending(document, cursors, out, pending);
  EXPECT_EQ(first->offset, 12);
  EXPECT_EQ(ref->offset, 13);
  EXPECT_EQ(last->offset, 17);
  EXPECT_EQ(out.offset(), 18u);
  EXPECT_EQ(cursors.last_written, last);
  EXPECT_EQ(pending, 0u);
  EXPECT_TRUE(first->written && ref->written && last->written);
  // All at depth 2: nothing is freed.
  EXPECT_EQ(document.first_child_position(cursors.top), r);
  EXPECT_EQ(document.first_child_position(r)->text, &newline);
  out.finish();
  EXPECT_EQ(written(), "\n<@4>\n");
}

// "<a>x</a><b>y</b>" before "y": "<b>" is written at 8 as a child of the root, and the
// earlier child "<a>" goes with its text.
TEST_F(FlushTest, WritingAChildOfTheRootFreesTheEarlierOnes) {
  TextEntry x;
  x.text = "x";
  x.offset = 3;
  DocPosition a = written_element(cursors.top, "<a>", 0);
  new_text(a, x);
  cursors.last_written = a;
  DocPosition b = pending_element(cursors.top, "<b>");
  Output out(file_, 8);
  flush_pending(document, cursors, out, pending);
  EXPECT_EQ(b->offset, 8);
  EXPECT_EQ(document.first_child_position(cursors.top), b);
  EXPECT_EQ(cursors.scratch, b);
  EXPECT_EQ(cursors.last_written, b);
  out.finish();
  EXPECT_EQ(written(), "<b>");
}

TEST_F(FlushTest, PassesOverWrittenNodesAndFreesNothingBelowTheTop) {
  TextEntry t;
  t.text = "t";
  t.offset = 3;
  DocPosition r = written_element(cursors.top, "<r>", 0);
  DocPosition p = pending_element(r, "<p>");
  // Puts the cursor on the root's current child, as a flush that wrote "<r>" would leave it. The
  // nodes flushed below are deeper, so "<r>" and "<p>" must both survive.
  cursors.scratch = r;
  Output out(file_, 3);
  flush_pending(document, cursors, out, pending);
  new_text(p, t);  // written by the driver itself, after the flush
  DocPosition q = pending_element(p, "<q>");
  flush_pending(document, cursors, out, pending);
  // The text node was linked into the tree without passing through out, so "<q>" directly follows
  // the three bytes of "<p>", which began at 3.
  EXPECT_EQ(q->offset, 6);
  EXPECT_EQ(document.first_child_position(cursors.top), r);
  EXPECT_EQ(document.first_child_position(r), p);
  out.finish();
  EXPECT_EQ(written(), "<p><q>");
}

// A repeated element that no back-reference can stand for: its start tag, its subtree
// with nested ones of the same kind, and its end tag, in one walk.
TEST_F(FlushTest, WritesARepeatInFullWithItsSubtree) {
  DocPosition outer = pending_element(cursors.top, "<a>");
  outer->write_in_full = true;
  outer->end_tag = "</a>";
  reference(outer, 3);
  DocPosition inner = pending_element(outer, "<b>");
  inner->write_in_full = true;
  // The end tag is written exactly as the node holds it, attributes included, and is not rebuilt
  // from the start tag.
  inner->end_tag = "</b x='1'>";
  repeated_text(inner, newline);
  DocPosition empty = pending_element(inner, "<c>");
  empty->write_in_full = true;
  empty->end_tag = "</c>";
  DocPosition tail_text = repeated_text(outer, newline);
  DocPosition after = reference(cursors.top, 0);

  Output out(file_, 20);
  flush_pending(document, cursors, out, pending);
  out.finish();
  EXPECT_EQ(written(), "<a><@3><b>\n<c></c></b x='1'>\n</a><@0>");
  EXPECT_EQ(pending, 0u);
  // Offsets count the end tags passed on the way: "<c></c>" takes 31 to 37 and "</b x='1'>" 38 to
  // 47, so the outer text stands at 48. After it "</a>" takes 49 to 52, and the last reference
  // starts at 53.
  EXPECT_EQ(outer->offset, 20);
  EXPECT_EQ(inner->offset, 27);
  EXPECT_EQ(empty->offset, 31);
  EXPECT_EQ(tail_text->offset, 48);
  EXPECT_EQ(after->offset, 53);
  EXPECT_EQ(cursors.last_written, after);
}

// A repeated element is written as the back-reference to its identity, in base 62.
TEST_F(FlushTest, WritesARepeatedElementAsTheBackReferenceToItsIdentity) {
  const struct {
    uint64_t target;
    const char* bytes;
  } cases[] = {{0, "<@0>"}, {61, "<@z>"}, {62, "<@10>"}, {114, "<@1q>"}, {UINT32_MAX, "<@4gfFC3>"}};
  // Digits run 0-9, A-Z, a-z, so 61 is the last single digit "z" and 62 becomes "10". 114 is 1 *
  // 62 + 52, and digit 52 is "q".
  std::string expected;
  for (const auto& c : cases) {
    reference(cursors.top, c.target);
    expected += c.bytes;
  }
  Output out(file_, 0);
  flush_pending(document, cursors, out, pending);
  out.finish();
  EXPECT_EQ(written(), expected);
  EXPECT_EQ(out.offset(), expected.size());
}

}  // namespace
