#include "scanner.h"

#include <cstddef>
#include <cstring>

#include "rule_kind.h"
#include "scanner_state.h"
#include "scanner_tables.h"
#include "stream_io.h"
#include "token_rule.h"
#include "window_walk.h"

std::FILE* token_input = nullptr;
char* token_text = nullptr;
int32_t token_length = 0;

using namespace scanner_state;

#if defined(__GNUC__)
#define VORN_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define VORN_INLINE inline __attribute__((always_inline))
#define VORN_NOINLINE __attribute__((noinline))
#else
#define VORN_UNLIKELY(x) (x)
#define VORN_INLINE inline
#define VORN_NOINLINE
#endif

namespace {

VORN_INLINE bool accepts(std::ptrdiff_t state) { return accept_table[state] != RULE_NONE; }

// The walk of one token on the full road, from the state it has reached over its
// bytes so far. It keeps the longest match across refills: that is exactly what
// walking the pending bytes again would give, so a refill never walks them again.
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

// Where a walk over the bytes read for the block stands when it returns.
struct ReadWalk {
  char* pos;
  std::ptrdiff_t state;
  char* match_last;
  int32_t match_state;
  ReadEnd end;
};

// The end of a read walk at `at` that did not stop on a byte: the run of the state
// that the walk stands in extends the match up to the byte before `at`.
VORN_INLINE ReadWalk end_read_walk(char* at, std::ptrdiff_t state, char* match_last,
                                   int32_t match_state, ReadEnd end) {
  if (accepts(state)) {
    match_last = at - 1;
    match_state = static_cast<int32_t>(state);
  }
  return {at, state, match_last, match_state, end};
}

// The refill's common case, without a call: read the bytes for `block` on, walk
// each as it comes, and store them, until the walk stops or the next byte would go
// to `limit`. A byte that stops the walk is read and stored, and stays held.
//
// The bytes that the stream has already taken in are walked where they lie, in
// window_walk's code for each state, and copied into the block once the walk has
// left them; only when the stream's buffer is empty does a single-byte read fill it.
VORN_INLINE ReadWalk walk_read_bytes(std::FILE* input, char* const block, char* const limit,
                                     std::ptrdiff_t state, char* match_last, int32_t match_state) {
  char* pos = block;
  // Takes the byte at pos into `next`, a state other than the walk's: the run of the
  // state it leaves ends with the byte before.
  auto move_on = [&](std::ptrdiff_t next) {
    if (accepts(state)) {
      match_last = pos - 1;
      match_state = static_cast<int32_t>(state);
    }
    state = next;
    ++pos;
  };
  for (;;) {
    const StreamWindow window = stream_window(input);
    const unsigned char* const from = window.next;
    const unsigned char* const stop =
        window.end - from > limit - pos ? from + (limit - pos) : window.end;
    const window_walk::Stop walked = window_walk::walk(state, from, stop);
    if (walked.match_last != nullptr) {
      match_last = pos + (walked.match_last - from);
      match_state = static_cast<int32_t>(walked.match_state);
    }
    state = walked.state;
    const std::ptrdiff_t count = walked.at - from;
    if (walked.at != stop) {
      // The byte at walked.at has no transition, or is a NUL: it is read either way.
      std::memcpy(pos, from, static_cast<std::size_t>(count) + 1);
      consume_window(input, walked.at + 1);
      pos += count;
      std::ptrdiff_t next;
      if (*walked.at != 0 || (next = nul_transition_table[state]) == NO_STATE) {
        return {pos, state, match_last, match_state, READ_STOPPED};
      }
      // A NUL byte of the input, scanned like any other byte.
      move_on(next);
      continue;
    }
    if (count > 0) std::memcpy(pos, from, static_cast<std::size_t>(count));
    consume_window(input, stop);
    pos += count;
    if (pos == limit) return end_read_walk(pos, state, match_last, match_state, READ_ROOM_USED);

    // The stream's buffer is empty: a single-byte read fills it again.
    const int c = read_byte(input);
    if (c == EOF) return end_read_walk(pos, state, match_last, match_state, READ_ENDED);
    *pos = static_cast<char>(c);
    std::ptrdiff_t next = transition_table[state][c];
    if (next == state) {
      ++pos;
      continue;
    }
    if (next <= END_OF_BUFFER_STATE &&
        (next != END_OF_BUFFER_STATE || (next = nul_transition_table[state]) == NO_STATE)) {
      return {pos, state, match_last, match_state, READ_STOPPED};
    }
    move_on(next);
  }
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

// The direct read's general case: the walk reaches the end of the bytes the stream
// holds or of the room in the block, meets a NUL byte, or must back up. It walks the
// token again from its second byte, which nothing has taken from the stream yet.
VORN_NOINLINE int direct_read_at_length(char* const begin, char* const limit) {
  // Every first byte but a NUL leads from the start state to an accepting state.
  const std::ptrdiff_t after_first =
      transition_table[START_STATE][static_cast<unsigned char>(*begin)];
  if (after_first <= END_OF_BUFFER_STATE) return walk_full_road(Walk{}, START_AFRESH);
  const ReadWalk read = walk_read_bytes(token_input, begin + 1, limit, after_first, begin,
                                        static_cast<int32_t>(after_first));
  // The walk has gone past the byte held: the hand-out sets the direct read up again
  // where the buffer allows it.
  drop_direct_read();
  Walk walk{begin, begin, begin, after_first, NO_STATE, nullptr};
  take_read(walk, read);
  if (read.end != READ_STOPPED) {
    return walk_full_road(walk, read.end == READ_ENDED ? AFTER_END_REPORTED : AFTER_ROOM_USED);
  }
  return hand_out(walk, top_buffer());
}

// Hands out the token of `count` + 1 bytes from `begin`, whose bytes after the first
// are in the block, and holds the byte at `at` in the stream's window, which stopped
// the walk, after it. next_token's walk stops short of the block's room by more than
// it may overrun its stop, so the direct read stays set up: the held byte and the two
// end bytes that forget_direct_read writes behind it still fit in the block.
VORN_INLINE int hand_out_direct(char* begin, std::FILE* input, const unsigned char* at, int kind,
                                std::ptrdiff_t count) {
  consume_window(input, at + 1);
  char* const end = begin + 1 + count;
  held_byte = static_cast<char>(*at);
  *end = 0;
  token_text = begin;
  token_length = static_cast<int32_t>(end - begin);
  scan_position = end;
  return kind;
}

// The same for a token too long for next_token's one fixed-size copy.
VORN_NOINLINE int hand_out_long(char* begin, std::FILE* input, const unsigned char* from,
                                const unsigned char* at, int kind) {
  const std::ptrdiff_t count = at - from;
  std::memcpy(begin + 1, from, static_cast<std::size_t>(count));
  return hand_out_direct(begin, input, at, kind, count);
}

// A walk on the full road from a new token, apart, so that next_token needs no room
// for a walk record of its own.
VORN_NOINLINE int start_afresh() { return walk_full_road(Walk{}, START_AFRESH); }

}  // namespace

int next_token() {
  // The common case, on the direct read that the last call set up: the one byte held
  // is the byte after the last token, and the bytes after it are walked where the
  // stream holds them, then copied into the block behind it. Everything else takes
  // the full road.
  char* const limit = direct_read.limit;
  if (VORN_UNLIKELY(limit == nullptr)) return start_afresh();
  char* const begin = scan_position;
  std::FILE* const input = token_input;
  const StreamWindow window = stream_window(input);
  // Most tokens are short: one fixed-size copy serves them, so the walk here stops
  // that many bytes short of the end of the stream's window and of the block's room,
  // which also leaves it the bytes it may read past its stop. What it leaves,
  // direct_read_at_length walks.
  constexpr std::ptrdiff_t SHORT = 32;
  static_assert(window_walk::BYTES_PAST_STOP + 2 <= SHORT,
                "the walk may not read past the window, nor a token's end bytes pass the block");
  const std::ptrdiff_t room = limit - (begin + 1);
  const std::ptrdiff_t held = window.end - window.next;
  const std::ptrdiff_t reach = (held < room ? held : room) - SHORT;
  const unsigned char first = static_cast<unsigned char>(held_byte);
  *begin = static_cast<char>(first);
  if (VORN_UNLIKELY(reach <= 0)) return direct_read_at_length(begin, limit);
  // The direct read is set up only after the first-call set-up, so the walk starts
  // in START_STATE, where a NUL first byte stops it.
  const window_walk::TokenStop walked =
      window_walk::walk_token(first, window.next, window.next + reach);
  if (VORN_UNLIKELY(walked.kind == TOKEN_END || *walked.at == 0)) {
    return direct_read_at_length(begin, limit);
  }
  // The byte at walked.at stops the walk: it is read, and held after the token.
  const std::ptrdiff_t count = walked.at - window.next;
  if (VORN_UNLIKELY(count > SHORT)) {
    return hand_out_long(begin, input, window.next, walked.at, walked.kind);
  }
  std::memcpy(begin + 1, window.next, SHORT);
  return hand_out_direct(begin, input, walked.at, walked.kind, count);
}
