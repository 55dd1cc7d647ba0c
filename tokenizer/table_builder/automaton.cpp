/*
 * Turns an Nfa into a Dfa by giving one number to each set of NFA states that the same bytes
 * reach. determinize gets these sets from closure, keeps a map from set to number and a stack of
 * sets still to expand, and rejects the result when rules clash or a state is dead. minimize works
 * on a finished Dfa and merges its equivalent states into new rows.
 */
#include "automaton.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

using StateSet = std::vector<int>;  // sorted NFA state numbers

// Follows empty transitions from the seeds with a stack; `seen` drops duplicates and ends cycles
// such as a repetition's loop. Sorting makes equal sets equal map keys, whatever order they were
// found in.
StateSet closure(const Nfa& nfa, StateSet seeds) {
  std::vector<bool> seen(nfa.states.size(), false);
  StateSet result;
  while (!seeds.empty()) {
    int s = seeds.back();
    seeds.pop_back();
    if (seen[s]) continue;
    seen[s] = true;
    result.push_back(s);
    for (int t : nfa.states[s].on_nothing) seeds.push_back(t);
  }
  std::sort(result.begin(), result.end());
  return result;
}

// Whether every state can reach a state that matches a rule.
bool all_states_lead_to_a_match(const Dfa& dfa) {
  std::vector<bool> live(dfa.next.size(), false);
  // Matching states are live from the start; each pass carries this back over transitions until a
  // pass changes nothing.
  for (size_t s = 0; s < dfa.next.size(); ++s) live[s] = dfa.rule[s] != 0;
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t s = 0; s < dfa.next.size(); ++s) {
      if (live[s]) continue;
      for (int t : dfa.next[s]) {
        if (t != NO_TRANSITION && live[t]) {
          live[s] = true;
          changed = true;
          break;
        }
      }
    }
  }
  return std::all_of(live.begin(), live.end(), [](bool b) { return b; });
}

}  // namespace

bool determinize(const Nfa& nfa, Dfa& dfa, std::string& error) {
  dfa = Dfa{};
  std::map<StateSet, int> numbers;
  std::vector<StateSet> pending;

  auto number_of = [&](StateSet set) {
    auto found = numbers.find(set);
    if (found != numbers.end()) return found->second;
    // The number is the set's row in dfa.next and dfa.rule, so both must grow by one here.
    int number = static_cast<int>(dfa.next.size());
    numbers.emplace(set, number);
    dfa.next.emplace_back();
    dfa.next.back().fill(NO_TRANSITION);
    int rule = 0;
    for (int s : set) {
      int r = nfa.states[s].rule;
      if (r == 0) continue;
      if (rule != 0 && rule != r) {
        // The construction still runs to its end after a clash, so the last clash found is the one
        // reported.
        error =
            "rules " + std::to_string(rule) + " and " + std::to_string(r) + " match the same bytes";
      }
      rule = r;
    }
    dfa.rule.push_back(rule);
    pending.push_back(std::move(set));
    return number;
  };

  // compile_rules adds its start state first, which makes it number 0.
  dfa.start = number_of(closure(nfa, {0}));
  while (!pending.empty()) {
    StateSet set = std::move(pending.back());
    pending.pop_back();
    int from = numbers[set];
    std::array<StateSet, 256> moves;
    for (int s : set) {
      for (const auto& [bytes, target] : nfa.states[s].on_bytes) {
        for (int b = 0; b < 256; ++b) {
          if (bytes.test(b)) moves[b].push_back(target);
        }
      }
    }
    for (int b = 0; b < 256; ++b) {
      if (moves[b].empty()) continue;
      // number_of may add a row and so move dfa.next's storage; the row is indexed only after it
      // returns.
      int to = number_of(closure(nfa, std::move(moves[b])));
      dfa.next[from][b] = to;
    }
  }
  if (!error.empty()) return false;
  if (!all_states_lead_to_a_match(dfa)) {
    error = "a state can never lead to a match";
    return false;
  }
  return true;
}

Dfa minimize(const Dfa& dfa) {
  const size_t count = dfa.next.size();
  // Start from the states grouped by rule, then split groups until every member of a
  // group goes to the same groups on every byte.
  std::vector<int> group(count);
  for (size_t s = 0; s < count; ++s) group[s] = dfa.rule[s];
  size_t groups = 0;
  for (;;) {
    std::map<std::vector<int>, int> signatures;
    std::vector<int> refined(count);
    for (size_t s = 0; s < count; ++s) {
      // The state's own group comes first, so a pass can split groups but never join them. Two
      // states of group 0, one going to group 3 on a byte and the other nowhere, differ there by 3
      // and -1 and part.
      std::vector<int> signature{group[s]};
      for (int t : dfa.next[s]) signature.push_back(t == NO_TRANSITION ? -1 : group[t]);
      auto inserted = signatures.emplace(std::move(signature), static_cast<int>(signatures.size()));
      refined[s] = inserted.first->second;
    }
    group = std::move(refined);
    // Since groups only split, an equal count means that the partition is stable.
    if (signatures.size() == groups) break;
    groups = signatures.size();
  }

  Dfa result;
  result.next.resize(groups);
  result.rule.resize(groups);
  for (size_t s = 0; s < count; ++s) {
    // Members of a group agree on the rule and on every target group, so each writes the same row
    // again.
    int g = group[s];
    result.rule[g] = dfa.rule[s];
    for (int b = 0; b < 256; ++b) {
      int t = dfa.next[s][b];
      result.next[g][b] = t == NO_TRANSITION ? NO_TRANSITION : group[t];
    }
  }
  result.start = group[dfa.start];
  return result;
}
