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

namespace {

// The kind that next_token returns for each rule, indexed by TokenRule.
const int KIND_OF_RULE[RULE_COUNT + 1] = {
    TOKEN_END,        TOKEN_START_TAG, TOKEN_END_TAG,   TOKEN_EMPTY_TAG,
    TOKEN_REFERENCE,  TOKEN_WORD,      TOKEN_WORD,      TOKEN_WORD,
    TOKEN_SEPARATOR,  TOKEN_SEPARATOR, TOKEN_SEPARATOR, TOKEN_NEWLINE,
};

// The walk of one token, from the state it has reached over its bytes so far. It
// keeps the longest match across refills: that is exactly what walking the pending
// bytes again would give, so no byte is walked twice.
struct Walk {
  char* begin;         // the token's first byte
  char* pos;           // the next byte to walk
  char* held_end;      // the first end byte, just after the bytes held
  std::ptrdiff_t state;  // an index type, so that the row look-up needs no widening
  int32_t match_state;  // NO_STATE until a match is found
  char* match_last;     // the last byte of the longest match
};

inline void take(Walk& walk, std::ptrdiff_t next) {
  walk.state = next;
  if (accept_table[next] != RULE_NONE) {
    walk.match_state = static_cast<int32_t>(next);
    walk.match_last = walk.pos;
  }
  ++walk.pos;
}

// Walks the bytes held in the block, the first of which, `byte`, the caller has at
// hand. Returns false when the walk stops inside them; true when it has reached
// their end, at walk.held_end.
inline bool walk_held_bytes(Walk& walk, unsigned char byte) {
  for (;; byte = static_cast<unsigned char>(*walk.pos)) {
    std::ptrdiff_t next = transition_table[walk.state][byte];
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

// The refill's common case, inline: read one byte, append it, and go on walking in
// the same state, up to `room` bytes. The walk tests no bound: each byte read is
// walked as soon as it is stored. Returns false when the walk stops on a byte read
// (the byte stays held after the token); true when the room is used up or the read
// reported the end, with *ended telling which.
inline bool walk_read_bytes(Walk& walk, std::FILE* input, int32_t room, bool* ended) {
  char* pos = walk.pos;
  bool stopped = false;
  *ended = false;
  for (; room > 0; --room) {
    const int c = read_byte(input);
    if (c == EOF) {
      *ended = true;
      break;
    }
    *pos = static_cast<char>(c);
    std::ptrdiff_t next = transition_table[walk.state][static_cast<unsigned char>(c)];
    if (next == END_OF_BUFFER_STATE) {
      next = nul_transition_table[walk.state];
    }
    if (next <= 0) {
      stopped = true;
      break;
    }
    walk.state = next;
    if (accept_table[next] != RULE_NONE) {
      walk.match_state = static_cast<int32_t>(next);
      walk.match_last = pos;
    }
    ++pos;
  }
  walk.pos = pos;
  walk.held_end = stopped ? pos + 1 : pos;
  walk.held_end[0] = 0;
  walk.held_end[1] = 0;
  return !stopped;
}

// Hands the pending bytes to a refill function and takes the walk over to where
// the bytes now stand.
template <typename Refill>
RefillOutcome refill(Walk& walk, InputBuffer*& buffer, Refill&& run) {
  const int32_t matched = static_cast<int32_t>(walk.pos - walk.begin);
  const std::ptrdiff_t match_offset = walk.match_last ? walk.match_last - walk.begin : 0;
  scan_filled = static_cast<int32_t>(walk.held_end - buffer->storage);
  token_text = walk.begin;
  const RefillOutcome outcome = run(matched);
  buffer = top_buffer();
  walk.begin = token_text;
  walk.pos = walk.begin + matched;
  walk.held_end = buffer->storage + scan_filled;
  if (walk.match_last) walk.match_last = walk.begin + match_offset;
  return outcome;
}

}  // namespace

int next_token() {
  if (!scanner_ready) set_up_scanner();

  for (;;) {
    // The first byte is taken from held_byte rather than read back from the block.
    const char first = held_byte;
    *scan_position = first;
    InputBuffer* buffer = top_buffer();
    Walk walk{scan_position, scan_position, buffer->storage + scan_filled, start_state, NO_STATE,
              nullptr};
    bool input_finished = false;

    for (bool at_first = true;
         walk_held_bytes(walk, at_first ? static_cast<unsigned char>(first)
                                        : static_cast<unsigned char>(*walk.pos));
         at_first = false) {
      const int32_t room = room_to_append(buffer, walk.begin, walk.held_end);
      RefillOutcome outcome;
      bool ended = false;
      if (room > 0 && !walk_read_bytes(walk, token_input, room, &ended)) break;
      if (ended) {
        outcome = refill(walk, buffer, refill_found_end);
      } else {
        outcome = refill(walk, buffer, yy_get_next_buffer);
      }
      if (outcome == REFILL_MORE) continue;
      input_finished = outcome == REFILL_END;
      // REFILL_DRAIN: the held bytes are all there is; decide on them.
      walk.pos = walk.held_end;
      break;
    }

    if (input_finished) {
      scan_position = token_text;
      token_length = 0;
      if (end_of_input_hook()) return TOKEN_END;
      continue;
    }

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
    return KIND_OF_RULE[accept_table[state]];
  }
}
