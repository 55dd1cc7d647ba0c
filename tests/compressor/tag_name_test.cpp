// The names that the end-tag check compares.
#include "tag_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks tag_name over whole tags: the name is the leading run of letters, digits, "_", "-" and
// ":", so "<a.b>" gives "a" and a 0xE9 byte straight after "<" gives "".
TEST(TagName, TheRunOfNameBytesAfterTheAngleOrSlash) {
  const struct {
    std::string tag;
    std::string name;
  } cases[] = {
      {"<a>", "a"},
      {"</a>", "a"},
      {"<item id='1'>", "item"},
      {"<a.b>", "a"},
      {"</a.c>", "a"},
      {"<ab='1'>", "ab"},
      {"<_x-y:z9>", "_x-y:z9"},
      {"</a x='1'>", "a"},
      {"<\xE9t\xE9>", ""},
      {"<a\xE9>", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(tag_name(c.tag), c.name) << c.tag;
}

}  // namespace
