#pragma once
// The automaton laid out as the scanner's three tables: state numbers fixed,
// column 0 given over to the end of the held bytes, and a label per state.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "automaton.h"

struct TableLayout {
  std::vector<std::array<int32_t, 256>> transitions;  // one row per state, row 0 unused
  std::vector<int32_t> nul_transitions;
  std::vector<int32_t> accepts;
  std::vector<std::string> labels;  // the shortest bytes that lead to the state
};

// State 1 is the automaton's start, END_OF_BUFFER_STATE is added, and the other
// states follow in breadth-first order from the start.
TableLayout lay_out_tables(const Dfa& dfa);
