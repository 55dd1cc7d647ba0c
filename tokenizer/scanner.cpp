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

// The walk of one token, from the state it has reached over its bytes so far. It
// keeps the longest match across refills: that is exactly what walking the pending
// bytes again would give, so no byte is walked twice.
struct Walk {
  char* begin;           // the token's first byte
  char* pos;             // the next byte to walk
  char* held_end;        // the first end byte, just after the bytes held
  std::ptrdiff_t state;  // an index type, so that the row look-up needs no widening
  int32_t match_state;   // NO_STATE until a match is found
  char* match_last;      // the last byte of the longest match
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

}  // namespace

int next_token() {
  if (!scanner_ready) set_up_scanner();

  for (;;) {
    InputBuffer* buffer = top_buffer();
    if (buffer == nullptr) {
      // A caller released the current buffer: there is nothing to read.
      static char no_text[1] = {0};
      token_text = no_text;
      token_length = 0;
      return TOKEN_END;
    }
    // The first byte is taken from held_byte rather than read back from the block.
    const char first = held_byte;
    *scan_position = first;
    Walk walk{scan_position, scan_position, buffer->storage + scan_filled,
              start_state,   NO_STATE,      nullptr};
    RefillOutcome outcome = REFILL_MORE;

    bool at_held_end = walk_held_bytes(walk, static_cast<unsigned char>(first));
    while (at_held_end) {
      const int32_t room = room_to_append(buffer, walk.begin, walk.held_end);
      bool read_reported_end = false;
      if (room > 0 && !walk_read_bytes(walk, token_input, room, &read_reported_end)) break;
      outcome = hand_over_to_refill(walk, buffer, read_reported_end);
      if (outcome != REFILL_MORE) break;
      at_held_end = walk_held_bytes(walk, static_cast<unsigned char>(*walk.pos));
    }

    if (outcome == REFILL_END) {
      scan_position = token_text;
      token_length = 0;
      if (end_of_input_hook()) return TOKEN_END;
      continue;
    }
    // REFILL_DRAIN: the input has ended, and the held bytes are all there is.
    if (outcome == REFILL_DRAIN) walk.pos = walk.held_end;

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
