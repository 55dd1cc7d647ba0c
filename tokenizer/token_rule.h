#pragma once
// The numbers of the eleven token rules. The accept table holds them, so the
// table builder and the walk agree on them through this header alone.
#include <cstdint>

enum TokenRule : int32_t {
  RULE_NONE = 0,  // the bytes leading to a state match no rule (yet)
  RULE_START_TAG = 1,
  RULE_END_TAG = 2,
  RULE_EMPTY_TAG = 3,
  RULE_REFERENCE = 4,
  RULE_COMMENT = 5,
  RULE_PROCESSING_INSTRUCTION = 6,
  RULE_WORD = 7,
  RULE_SEPARATOR_RUN = 8,
  RULE_LONE_OPEN = 9,
  RULE_LONE_CLOSE = 10,
  RULE_LINE_BREAK = 11,
};

inline constexpr int32_t RULE_COUNT = 11;
