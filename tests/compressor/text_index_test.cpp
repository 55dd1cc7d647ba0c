// The text dictionary: texts by digest, told apart by their bytes.
#include "text_index.h"

#include <gtest/gtest.h>

#include <string>

#include "md5.h"

namespace {

TextEntry entry_of(const std::string& text, uint64_t offset) {
  TextEntry e;
  e.text = text;
  e.offset = offset;
  return e;
}

TEST(TextKey, IsTheMd5Digest) {
  const struct {
    std::string text;
    std::string hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"\n", "68b329da9893e34099c7d8ad5cb9c940"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
  };
  for (const auto& c : cases) {
    const TextKey key = text_key(c.text);
    static const char HEX[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : key) {
      hex += HEX[b >> 4];
      hex += HEX[b & 15];
    }
    EXPECT_EQ(hex, c.hex);
  }
}

TEST(IndiceTextoTest, FindsATextByItsBytes) {
  IndiceTexto texts;
  IndiceTexto::Search miss = texts.search("x");
  EXPECT_EQ(miss.entry, nullptr);
  EXPECT_EQ(miss.key, text_key("x"));
  texts.insert(miss.key, entry_of("x", 7));
  const IndiceTexto::Search hit = texts.search("x");
  ASSERT_NE(hit.entry, nullptr);
  EXPECT_EQ(hit.entry->offset, 7u);
  EXPECT_EQ(texts.search("y").entry, nullptr);
}

// Two different texts under one digest, as a collision would give them: each keeps its
// own entry, and each is found as itself.
TEST(IndiceTextoTest, TextsSharingADigestStayApart) {
  IndiceTexto texts;
  const TextKey shared = text_key("first");
  ASSERT_EQ(texts.search_by_key("first", shared).entry, nullptr);
  TextEntry* first = texts.insert(shared, entry_of("first", 3));
  // The second text is not the first, although its digest is taken to be the same.
  ASSERT_EQ(texts.search_by_key("second", shared).entry, nullptr);
  TextEntry* second = texts.insert(shared, entry_of("second", 11));
  EXPECT_NE(first, second);
  EXPECT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts.search_by_key("first", shared).entry, first);
  EXPECT_EQ(texts.search_by_key("second", shared).entry, second);
  EXPECT_EQ(texts.search_by_key("third", shared).entry, nullptr);
  EXPECT_EQ(texts.search("first").entry, first);
}

TEST(IndiceTextoTest, EntriesKeepTheirPlaceAsTheTableGrows) {
  IndiceTexto texts;
  const TextEntry* first = texts.insert(text_key("0"), entry_of("0", 0));
  for (int i = 1; i < 100000; ++i) {
    const std::string text = std::to_string(i);
    texts.insert(text_key(text), entry_of(text, static_cast<uint64_t>(i)));
  }
  EXPECT_EQ(texts.search("0").entry, first);
  EXPECT_EQ(first->text, "0");
  const IndiceTexto::Search late = texts.search("77777");
  ASSERT_NE(late.entry, nullptr);
  EXPECT_EQ(late.entry->offset, 77777u);
}

}  // namespace
