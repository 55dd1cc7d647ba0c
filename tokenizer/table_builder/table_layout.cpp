/*
 * Turns a deterministic automaton into the scanner's tables in two passes. A breadth-first walk
 * from the start gives each state its number and label, then each row is copied with its targets
 * renumbered. The rows of NO_STATE and END_OF_BUFFER_STATE, which have no counterpart in the
 * automaton, are filled in between.
 */
#include "table_layout.h"

#include <deque>

#include "scanner_tables.h"

namespace {

// Readable bytes first, so that the labels and the numbering follow markup a
// person would write.
std::vector<int> preferred_byte_order() {
  std::vector<int> order;
  std::vector<bool> taken(256, false);
  auto take = [&](int first, int last) {
    for (int b = first; b <= last; ++b) {
      if (!taken[b]) order.push_back(b);
      taken[b] = true;
    }
  };
  take('a', 'z');
  take('0', '9');
  take(0x21, 0x7E);
  take(' ', ' ');
  take(0, 255);
  return order;
}

}  // namespace

TableLayout lay_out_tables(const Dfa& dfa) {
  const int count = static_cast<int>(dfa.next.size());
  const int first_free = END_OF_BUFFER_STATE + 1;
  static_assert(START_STATE < END_OF_BUFFER_STATE, "the start state comes first");

  std::vector<int> number(count, 0);
  std::vector<std::string> label(count);
  std::vector<int> order = preferred_byte_order();
  number[dfa.start] = START_STATE;
  int next_number = first_free;
  std::deque<int> queue{dfa.start};
  // A number of 0 means not yet met, so the first path to reach a state fixes its number and
  // label. Every state must be reachable from the start: one left at 0 would write over row 0.
  while (!queue.empty()) {
    int s = queue.front();
    queue.pop_front();
    for (int b : order) {
      int t = dfa.next[s][b];
      if (t == NO_TRANSITION || number[t] != 0) continue;
      number[t] = next_number++;
      label[t] = label[s] + static_cast<char>(b);
      queue.push_back(t);
    }
  }

  const int rows = next_number;
  TableLayout layout;
  layout.transitions.resize(rows);
  layout.nul_transitions.assign(rows, 0);
  layout.accepts.assign(rows, 0);
  layout.labels.resize(rows);
  layout.transitions[NO_STATE].fill(0);
  layout.labels[END_OF_BUFFER_STATE] = "(end of the held bytes)";
  layout.transitions[END_OF_BUFFER_STATE].fill(-END_OF_BUFFER_STATE);
  layout.accepts[END_OF_BUFFER_STATE] = END_OF_BUFFER_ACTION;

  for (int s = 0; s < count; ++s) {
    const int n = number[s];
    std::array<int32_t, 256>& row = layout.transitions[n];
    for (int b = 0; b < 256; ++b) {
      int t = dfa.next[s][b];
      // With no transition on a byte, row 5 holds -5, so a positive entry is a real target.
      row[b] = t == NO_TRANSITION ? -n : number[t];
    }
    // The NUL transition has to be saved before column 0 is overwritten; 0 stands for none.
    layout.nul_transitions[n] = row[0] > 0 ? row[0] : 0;
    row[0] = END_OF_BUFFER_STATE;
    layout.accepts[n] = dfa.rule[s];
    layout.labels[n] = label[s];
  }
  return layout;
}
