#include "scanner.h"

#include <cstddef>

#include "scanner_state.h"
#include "scanner_tables.h"
#include "stream_io.h"
#include "token_rule.h"

std::FILE* token_input = nullptr;
char* token_text = nullptr;
int32_t token_length = 0;

using namespace scanner_state;

#if defined(__GNUC__)
#define VORN_LIKELY(x) __builtin_expect(!!(x), 1)
#define VORN_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define VORN_INLINE inline __attribute__((always_inline))
#define VORN_NOINLINE __attribute__((noinline))
#else
#define VORN_LIKELY(x) (x)
#define VORN_UNLIKELY(x) (x)
#define VORN_INLINE inline
#define VORN_NOINLINE
#endif

namespace {

// The kind that next_token returns for each rule, indexed by TokenRule.
const int KIND_OF_RULE[RULE_COUNT + 1] = {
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

// The walk over bytes read keeps its state's row as a byte offset into the table,
// so that a look-up adds it to the byte's column and nothing else: one shift per
// change of state is all the arithmetic between one look-up and the next.
constexpr std::ptrdiff_t ROW_BYTES = BYTE_VALUES * sizeof(int32_t);

VORN_INLINE std::ptrdiff_t row_of(std::ptrdiff_t state) { return state * ROW_BYTES; }

VORN_INLINE std::ptrdiff_t look_up(std::ptrdiff_t row, unsigned char byte) {
  const char* column = reinterpret_cast<const char*>(transition_table) + byte * sizeof(int32_t);
  return *reinterpret_cast<const int32_t*>(column + row);
}

VORN_INLINE bool accepts(std::ptrdiff_t state) { return accept_table[state] != RULE_NONE; }

// The walk of one token on the full road, from the state it has reached over its
// bytes so far. It keeps the longest match across refills: that is exactly what
// walking the pending bytes again would give, so no byte is walked twice.
struct Walk {
  char* begin;           // the token's first byte
  char* pos;             // the next byte to walk
  char* held_end;        // the first end byte, just after the bytes held
  std::ptrdiff_t state;  // an index type, so that the row look-up needs no widening
  int32_t match_state;   // NO_STATE until a match is found
  char* match_last;      // the last byte of the longest match
};

void take(Walk& walk, std::ptrdiff_t next) {
  walk.state = next;
  if (accepts(next)) {
    walk.match_state = static_cast<int32_t>(next);
    walk.match_last = walk.pos;
  }
  ++walk.pos;
}

// Walks the bytes held in the block from walk.pos on. Returns false when the walk
// stops inside them; true when it has reached their end, at walk.held_end.
bool walk_held_bytes(Walk& walk) {
  for (;;) {
    std::ptrdiff_t next = transition_table[walk.state][static_cast<unsigned char>(*walk.pos)];
    if (next == END_OF_BUFFER_STATE) {
      if (walk.pos == walk.held_end) return true;
      // A NUL byte of the input, scanned like any other byte.
      next = nul_transition_table[walk.state];
      if (next == NO_STATE) return false;
    } else if (next <= 0) {
      return false;
    }
    take(walk, next);
  }
}

enum ReadEnd {
  READ_STOPPED,    // the walk stopped on the byte at pos, which was read and stored
  READ_ROOM_USED,  // pos reached the limit: the refill must move or grow the block
  READ_ENDED,      // the stream reported its end (or a failure) at pos
};

// Where the walk over bytes read one at a time stands when it returns.
struct ReadWalk {
  char* pos;
  std::ptrdiff_t state;
  char* match_last;
  int32_t match_state;
  ReadEnd end;
};

// The registers of a walk over bytes read one at a time.
struct ReadState {
  std::ptrdiff_t state;
  std::ptrdiff_t row;  // row_of(state)
  bool accepting;      // accepts(state)
  char* match_last;
  int32_t match_state;
};

// Reads the byte for `at` and walks it, storing nothing. Returns false, with `end`
// set, when the walk ends there: the byte stops it (it was read: *c holds it) or the
// stream reported its end.
//
// Most bytes leave the state as it is (words, runs of separators, names, quoted
// values, comments). Such a byte depends on nothing the previous look-up gave: the
// state stays in a register, and only the comparison with the look-up's result, a
// well-predicted branch, waits for it. A run in an accepting state extends the
// longest match to its last byte, so the match is brought up to date where a run
// ends rather than at each of its bytes; the state's accept entry is looked up once,
// on entering it, and holds for the whole run.
VORN_INLINE bool walk_read_byte(std::FILE* input, char* at, int* c, ReadState& w, ReadEnd& end) {
  *c = read_byte(input);
  if (VORN_UNLIKELY(*c == EOF)) {
    end = READ_ENDED;
    return false;
  }
  std::ptrdiff_t next = look_up(w.row, static_cast<unsigned char>(*c));
  if (VORN_LIKELY(next == w.state)) return true;
  if (next <= END_OF_BUFFER_STATE) {
    // A NUL byte of the input takes the NUL-transition table; anything else stops.
    // A stop leaves the match as it is: the state the walk stops in either accepts,
    // and the token ends here, or it does not, and its run added nothing.
    if (next != END_OF_BUFFER_STATE || (next = nul_transition_table[w.state]) == NO_STATE) {
      end = READ_STOPPED;
      return false;
    }
  }
  // The run of the state ends with the byte before this one.
  w.match_last = w.accepting ? at - 1 : w.match_last;
  w.match_state = w.accepting ? static_cast<int32_t>(w.state) : w.match_state;
  w.state = next;
  w.row = row_of(next);
  w.accepting = accepts(next);
  w.match_last = w.accepting ? at : w.match_last;
  w.match_state = w.accepting ? static_cast<int32_t>(next) : w.match_state;
  return true;
}

// The end of a read walk at `at`. A byte that stopped the walk was read: it is
// stored, and stays held after the token. Otherwise the run of the state that the
// walk stands in extends the match up to the byte before `at`.
VORN_INLINE ReadWalk end_read_walk(char* at, ReadState& w, ReadEnd end, int stopping_byte) {
  if (end == READ_STOPPED) {
    *at = static_cast<char>(stopping_byte);
  } else if (w.accepting) {
    w.match_last = at - 1;
    w.match_state = static_cast<int32_t>(w.state);
  }
  return {at, w.state, w.match_last, w.match_state, end};
}

// The refill's common case, without a call: read the bytes for `block` on, walk
// each as it comes, and store them, until the walk stops or the next byte would go
// to `limit`. The walk tests no bound but the limit.
//
// The bytes are read two in a row and stored after the second. A store into the
// block between two single-byte reads makes the second read wait for the stream's
// read position that the first has just written back; with the stores after both
// reads, only every other read waits. (Groups of four cost more than they save on
// markup, whose tokens are short: they add exits that are hard to foresee.)
VORN_INLINE ReadWalk walk_read_bytes(std::FILE* input, char* const block, char* const limit,
                                     std::ptrdiff_t state, char* match_last, int32_t match_state) {
  ReadState w{state, row_of(state), accepts(state), match_last, match_state};
  ReadEnd end = READ_ROOM_USED;
  char* pos = block;
  while (limit - pos >= 2) {
    int c0, c1;
    if (!walk_read_byte(input, pos, &c0, w, end)) return end_read_walk(pos, w, end, c0);
    if (!walk_read_byte(input, pos + 1, &c1, w, end)) {
      pos[0] = static_cast<char>(c0);
      return end_read_walk(pos + 1, w, end, c1);
    }
    pos[0] = static_cast<char>(c0);
    pos[1] = static_cast<char>(c1);
    pos += 2;
  }
  // The last bytes before the limit, one at a time.
  for (; pos != limit; ++pos) {
    int c;
    if (!walk_read_byte(input, pos, &c, w, end)) return end_read_walk(pos, w, end, c);
    *pos = static_cast<char>(c);
  }
  return end_read_walk(pos, w, end, 0);
}

// Takes over a read walk that has returned: the bytes held now end after its last
// byte, with the two NUL end bytes behind them.
void take_read(Walk& walk, const ReadWalk& read) {
  walk.pos = read.pos;
  walk.state = read.state;
  walk.match_last = read.match_last;
  walk.match_state = read.match_state;
  walk.held_end = read.end == READ_STOPPED ? read.pos + 1 : read.pos;
  walk.held_end[0] = 0;
  walk.held_end[1] = 0;
}

// Hands the pending bytes to the refill (or, when a read the walk made reported
// the end, to its end-of-input part) and takes the walk over to where the bytes
// now stand: the refill may have moved them or the block.
RefillOutcome hand_over_to_refill(Walk& walk, InputBuffer*& buffer, bool read_reported_end) {
  const int32_t matched = static_cast<int32_t>(walk.pos - walk.begin);
  const std::ptrdiff_t match_offset = walk.match_last ? walk.match_last - walk.begin : 0;
  scan_filled = static_cast<int32_t>(walk.held_end - buffer->storage);
  token_text = walk.begin;
  const RefillOutcome outcome =
      read_reported_end ? refill_found_end(matched) : yy_get_next_buffer(matched);
  buffer = top_buffer();
  walk.begin = token_text;
  walk.pos = walk.begin + matched;
  walk.held_end = buffer->storage + scan_filled;
  if (walk.match_last) walk.match_last = walk.begin + match_offset;
  return outcome;
}

// Makes the token from walk.begin current, after the walk has stopped at walk.pos
// (or, with REFILL_DRAIN, at the end of the held bytes), and returns its kind. Sets
// up the direct read for the next walk when the buffer allows it.
int hand_out(const Walk& walk, const InputBuffer* buffer) {
  scan_filled = static_cast<int32_t>(walk.held_end - buffer->storage);
  std::ptrdiff_t state = walk.state;
  char* end = walk.pos;
  if (accept_table[state] == RULE_NONE) {
    // Back up to the longest match; the bytes after it are scanned again.
    state = walk.match_state;
    end = walk.match_last + 1;
  }
  token_text = walk.begin;
  token_length = static_cast<int32_t>(end - walk.begin);
  held_byte = *end;
  *end = 0;
  scan_position = end;
  char* const limit = read_limit(buffer, end);
  if (limit != nullptr && walk.held_end == end + 1 && walk.held_end < limit) {
    direct_read = DirectRead{buffer->storage, limit};
  }
  return KIND_OF_RULE[accept_table[state]];
}

// A caller released the current buffer: there is nothing to read.
int no_current_buffer() {
  static char no_text[1] = {0};
  token_text = no_text;
  token_length = 0;
  return TOKEN_END;
}

// Where the walk on the full road takes over.
enum FullRoadStart {
  START_AFRESH,        // a new token from scan_position
  AFTER_ROOM_USED,     // the direct read reached its limit: the refill comes next
  AFTER_END_REPORTED,  // the direct read met the end of the stream
};

// The walk on the full road, for everything but the common case: the first call,
// bytes held from a back-up, NUL bytes among them, refills that move or grow the
// block, the end of the input, a released buffer. Unless it starts afresh, it goes
// on with `walk`, which stands at the end of the held bytes.
VORN_NOINLINE int walk_full_road(Walk walk, FullRoadStart start) {
  forget_direct_read();
  if (!scanner_ready) set_up_scanner();
  InputBuffer* buffer = top_buffer();
  for (;;) {
    bool at_held_end = true;
    if (start == START_AFRESH) {
      if (buffer == nullptr) return no_current_buffer();
      // The first byte is taken from held_byte rather than read back from the block.
      *scan_position = held_byte;
      walk = Walk{scan_position, scan_position, buffer->storage + scan_filled,
                  start_state,   NO_STATE,      nullptr};
      at_held_end = walk_held_bytes(walk);
    }

    RefillOutcome outcome = REFILL_MORE;
    while (at_held_end) {
      bool read_reported_end = start == AFTER_END_REPORTED;
      if (start == START_AFRESH) {
        char* const limit = read_limit(buffer, walk.begin);
        if (limit != nullptr && walk.held_end < limit) {
          const ReadWalk more = walk_read_bytes(token_input, walk.held_end, limit, walk.state,
                                                walk.match_last, walk.match_state);
          take_read(walk, more);
          if (more.end == READ_STOPPED) break;
          read_reported_end = more.end == READ_ENDED;
        }
      }
      start = START_AFRESH;
      outcome = hand_over_to_refill(walk, buffer, read_reported_end);
      if (outcome != REFILL_MORE) break;
      at_held_end = walk_held_bytes(walk);
    }

    if (outcome != REFILL_END) {
      // REFILL_DRAIN: the input has ended, and the held bytes are all there is.
      if (outcome == REFILL_DRAIN) walk.pos = walk.held_end;
      return hand_out(walk, buffer);
    }
    scan_position = token_text;
    token_length = 0;
    if (end_of_input_hook()) return TOKEN_END;
    // The hook asked for more input: start over on whatever buffer is current.
    buffer = top_buffer();
    start = START_AFRESH;
  }
}

}  // namespace

int next_token() {
  // The common case, on the direct read that the last call set up: the one byte held
  // is the byte after the last token, and the bytes after it are read straight into
  // the block behind it. Everything else takes the full road.
  char* const limit = direct_read.limit;
  if (VORN_UNLIKELY(limit == nullptr)) return walk_full_road(Walk{}, START_AFRESH);
  char* const begin = scan_position;
  const unsigned char first = static_cast<unsigned char>(held_byte);
  *begin = static_cast<char>(first);
  // The direct read is set up only after the first-call set-up, so the start state
  // is START_STATE, and every first byte leads from it to an accepting state.
  const std::ptrdiff_t after_first = transition_table[START_STATE][first];
  if (VORN_UNLIKELY(after_first <= END_OF_BUFFER_STATE)) {
    // A NUL byte of the input.
    return walk_full_road(Walk{}, START_AFRESH);
  }
  // The walk goes on in a copy of its loop of its own for each kind of first byte
  // (each call below is inlined), so that the branches of each copy learn how the
  // tokens of one kind end: a word, a run of separators, a line break, a lone ">",
  // or markup after "<".
  const int32_t match_state = static_cast<int32_t>(after_first);
  ReadWalk read;
  switch (accept_table[after_first]) {
    case RULE_WORD:
      read = walk_read_bytes(token_input, begin + 1, limit, after_first, begin, match_state);
      break;
    case RULE_SEPARATOR_RUN:
      read = walk_read_bytes(token_input, begin + 1, limit, after_first, begin, match_state);
      break;
    case RULE_LINE_BREAK:
      read = walk_read_bytes(token_input, begin + 1, limit, after_first, begin, match_state);
      break;
    case RULE_LONE_CLOSE:
      read = walk_read_bytes(token_input, begin + 1, limit, after_first, begin, match_state);
      break;
    default:
      read = walk_read_bytes(token_input, begin + 1, limit, after_first, begin, match_state);
      break;
  }
  char* end = read.pos;
  if (VORN_UNLIKELY(read.end != READ_STOPPED)) {
    end[0] = 0;
    end[1] = 0;
    return walk_full_road(Walk{begin, end, end, read.state, read.match_state, read.match_last},
                          read.end == READ_ENDED ? AFTER_END_REPORTED : AFTER_ROOM_USED);
  }
  // The byte at `end` stopped the walk and stays held after the token.
  char* const held_end = end + 1;
  held_end[0] = 0;
  held_end[1] = 0;
  scan_filled = static_cast<int32_t>(held_end - direct_read.block);
  std::ptrdiff_t state = read.state;
  if (VORN_UNLIKELY(accept_table[state] == RULE_NONE)) {
    // Back up to the longest match; the bytes after it are scanned again, on the
    // full road, since more than one byte is now held.
    state = read.match_state;
    end = read.match_last + 1;
    forget_direct_read();
  } else if (VORN_UNLIKELY(held_end >= limit)) {
    // Too close to the block's end for another direct read.
    forget_direct_read();
  }
  token_text = begin;
  token_length = static_cast<int32_t>(end - begin);
  held_byte = *end;
  *end = 0;
  scan_position = end;
  return KIND_OF_RULE[accept_table[state]];
}
