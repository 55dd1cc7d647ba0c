#pragma once
// Regular patterns over bytes, and their translation into a nondeterministic
// automaton. A Pattern is an immutable value: the same pattern may stand in several
// places, and each place gets states of its own when it is compiled.
#include <memory>
#include <string_view>
#include <vector>

#include "byte_set.h"

struct PatternNode;
using Pattern = std::shared_ptr<const PatternNode>;

// Exactly one byte out of `set`.
Pattern any_of(const ByteSet& set);
// The bytes of `text`, in order.
Pattern text(std::string_view text);
// The parts one after the other.
Pattern sequence(std::vector<Pattern> parts);
// Any one of the choices.
Pattern either(std::vector<Pattern> choices);
// The part repeated any number of times, none included.
Pattern zero_or_more(Pattern part);
// The part once, then any number of times more.
Pattern one_or_more(Pattern part);

// A nondeterministic automaton with byte-set and empty transitions. State 0 is the
// start; `rule` marks the state reached at the end of a rule's match.
struct NfaState {
  std::vector<std::pair<ByteSet, int>> on_bytes;
  std::vector<int> on_nothing;
  int rule = 0;  // 0: not the end of any rule
};

struct Nfa {
  std::vector<NfaState> states;
};

// The automaton that matches any of the rules, each marked with its number.
Nfa compile_rules(const std::vector<std::pair<int, Pattern>>& rules);
