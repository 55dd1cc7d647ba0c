#include "walk_source.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "scanner_tables.h"

namespace {

// The states a row leads to, other than its own and the end-of-buffer state, the
// one reached on the most bytes first: the walk tests them in this order.
std::vector<int32_t> targets_by_weight(const std::array<int32_t, 256>& row, int32_t state) {
  std::map<int32_t, int> bytes_to;
  for (int32_t entry : row) {
    if (entry > 0 && entry != state && entry != END_OF_BUFFER_STATE) ++bytes_to[entry];
  }
  std::vector<int32_t> targets;
  for (const auto& [target, count] : bytes_to) targets.push_back(target);
  std::stable_sort(targets.begin(), targets.end(),
                   [&](int32_t a, int32_t b) { return bytes_to[a] > bytes_to[b]; });
  return targets;
}

bool loops(const std::array<int32_t, 256>& row, int32_t state) {
  return std::find(row.begin(), row.end(), state) != row.end();
}

struct ByteRange {
  int first;
  int last;
};

// The bytes on which `row` leads back to `state` (or, with `stays` false, elsewhere),
// as ranges.
std::vector<ByteRange> ranges_where(const std::array<int32_t, 256>& row, int32_t state, bool stays) {
  std::vector<ByteRange> ranges;
  for (int byte = 0; byte < 256; ++byte) {
    if ((row[byte] == state) != stays) continue;
    if (!ranges.empty() && ranges.back().last == byte - 1) {
      ranges.back().last = byte;
    } else {
      ranges.push_back({byte, byte});
    }
  }
  return ranges;
}

// An expression of the 16 bytes in `v` that sets the bytes in one of `ranges` to 0xFF.
std::string bytes_in_ranges(const std::vector<ByteRange>& ranges) {
  std::string expression;
  for (const ByteRange& range : ranges) {
    const std::string test =
        range.first == range.last
            ? "bytes_equal(v, " + std::to_string(range.first) + ")"
            : "bytes_between(v, " + std::to_string(range.first) + ", " + std::to_string(range.last) + ")";
    expression = expression.empty() ? test : "_mm_or_si128(" + expression + ", " + test + ")";
  }
  return expression;
}

// The run of a looping state, sixteen bytes to a step: the length of a run costs no
// branch, only where it ends. The state's bytes are tested as ranges, of the bytes
// that stay or of those that leave, whichever are fewer.
void write_vector_run(const std::array<int32_t, 256>& row, int32_t state, std::ostream& out) {
  const std::vector<ByteRange> staying = ranges_where(row, state, true);
  const std::vector<ByteRange> leaving = ranges_where(row, state, false);
  const bool by_staying = staying.size() < leaving.size();
  const std::string marks = "_mm_movemask_epi8(" + bytes_in_ranges(by_staying ? staying : leaving) + ")";
  out << "  for (;;) {\n"
         "    if (p >= stop) return {p, TOKEN_END};\n"
         "    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));\n"
         "    const unsigned leaving = "
      << (by_staying ? "~static_cast<unsigned>(" + marks + ") & 0xFFFFu" : "static_cast<unsigned>(" + marks + ")")
      << ";\n"
         "    if (leaving != 0) {\n"
         "      p += __builtin_ctz(leaving);\n"
         "      break;\n"
         "    }\n"
         "    p += 16;\n"
         "  }\n";
}

// The two walks differ in what they give back where they end, and in where they
// test the bound: the walk of a whole token has bytes to spare past its stop.
enum class Walk { TOKEN, RESUMABLE };

// The states that the walk of a whole token enters without testing the bound, and
// the most of them that a walk can pass in a row. A state that loops tests it, and
// so does every state on a cycle of states that do not loop; the others lie on no
// cycle, so a walk passes a bounded number of them between two tests.
struct Unchecked {
  std::vector<bool> state;
  int longest_run = 0;
};

Unchecked unchecked_states(const TableLayout& layout) {
  const int32_t rows = static_cast<int32_t>(layout.transitions.size());
  std::vector<std::vector<int32_t>> next(rows);
  std::vector<bool> plain(rows, false);  // neither the start nor the end state, no loop
  for (int32_t state = 2; state < rows; ++state) {
    plain[state] = state != END_OF_BUFFER_STATE && !loops(layout.transitions[state], state);
  }
  for (int32_t state = 2; state < rows; ++state) {
    if (!plain[state]) continue;
    for (int32_t target : targets_by_weight(layout.transitions[state], state)) {
      if (plain[target]) next[state].push_back(target);
    }
  }
  // The longest run of plain states from each one, by a depth-first search that
  // marks each state it finds on a cycle (met again while still being searched).
  enum Mark { NEW, OPEN, DONE };
  std::vector<Mark> mark(rows, NEW);
  std::vector<int> run(rows, 0);
  Unchecked unchecked;
  unchecked.state = plain;
  auto visit = [&](auto&& self, int32_t state) -> void {
    mark[state] = OPEN;
    int longest = 0;
    for (int32_t target : next[state]) {
      if (mark[target] == OPEN) {
        unchecked.state[target] = false;
        continue;
      }
      if (mark[target] == NEW) self(self, target);
      longest = std::max(longest, run[target]);
    }
    run[state] = 1 + longest;
    mark[state] = DONE;
  };
  for (int32_t state = 2; state < rows; ++state) {
    if (plain[state] && mark[state] == NEW) visit(visit, state);
  }
  // A state taken off the list tests the bound, which only shortens the runs above.
  for (int32_t state = 2; state < rows; ++state) {
    if (unchecked.state[state]) unchecked.longest_run = std::max(unchecked.longest_run, run[state]);
  }
  return unchecked;
}

void write_first_byte(const TableLayout& layout, std::ostream& out) {
  out << "  t = transition_table[START_STATE][first];\n";
  for (int32_t target : targets_by_weight(layout.transitions[START_STATE], START_STATE)) {
    out << "  if (t == " << target << ") goto state_" << target << ";\n";
  }
  out << "  return {p, TOKEN_END};\n";
}

void write_states(const TableLayout& layout, Walk walk, std::ostream& out) {
  const int32_t rows = static_cast<int32_t>(layout.transitions.size());
  const Unchecked unchecked = unchecked_states(layout);
  for (int32_t state = 2; state < rows; ++state) {
    if (state == END_OF_BUFFER_STATE) continue;
    const auto& row = layout.transitions[state];
    const int32_t rule = layout.accepts[state];
    const std::string name = std::to_string(state);
    out << "\n  // state " << name;
    if (rule != 0) out << ", accepting rule " << rule;
    out << "\nstate_" << name << ":\n";
    if (!loops(row, state)) {
      if (walk == Walk::TOKEN) {
        if (!unchecked.state[state]) out << "  if (p >= stop) return {p, TOKEN_END};\n";
      } else {
        out << "  if (p == stop) return {p, " << name << ", match_state, match_last};\n";
      }
    }
    const std::string look_up = "((t = transition_table[" + name + "][";
    if (loops(row, state) && walk == Walk::TOKEN) {
      out << "#if WINDOW_WALK_VECTORS\n";
      out << "  if (p < stop) {\n"
             "    if " << look_up << "p[0]]) != " << name << ") goto leave_" << name << ";\n";
      for (int ahead = 1; ahead < 4; ++ahead) {
        out << "    if " << look_up << "p[" << ahead << "]]) != " << name << ") { p += " << ahead
            << "; goto leave_" << name << "; }\n";
      }
      out << "    p += " << 4 << ";\n  }\n";
      write_vector_run(row, state, out);
      out << "  t = transition_table[" << name << "][*p];\n"
             "#else\n";
    }
    if (loops(row, state)) {
      // A run of the state, four bytes to a bound test; each byte keeps its own
      // branch, so that how long the runs are can be learnt from where they end.
      out << "  while (stop - p > 4) {\n"
             "    if "
          << look_up << "p[0]]) != " << name << ") goto leave_" << name << ";\n";
      for (int ahead = 1; ahead < 4; ++ahead) {
        out << "    if " << look_up << "p[" << ahead << "]]) != " << name << ") { p += " << ahead
            << "; goto leave_" << name << "; }\n";
      }
      out << "    p += 4;\n"
             "  }\n"
          << (walk == Walk::TOKEN ? "  if (p >= stop) return {p, TOKEN_END};\n"
                                  : "  if (p == stop) return {p, " + name + ", match_state, match_last};\n");
      out << "  t = transition_table[" << name << "][*p];\n";
      out << "  if (t == " << name << ") { ++p; goto state_" << name << "; }\n";
      if (walk == Walk::TOKEN) out << "#endif\n";
      out << "leave_" << name << ":\n";
    } else {
      out << "  t = transition_table[" << name << "][*p];\n";
    }
    for (int32_t target : targets_by_weight(row, state)) {
      out << "  if (t == " << target << ") { ";
      if (walk == Walk::RESUMABLE && rule != 0) {
        out << "match_state = " << name << "; match_last = p - 1; ";
      }
      out << "++p; goto state_" << target << "; }\n";
    }
    if (walk == Walk::TOKEN) {
      out << "  return {p, KIND_OF_RULE[" << rule << "]};\n";
    } else {
      out << "  return {p, " << name << ", match_state, match_last};\n";
    }
  }
}

}  // namespace

