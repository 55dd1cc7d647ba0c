// Element keys and the index of first occurrences.
#include "element_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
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
    DocPosition p = document.add_last_child(root, DocNode());
    p->keep_tags(label);
    for (uint64_t identity : children) {
      DocNode child;
      child.identity = identity;
      document.add_last_child(p, std::move(child));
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

// A number as the key holds it: 4 bytes below 2^32 - 1, else 4 bytes of ones and 8.
std::string word(uint64_t value) {
  char bytes[12];
  if (value < UINT32_MAX) {
    const uint32_t narrow = static_cast<uint32_t>(value);
    std::memcpy(bytes, &narrow, 4);
    return std::string(bytes, 4);
  }
  const uint32_t wide = UINT32_MAX;
  std::memcpy(bytes, &wide, 4);
  std::memcpy(bytes + 4, &value, 8);
  return std::string(bytes, 12);
}

TEST_F(ElementKeyTest, StartTagWithoutBracketsThenEachChildsIdentity) {
  EXPECT_EQ(key_of(element("<a>", {7}), "</a>"), word(1) + "a" + word(7) + std::string(1, '\0'));
  EXPECT_EQ(key_of(element("<a>", {}), "</a>"), word(1) + "a" + std::string(1, '\0'));
  EXPECT_EQ(key_of(element("<item id='1'>", {43, 59}), "</item>"),
            word(11) + "item id='1'" + word(43) + word(59) + std::string(1, '\0'));
}

TEST_F(ElementKeyTest, AnEndTagOtherThanTheReadersOwnIsPartOfTheKey) {
  EXPECT_EQ(key_of(element("<b>", {3}), "</a>"), word(1) + "b" + word(3) + "</a>" + word(4) + "\1");
  EXPECT_EQ(key_of(element("<a>", {uint64_t{1} << 32}), "</a>"),
            word(1) + "a" + std::string(4, '\xFF') + word(uint64_t{1} << 32).substr(4) +
                std::string(1, '\0'));
  EXPECT_EQ(key_of(element("<a\tb='1'>", {3}), "</a\tb='1'>"),
            word(7) + "a\tb='1'" + word(3) + std::string(1, '\0'));
}

// Keys are equal exactly when start tags, children and end tags all agree, also where
// the bytes of one part could pass for those of another.
TEST_F(ElementKeyTest, EqualExactlyWhenEveryPartAgrees) {
  struct Element {
    std::string label;
    std::vector<uint64_t> children;
    std::string end_tag;
  };
  struct Case {
    Element a, b;
    bool equal;
  };
  const std::string four_bytes_as_end_tag = "</>";  // with the flag, 4 bytes
  const Case cases[] = {
      {{"<a>", {7}, "</a>"}, {"<a>", {7}, "</a>"}, true},
      {{"<r>", {3, 4, 3, 4, 3}, "</r>"}, {"<r>", {3, 4, 3, 4, 3}, "</r>"}, true},
      {{"<a>", {}, "</a>"}, {"<a>", {}, "</a>"}, true},
      {{"<a>", {3}, "</a>"}, {"<a>", {11}, "</a>"}, false},
      {{"<a b='1'>", {9}, "</a>"}, {"<a  b='1'>", {9}, "</a>"}, false},
      {{"<a>", {3, 4}, "</a>"}, {"<a>", {4, 3}, "</a>"}, false},
      {{"<a>", {3}, "</a>"}, {"<a>", {3, 3}, "</a>"}, false},
      {{"<a>", {3}, "</a>"}, {"<a>", {3}, "</a x='1'>"}, false},
      {{"<a>", {3}, "</b>"}, {"<a>", {3}, "</b>"}, true},
      {{"<a>", {3}, "</b>"}, {"<a>", {3}, "</c>"}, false},
      {{"<a.b>", {3}, "</a.c>"}, {"<a.b>", {3}, "</a.b>"}, false},
      // A start tag whose bytes end like a child's identity, and an identity whose bytes
      // read like an end tag.
      {{"<a>", {7}, "</a>"}, {"<a" + word(7).substr(0, 7) + ">", {}, "</a>"}, false},
      {{"<a>", {0}, "</a>"}, {"<a>", {}, "</a>"}, false},
      {{"<a>", {3, 0x3E2F3C}, "</a>"}, {"<a>", {3}, four_bytes_as_end_tag}, false},
      // Identities of either width.
      {{"<a>", {uint64_t{1} << 32}, "</a>"}, {"<a>", {uint64_t{1} << 32}, "</a>"}, true},
      {{"<a>", {UINT32_MAX}, "</a>"}, {"<a>", {UINT32_MAX - 1}, "</a>"}, false},
      {{"<a>", {UINT32_MAX, 5}, "</a>"}, {"<a>", {uint64_t{5} << 32 | UINT32_MAX}, "</a>"}, false},
  };
  for (const Case& c : cases) {
    const DocPosition pa = element(c.a.label, c.a.children);
    const DocPosition pb = element(c.b.label, c.b.children);
    const std::string a = key_of(pa, c.a.end_tag);
    const std::string b = key_of(pb, c.b.end_tag);
    EXPECT_EQ(a == b, c.equal) << c.a.label << " " << c.a.end_tag << " / " << c.b.label << " "
                               << c.b.end_tag;
    // The hash made piece by piece follows the key: equal for equal keys, and, under a
    // 64-bit hash, different for these different ones.
    const bool same_hash = element_key_hash(pa, document, c.a.end_tag) ==
                           element_key_hash(pb, document, c.b.end_tag);
    EXPECT_EQ(same_hash, c.equal) << c.a.label << " " << c.a.end_tag << " / " << c.b.label;
  }
}

TEST(BackReference, AsEncode62BelowTwoToTheThirtyTwoAndWiderAbove) {
  char buffer[14];
  for (uint64_t n : {uint64_t{0}, uint64_t{61}, uint64_t{62}, uint64_t{114}, uint64_t{3843},
                     uint64_t{0x7FFFFFFF}, uint64_t{0xFFFFFFFF}}) {
    EXPECT_EQ(back_reference(n, buffer), "<@" + encode62(static_cast<uint32_t>(n)) + ">") << n;
  }
  EXPECT_EQ(back_reference(uint64_t{1} << 32, buffer), "<@4gfFC4>");  // 2^32
  EXPECT_EQ(back_reference(UINT64_MAX, buffer), "<@LygHa16AHYF>");
}

// The entry of `key`, or null.
const ElementEntry* find(ElementIndex& index, std::string_view key) {
  return index.find(key, quick_hash(key)).entry;
}

// Enters a key not found, under the hash the look-up gave.
void insert(ElementIndex& index, std::string_view key, const ElementEntry& entry) {
  const ElementIndex::Found missed = index.find(key, quick_hash(key));
  ASSERT_EQ(missed.entry, nullptr);
  ASSERT_EQ(missed.hash, quick_hash(key));
  index.insert(missed.hash, key, entry);
}

TEST(ElementIndexTable, FindsWhatWasEnteredAndNothingElse) {
  ElementIndex index;
  EXPECT_EQ(find(index, "a+7"), nullptr);
  insert(index, "a+7", ElementEntry{4, true});
  insert(index, "a+8", ElementEntry{9, false});
  const ElementEntry* a7 = find(index, "a+7");
  ASSERT_NE(a7, nullptr);
  EXPECT_EQ(a7->offset, 4u);
  EXPECT_TRUE(a7->extractable);
  ASSERT_NE(find(index, "a+8"), nullptr);
  EXPECT_FALSE(find(index, "a+8")->extractable);
  EXPECT_EQ(find(index, "a+"), nullptr);
  EXPECT_EQ(find(index, "a+77"), nullptr);
}

TEST(ElementIndexTable, GrowsAndKeepsEveryKey) {
  ElementIndex index;
  const int COUNT = 300000;
  std::string key;
  for (int i = 0; i < COUNT; ++i) {
    key = "k+" + std::to_string(i);
    insert(index, key, ElementEntry{static_cast<uint64_t>(i) * 3, i % 2 == 0});
  }
  EXPECT_EQ(index.size(), static_cast<size_t>(COUNT));
  for (int i = 0; i < COUNT; i += 997) {
    key = "k+" + std::to_string(i);
    const ElementEntry* e = find(index, key);
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->offset, static_cast<uint64_t>(i) * 3);
  }
  // A key longer than a block of the key store.
  const std::string huge(3 << 20, 'h');
  insert(index, huge, ElementEntry{1, true});
  ASSERT_NE(find(index, huge), nullptr);
}

// Records of every size, an empty key and keys longer than a block among them, stay
// found through the growth of the table, which rebuilds it from the records.
TEST(ElementIndexTable, KeysOfEverySizeStayFoundThroughGrowth) {
  ElementIndex index;
  std::vector<std::string> keys;
  keys.push_back("");
  keys.push_back(std::string((1 << 20) - 32, 'x'));  // with its head, a block exactly
  keys.push_back(std::string(3 << 20, 'h'));
  for (int i = 0; i < 200000; ++i) {
    keys.push_back(std::string(static_cast<size_t>(i % 41), 'k') + std::to_string(i));
    if (i == 1000) keys.push_back(std::string(5 << 20, 'j'));
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    ASSERT_EQ(find(index, keys[i]), nullptr) << i;
    insert(index, keys[i], ElementEntry{i, i % 3 == 0});
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    const ElementEntry* e = find(index, keys[i]);
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->offset, i);
    EXPECT_EQ(e->extractable, i % 3 == 0);
  }
  EXPECT_EQ(find(index, std::string(3 << 20, 'j')), nullptr);
  EXPECT_EQ(find(index, "k"), nullptr);
}

}  // namespace
