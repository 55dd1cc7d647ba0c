// The shape of the tables that the walk relies on: entries in range, column 0 given
// over to the end of the held bytes, and a match for every first byte.
#include "scanner_tables.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

bool is_state(int32_t s) { return s > NO_STATE && s < scanner_state_count; }

TEST(ScannerTables, EveryEntryIsAStateOrItsOwnNumberNegated) {
  ASSERT_GT(scanner_state_count, END_OF_BUFFER_STATE);
  for (int32_t s = START_STATE; s < scanner_state_count; ++s) {
    if (s == END_OF_BUFFER_STATE) continue;
    EXPECT_EQ(transition_table[s][0], END_OF_BUFFER_STATE) << s;
    for (int b = 1; b < BYTE_VALUES; ++b) {
      const int32_t t = transition_table[s][b];
      EXPECT_TRUE(t == -s || (is_state(t) && t != END_OF_BUFFER_STATE)) << s << " " << b;
    }
    const int32_t on_nul = nul_transition_table[s];
    EXPECT_TRUE(on_nul == NO_STATE || (is_state(on_nul) && on_nul != END_OF_BUFFER_STATE)) << s;
    EXPECT_GE(accept_table[s], RULE_NONE) << s;
    EXPECT_LE(accept_table[s], RULE_COUNT) << s;
  }
}

TEST(ScannerTables, EndOfBufferStateStopsOnEveryByte) {
  for (int b = 0; b < BYTE_VALUES; ++b) {
    EXPECT_EQ(transition_table[END_OF_BUFFER_STATE][b], -END_OF_BUFFER_STATE);
  }
  EXPECT_EQ(nul_transition_table[END_OF_BUFFER_STATE], NO_STATE);
  EXPECT_EQ(accept_table[END_OF_BUFFER_STATE], END_OF_BUFFER_ACTION);
  EXPECT_EQ(accept_table[NO_STATE], RULE_NONE);
}

// Every single byte is a token, so no byte is ever skipped.
TEST(ScannerTables, EveryFirstByteMatchesARule) {
  EXPECT_NE(accept_table[nul_transition_table[START_STATE]], RULE_NONE);
  for (int b = 1; b < BYTE_VALUES; ++b) {
    EXPECT_NE(accept_table[transition_table[START_STATE][b]], RULE_NONE) << b;
  }
}

// Complete markup is never continued, and every state is reachable.
TEST(ScannerTables, MarkupEndsAtItsClosingByteAndNoStateIsUnreachable) {
  std::vector<bool> reached(static_cast<size_t>(scanner_state_count), false);
  std::deque<int32_t> queue{START_STATE};
  reached[START_STATE] = reached[END_OF_BUFFER_STATE] = true;
  while (!queue.empty()) {
    const int32_t s = queue.front();
    queue.pop_front();
    std::vector<int32_t> targets{nul_transition_table[s]};
    for (int b = 1; b < BYTE_VALUES; ++b) targets.push_back(transition_table[s][b]);
    for (int32_t t : targets) {
      if (is_state(t) && !reached[t]) {
        reached[t] = true;
        queue.push_back(t);
      }
    }
    if (accept_table[s] >= RULE_START_TAG && accept_table[s] <= RULE_PROCESSING_INSTRUCTION) {
      for (int32_t t : targets) EXPECT_LE(t, NO_STATE) << "markup state " << s;
    }
  }
  for (int32_t s = START_STATE; s < scanner_state_count; ++s) EXPECT_TRUE(reached[s]) << s;
}

}  // namespace
