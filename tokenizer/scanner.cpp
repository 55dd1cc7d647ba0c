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

// How many bytes may be appended to the pending token, beginning at `begin`, before
// the block is full: the refill's common case, done inline by the walk. 0 when the
// full refill must run (the token is not at the block start, the buffer is not an
// open stream, or the block must grow first).
int32_t room_to_append(const InputBuffer* buffer, const char* begin, const char* held_end) {
  if (!buffer->refillable || buffer->status != BUFFER_IN_USE || begin != buffer->storage) return 0;
  return buffer->capacity - 1 - static_cast<int32_t>(held_end - begin);
}

}  // namespace

int next_token() {
  if (!scanner_ready) set_up_scanner();

  for (;;) {
    char* pos = scan_position;
    *pos = held_byte;
    char* begin = pos;
    InputBuffer* buffer = top_buffer();
    char* held_end = buffer->storage + scan_filled;  // the first end byte
    int32_t room = room_to_append(buffer, begin, held_end);
    std::FILE* const input = token_input;
    int32_t state = start_state;
    // The longest match so far. A refill keeps them: they are exactly what walking the
    // pending bytes again would give, so no byte is ever walked twice.
    int32_t match_state = NO_STATE;
    char* match_last = nullptr;
    bool input_finished = false;

    for (;;) {
      int32_t next = transition_table[state][static_cast<unsigned char>(*pos)];
      if (next <= 0) break;
      if (next == END_OF_BUFFER_STATE) {
        if (pos != held_end) {
          // A NUL byte of the input, scanned like any other byte.
          if (buffer->status == BUFFER_UNREAD) {
            buffer->source = token_input;
            buffer->status = BUFFER_IN_USE;
          }
          next = nul_transition_table[state];
          if (next == NO_STATE) break;
        } else {
          const int32_t matched = static_cast<int32_t>(pos - begin);
          RefillOutcome outcome;
          if (room > 0) {
            const int c = read_byte(input);
            if (c != EOF) {
              pos[0] = static_cast<char>(c);
              pos[1] = 0;
              pos[2] = 0;
              ++held_end;
              --room;
              continue;
            }
            scan_filled = static_cast<int32_t>(held_end - buffer->storage);
            token_text = begin;
            outcome = refill_found_end(matched);
          } else {
            scan_filled = static_cast<int32_t>(held_end - buffer->storage);
            token_text = begin;
            const std::ptrdiff_t match_offset = match_last ? match_last - begin : 0;
            outcome = yy_get_next_buffer(matched);
            buffer = top_buffer();
            begin = token_text;
            if (match_last) match_last = begin + match_offset;
          }
          pos = begin + matched;
          held_end = buffer->storage + scan_filled;
          if (outcome == REFILL_MORE) {
            room = room_to_append(buffer, begin, held_end);
            continue;
          }
          if (outcome == REFILL_END) {
            input_finished = true;
            break;
          }
          // REFILL_DRAIN: the held bytes are all there is; decide on them.
          break;
        }
      }
      state = next;
      if (accept_table[next] != RULE_NONE) {
        match_state = next;
        match_last = pos;
      }
      ++pos;
    }

    if (input_finished) {
      scan_position = token_text;
      token_length = 0;
      if (end_of_input_hook()) return TOKEN_END;
      continue;
    }

    scan_filled = static_cast<int32_t>(held_end - buffer->storage);
    int32_t rule = accept_table[state];
    if (rule == RULE_NONE) {
      // Back up to the longest match; the bytes after it are scanned again.
      state = match_state;
      pos = match_last + 1;
      rule = accept_table[state];
    }
    token_text = begin;
    token_length = static_cast<int32_t>(pos - begin);
    held_byte = *pos;
    *pos = 0;
    scan_position = pos;
    return KIND_OF_RULE[rule];
  }
}
