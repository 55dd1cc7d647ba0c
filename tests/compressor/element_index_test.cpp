// Element keys and the index of first occurrences.
#include "element_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base62.h"

namespace {

class ElementKeyTest : public ::testing::Test {
 protected:
  ElementKeyTest() {
    DocPosition after_head = document.head_position();
    document.sibling_after(after_head);
    root = document.insert_before(after_head, DocNode());
  }

  DocPosition element(const std::string& label, const std::vector<uint64_t>& children) {
    DocNode node;
    node.label = label;
    DocPosition p = document.add_last_child(root, node);
    for (uint64_t identity : children) {
      DocNode child;
      child.identity = identity;
      document.add_last_child(p, child);
    }
    return p;
  }

  std::string key_of(DocPosition p, const std::string& end_tag) {
    std::string key = "left over";
    element_key(p, document, end_tag, key);
    return key;
  }

  DocTree document;
  DocPosition root;
};

TEST_F(ElementKeyTest, StartTagWithoutBracketsThenEachChildsIdentity) {
  EXPECT_EQ(key_of(element("<a>", {7}), "</a>"), "a+7");
  EXPECT_EQ(key_of(element("<a>", {}), "</a>"), "a");
  EXPECT_EQ(key_of(element("<item id='1'>", {43, 59}), "</item>"), "item id='1'+h+x");
  EXPECT_EQ(key_of(element("<r>", {3, 4, 3, 4, 3}), "</r>"), "r+3+4+3+4+3");
  EXPECT_EQ(key_of(element("<a  b='1'>", {9}), "</a>"), "a  b='1'+9");
}

TEST_F(ElementKeyTest, AnEndTagOtherThanTheReadersOwnIsPartOfTheKey) {
  EXPECT_EQ(key_of(element("<b>", {3}), "</a>"), "b+3></a>");
  EXPECT_EQ(key_of(element("<a>", {3}), "</a x='1'>"), "a+3></a x='1'>");
  EXPECT_EQ(key_of(element("<a.b>", {3}), "</a.c>"), "a.b+3></a.c>");
  // The reader's name of "<a\tb='1'>" runs to the ">": no end tag of the document is its own.
  EXPECT_EQ(key_of(element("<a\tb='1'>", {3}), "</a>"), "a\tb='1'+3></a>");
  EXPECT_EQ(key_of(element("<a\tb='1'>", {3}), "</a\tb='1'>"), "a\tb='1'+3");
}

TEST(AppendNumeral62, AsEncode62BelowTwoToTheThirtyTwoAndWiderAbove) {
  for (uint64_t n : {uint64_t{0}, uint64_t{61}, uint64_t{62}, uint64_t{114}, uint64_t{3843},
                     uint64_t{0x7FFFFFFF}, uint64_t{0xFFFFFFFF}}) {
    std::string out = "+";
    append_numeral62(out, n);
    EXPECT_EQ(out, "+" + encode62(static_cast<uint32_t>(n))) << n;
  }
  std::string wide;
  append_numeral62(wide, uint64_t{1} << 32);
  EXPECT_EQ(wide, "4gfFC4");  // 2^32
  std::string widest;
  append_numeral62(widest, UINT64_MAX);
  EXPECT_EQ(widest, "LygHa16AHYF");
}

TEST(ElementIndexTable, FindsWhatWasEnteredAndNothingElse) {
  ElementIndex index;
  EXPECT_EQ(index.find("a+7"), nullptr);
  index.insert("a+7", ElementEntry{4, true});
  index.insert("a+8", ElementEntry{9, false});
  const ElementEntry* a7 = index.find("a+7");
  ASSERT_NE(a7, nullptr);
  EXPECT_EQ(a7->offset, 4u);
  EXPECT_TRUE(a7->extractable);
  ASSERT_NE(index.find("a+8"), nullptr);
  EXPECT_FALSE(index.find("a+8")->extractable);
  EXPECT_EQ(index.find("a+"), nullptr);
  EXPECT_EQ(index.find("a+77"), nullptr);
}

TEST(ElementIndexTable, GrowsAndKeepsEveryKey) {
  ElementIndex index;
  const int COUNT = 300000;
  std::string key;
  for (int i = 0; i < COUNT; ++i) {
    key = "k+";
    append_numeral62(key, static_cast<uint64_t>(i));
    index.insert(key, ElementEntry{static_cast<uint64_t>(i) * 3, i % 2 == 0});
  }
  EXPECT_EQ(index.size(), static_cast<size_t>(COUNT));
  for (int i = 0; i < COUNT; i += 997) {
    key = "k+";
    append_numeral62(key, static_cast<uint64_t>(i));
    const ElementEntry* e = index.find(key);
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->offset, static_cast<uint64_t>(i) * 3);
  }
  // A key longer than a block of the key store.
  const std::string huge(3 << 20, 'h');
  index.insert(huge, ElementEntry{1, true});
  ASSERT_NE(index.find(huge), nullptr);
}

}  // namespace
