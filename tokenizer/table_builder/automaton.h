#pragma once
// From the rules' nondeterministic automaton to a minimal deterministic one.
#include <array>
#include <string>
#include <vector>

#include "pattern.h"

inline constexpr int NO_TRANSITION = -1;

// A deterministic automaton over all 256 byte values, NUL included; states are
// numbered from 0, and only states from which some rule can still match exist.
struct Dfa {
  std::vector<std::array<int, 256>> next;  // NO_TRANSITION where a byte rules out every match
  std::vector<int> rule;                   // the rule matched on reaching the state, 0 for none
  int start = 0;
};

// Subset construction. Fails, with the reason in `error`, when one byte string is
// matched by two rules or a state could never lead to a match.
bool determinize(const Nfa& nfa, Dfa& dfa, std::string& error);

// Merges the states that no byte string can tell apart (partition refinement).
Dfa minimize(const Dfa& dfa);
