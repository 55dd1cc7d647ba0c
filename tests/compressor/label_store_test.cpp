// The store of open elements' start tags: views that stay put, released last in, first out.
#include "label_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Labels stored as elements open, nested `depth` deep, each checked after all the
// others were stored, then released level by level and stored anew: block ends, labels
// longer than a block, and blocks made again for a longer label.
TEST(LabelStore, ViewsStayValidUntilReleasedAndSpaceIsReused) {
  const size_t lengths[] = {0, 1, 25, 4000, 70000, 3, 200000, 17};
  for (int round = 0; round < 2; ++round) {
    LabelStore store;
    std::vector<LabelStore::Mark> marks;
    std::vector<std::string_view> views;
    std::vector<std::string> expected;
    for (int depth = 0; depth < 40; ++depth) {
      const size_t length = lengths[(depth + round) % 8];
      std::string label(length, static_cast<char>('a' + depth % 26));
      marks.push_back(store.mark());
      views.push_back(store.store(label));
      expected.push_back(label);
      // Close and reopen every third element, as siblings follow one another.
      if (depth % 3 == 2) {
        store.release_to(marks.back());
        const std::string sibling = label + "sibling";
        views.back() = store.store(sibling);
        expected.back() = sibling;
      }
    }
    for (size_t i = 0; i < views.size(); ++i) ASSERT_EQ(views[i], expected[i]) << i;
    while (marks.size() > 1) {
      store.release_to(marks.back());
      marks.pop_back();
      views.pop_back();
      expected.pop_back();
      const std::string_view again = store.store(std::string(300000, 'z'));
      EXPECT_EQ(again.size(), 300000u);
      store.release_to(marks.back());
      views.back() = store.store(expected.back());
      for (size_t i = 0; i < views.size(); ++i) ASSERT_EQ(views[i], expected[i]) << i;
    }
  }
}

}  // namespace
