#pragma once
// The kind that next_token returns for each token rule.
#include "token_kind.h"
#include "token_rule.h"

inline constexpr int KIND_OF_RULE[RULE_COUNT + 1] = {
    TOKEN_END,        // RULE_NONE: a walk always ends on a match
    TOKEN_START_TAG,  // RULE_START_TAG
    TOKEN_END_TAG,    // RULE_END_TAG
    TOKEN_EMPTY_TAG,  // RULE_EMPTY_TAG
    TOKEN_REFERENCE,  // RULE_REFERENCE
    TOKEN_WORD,       // RULE_COMMENT
    TOKEN_WORD,       // RULE_PROCESSING_INSTRUCTION
    TOKEN_WORD,       // RULE_WORD
    TOKEN_SEPARATOR,  // RULE_SEPARATOR_RUN
    TOKEN_SEPARATOR,  // RULE_LONE_OPEN
    TOKEN_SEPARATOR,  // RULE_LONE_CLOSE
    TOKEN_NEWLINE,    // RULE_LINE_BREAK
};
