/*
 * Builds patterns as trees of immutable shared nodes, then compiles them into one Nfa. The builder
 * functions only make nodes; compile walks a tree and chains fragments, each starting at the state
 * where the one before it ended. compile_rules joins the rules under a common start state and
 * marks where each one ends.
 */
#include "pattern.h"

#include <utility>

enum class PatternShape { BYTE, SEQUENCE, CHOICE, REPEAT };

struct PatternNode {
  PatternShape shape;
  ByteSet bytes;               // BYTE
  std::vector<Pattern> parts;  // SEQUENCE, CHOICE; REPEAT holds one part
};

Pattern any_of(const ByteSet& set) {
  return std::make_shared<const PatternNode>(PatternNode{PatternShape::BYTE, set, {}});
}

Pattern text(std::string_view text) {
  std::vector<Pattern> bytes;
  for (char c : text) bytes.push_back(any_of(bytes_of(std::string_view(&c, 1))));
  return sequence(std::move(bytes));
}

// With no parts the pattern matches the empty string: compile then returns `entry` unchanged.
Pattern sequence(std::vector<Pattern> parts) {
  return std::make_shared<const PatternNode>(
      PatternNode{PatternShape::SEQUENCE, {}, std::move(parts)});
}

Pattern either(std::vector<Pattern> choices) {
  return std::make_shared<const PatternNode>(
      PatternNode{PatternShape::CHOICE, {}, std::move(choices)});
}

Pattern zero_or_more(Pattern part) {
  return std::make_shared<const PatternNode>(PatternNode{PatternShape::REPEAT, {}, {part}});
}

// Both uses share one node, yet compile adds separate states for each, as it makes new ones on
// every visit.
Pattern one_or_more(Pattern part) { return sequence({part, zero_or_more(part)}); }

namespace {

// States are named by index, which stays valid while nfa.states grows.
int add_state(Nfa& nfa) {
  nfa.states.emplace_back();
  return static_cast<int>(nfa.states.size()) - 1;
}

// Adds states that lead from `entry` to a state returned, matching `pattern`
// (the classic construction: one fragment per node, joined by empty transitions).
int compile(Nfa& nfa, const PatternNode& pattern, int entry) {
  switch (pattern.shape) {
    case PatternShape::BYTE: {
      int exit = add_state(nfa);
      nfa.states[entry].on_bytes.emplace_back(pattern.bytes, exit);
      return exit;
    }
    case PatternShape::SEQUENCE: {
      int at = entry;
      for (const Pattern& part : pattern.parts) at = compile(nfa, *part, at);
      return at;
    }
    case PatternShape::CHOICE: {
      int exit = add_state(nfa);
      for (const Pattern& choice : pattern.parts) {
        // Each choice gets a branch state of its own, so a loop or transition inside one cannot
        // mix with another's.
        int branch = add_state(nfa);
        nfa.states[entry].on_nothing.push_back(branch);
        int end = compile(nfa, *choice, branch);
        nfa.states[end].on_nothing.push_back(exit);
      }
      return exit;
    }
    case PatternShape::REPEAT: {
      // A loop state of its own keeps the repetition from leaking into `entry`.
      int loop = add_state(nfa);
      nfa.states[entry].on_nothing.push_back(loop);
      int end = compile(nfa, *pattern.parts.front(), loop);
      nfa.states[end].on_nothing.push_back(loop);
      // For a one-byte part and entry 1, the loop is 2, the part ends at 3 and leads back to 2,
      // and the exit is 4. The exit hangs on the loop, so zero passes also match.
      int exit = add_state(nfa);
      nfa.states[loop].on_nothing.push_back(exit);
      return exit;
    }
  }
  return entry;
}

}  // namespace

Nfa compile_rules(const std::vector<std::pair<int, Pattern>>& rules) {
  Nfa nfa;
  // Must be the first state added: determinize starts from state 0.
  int start = add_state(nfa);
  for (const auto& [number, pattern] : rules) {
    int entry = add_state(nfa);
    nfa.states[start].on_nothing.push_back(entry);
    int end = compile(nfa, *pattern, entry);
    // Each rule ends in a state of its own, so a clash shows up only when determinize puts two
    // such states in one set.
    nfa.states[end].rule = number;
  }
  return nfa;
}
