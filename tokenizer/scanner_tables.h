#pragma once
// The deterministic automaton of the eleven token rules, as three tables indexed by
// state number. The table builder writes their definitions at build time; the walk
// in scanner.cpp only reads them.
//
// transition_table[s][b] > 0 is the state after byte b in state s; an entry <= 0 is
// -s (no transition). Column 0 is reserved for the end of the held bytes: it leads
// every state but END_OF_BUFFER_STATE to END_OF_BUFFER_STATE. A NUL byte of the
// input takes nul_transition_table[s] instead (0: none). accept_table[s] is the rule
// (token_rule.h) that the bytes leading to s match, 0 for none, and
// END_OF_BUFFER_ACTION for END_OF_BUFFER_STATE.
#include <cstdint>

#include "token_rule.h"

inline constexpr int32_t NO_STATE = 0;
inline constexpr int32_t START_STATE = 1;
inline constexpr int32_t END_OF_BUFFER_STATE = 2;
inline constexpr int32_t END_OF_BUFFER_ACTION = RULE_COUNT + 1;
inline constexpr int BYTE_VALUES = 256;

// Rows in each table, row 0 (no state) included.
extern const int32_t scanner_state_count;
extern const int32_t transition_table[][BYTE_VALUES];
extern const int32_t nul_transition_table[];
extern const int32_t accept_table[];