void write_walk_source(const TableLayout& layout, std::ostream& out) {
  const int32_t rows = static_cast<int32_t>(layout.transitions.size());
  out << "// Written by the table builder from the scanner's tables; edit the rules, not this.\n"
         "//\n"
         "// The walks of the transition table over a window of bytes, from `p` up to `stop`,\n"
         "// one look-up per byte. Each state has its own code, so the row of the next look-up\n"
         "// is a constant of that code: it never waits for the look-up before it, and the\n"
         "// branches that follow the entries learn the shapes of the tokens. The accept table\n"
         "// is read here, as the kind of token of each state, once for all, at build time.\n"
         "#pragma once\n"
         "#include <cstddef>\n"
         "#include <cstdint>\n\n"
         "#include \"rule_kind.h\"\n"
         "#include \"scanner_tables.h\"\n\n"
         "#if defined(__GNUC__)\n"
         "#define WINDOW_WALK_INLINE inline __attribute__((always_inline))\n"
         "#else\n"
         "#define WINDOW_WALK_INLINE inline\n"
         "#endif\n\n"
         "// With the processor's 16-byte vectors, the walk of a whole token takes the runs of\n"
         "// a looping state sixteen bytes at a time.\n"
         "#if defined(__SSE2__) && defined(__GNUC__)\n"
         "#define WINDOW_WALK_VECTORS 1\n"
         "#include <emmintrin.h>\n"
         "#else\n"
         "#define WINDOW_WALK_VECTORS 0\n"
         "#endif\n\n"
         "namespace window_walk {\n\n"
         "// The walk of a whole token tests the bound only in some states, and passes at most\n"
         "// this many bytes in a row without a test; a run of sixteen bytes tested at once\n"
         "// begins before `stop` but may end past it. So the walk may read this many bytes\n"
         "// past `stop`.\n"
         "inline constexpr int BYTES_PAST_STOP = (WINDOW_WALK_VECTORS ? 15 : 0) + "
      << unchecked_states(layout).longest_run
      << ";\n\n"
         "#if WINDOW_WALK_VECTORS\n"
         "// 0xFF in each byte of `v` that is `byte`.\n"
         "WINDOW_WALK_INLINE __m128i bytes_equal(__m128i v, int byte) {\n"
         "  return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(byte)));\n"
         "}\n\n"
         "// 0xFF in each byte of `v` from `first` to `last`: moved so that `first` is the\n"
         "// least signed byte, the range is one signed comparison.\n"
         "WINDOW_WALK_INLINE __m128i bytes_between(__m128i v, int first, int last) {\n"
         "  const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - first)));\n"
         "  return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(last - first - 0x7F)), moved);\n"
         "}\n"
         "#endif\n\n"
         "// Where the walk of a whole token ended: the byte at `at` has no transition, or is\n"
         "// a NUL, and the bytes before it are a token of `kind`; `at` may lie past `stop`, by\n"
         "// fewer than BYTES_PAST_STOP. TOKEN_END when the bytes match no rule, or the walk\n"
         "// reached `stop` first.\n"
         "struct TokenStop {\n"
         "  const unsigned char* at;\n"
         "  int kind;\n"
         "};\n\n"
         "// The walk of a token from its first byte, `first`, on to the bytes at `p`.\n"
         "WINDOW_WALK_INLINE TokenStop walk_token(unsigned char first, const unsigned char* p,\n"
         "                                       const unsigned char* stop) {\n"
         "  std::ptrdiff_t t;\n";
  write_first_byte(layout, out);
  write_states(layout, Walk::TOKEN, out);
  out << "}\n\n"
         "// Where a walk that may go on later ended: at `at`, in `state`. at == stop when\n"
         "// the window ran out; otherwise the byte at `at` has no transition in `state`, or\n"
         "// is a NUL. `match_state` and `match_last` are the last accepting state that the\n"
         "// walk left and the last byte of its run; match_last stays null when it left none.\n"
         "struct Stop {\n"
         "  const unsigned char* at;\n"
         "  std::ptrdiff_t state;\n"
         "  std::ptrdiff_t match_state;\n"
         "  const unsigned char* match_last;\n"
         "};\n\n"
         "// The walk from `state`, where an earlier walk ended, on to the bytes at `p`.\n"
         "WINDOW_WALK_INLINE Stop walk(std::ptrdiff_t state, const unsigned char* p,\n"
         "                             const unsigned char* stop) {\n"
         "  std::ptrdiff_t t;\n"
         "  std::ptrdiff_t match_state = 0;\n"
         "  const unsigned char* match_last = nullptr;\n"
         "  switch (state) {\n";
  for (int32_t state = 2; state < rows; ++state) {
    if (state == END_OF_BUFFER_STATE) continue;
    out << "    case " << state << ": goto state_" << state << ";\n";
  }
  out << "    default: return {p, state, 0, nullptr};\n"
         "  }\n";
  write_states(layout, Walk::RESUMABLE, out);
  out << "}\n\n"
         "}  // namespace window_walk\n\n"
         "#undef WINDOW_WALK_VECTORS\n"
         "#undef WINDOW_WALK_INLINE\n";
}
