// The text dictionary: texts by key, told apart by their bytes.
#include "text_index.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TextEntry at_offset(uint64_t offset) {
  TextEntry e;
  e.offset = offset;
  return e;
}

// The key narrows the search only; what matters is that it is the same for the same
// bytes and that a search hands out the key it used, for the insertion that follows.
TEST(TextKey, FollowsTheBytesAndComesWithTheSearch) {
  const std::string texts[] = {"", "\n", "abc", "abcdefgh", "abcdefghi", std::string(100, 'x')};
  IndiceTexto index;
  for (const std::string& text : texts) {
    EXPECT_EQ(text_key(text), text_key(std::string(text)));
    EXPECT_EQ(index.search(text).key, text_key(text));
  }
  EXPECT_NE(text_key("abc"), text_key("abd"));
  EXPECT_NE(text_key("abcdefghi"), text_key("abcdefghj"));
}

TEST(IndiceTextoTest, FindsATextByItsBytes) {
  IndiceTexto texts;
  IndiceTexto::Search miss = texts.search("x");
  EXPECT_EQ(miss.entry, nullptr);
  EXPECT_EQ(miss.key, text_key("x"));
  texts.insert(miss.key, "x", at_offset(7));
  const IndiceTexto::Search hit = texts.search("x");
  ASSERT_NE(hit.entry, nullptr);
  EXPECT_EQ(hit.entry->offset, 7u);
  EXPECT_EQ(texts.search("y").entry, nullptr);
}

// Two different texts under one key, as a collision would give them: each keeps its
// own entry, and each is found as itself.
TEST(IndiceTextoTest, TextsSharingAKeyStayApart) {
  IndiceTexto texts;
  const TextKey shared = text_key("first");
  ASSERT_EQ(texts.search_by_key("first", shared).entry, nullptr);
  TextEntry* first = texts.insert(shared, "first", at_offset(3));
  // The second text is not the first, although its key is taken to be the same.
  ASSERT_EQ(texts.search_by_key("second", shared).entry, nullptr);
  TextEntry* second = texts.insert(shared, "second", at_offset(11));
  EXPECT_NE(first, second);
  EXPECT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts.search_by_key("first", shared).entry, first);
  EXPECT_EQ(texts.search_by_key("second", shared).entry, second);
  EXPECT_EQ(texts.search_by_key("third", shared).entry, nullptr);
  EXPECT_EQ(texts.search("first").entry, first);
}

TEST(IndiceTextoTest, EntriesKeepTheirPlaceAsTheTableGrows) {
  IndiceTexto texts;
  const TextEntry* first = texts.insert(text_key("0"), "0", at_offset(0));
  for (int i = 1; i < 100000; ++i) {
    // The entry keeps its own copy: the string goes at the end of the round.
    const std::string text = std::to_string(i);
    texts.insert(text_key(text), text, at_offset(static_cast<uint64_t>(i)));
  }
  EXPECT_EQ(texts.search("0").entry, first);
  EXPECT_EQ(first->text, "0");
  const IndiceTexto::Search late = texts.search("77777");
  ASSERT_NE(late.entry, nullptr);
  EXPECT_EQ(late.entry->offset, 77777u);
  EXPECT_EQ(late.entry->text, "77777");
}

}  // namespace
