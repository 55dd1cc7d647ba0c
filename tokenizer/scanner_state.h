#pragma once
// The tokenizer's process-wide state, shared by the walk (scanner.cpp) and the
// input buffers (input_buffer.cpp). Not for other subsystems.
#include <cstdint>
#include <cstdio>

#include "input_buffer.h"

namespace scanner_state {

extern InputBuffer** buffer_stack;  // slot top_slot holds the current buffer
extern int32_t slot_count;
extern int32_t top_slot;
extern char* scan_position;  // just after the current token: where the next walk starts
extern int32_t scan_filled;  // the current buffer's data bytes
extern char held_byte;       // the byte that the NUL ending token_text displaced
extern std::FILE* token_output;
extern int32_t scanner_ready;  // the first-call set-up has run
extern int32_t start_state;    // 0 until the set-up
extern int32_t line_number;
extern int32_t spare_setting;

// What the next walk needs to read bytes straight into the block, set by next_token
// when it hands out a token while the current buffer reads from a stream and holds
// no byte but the one after that token. The walk may then store the bytes it reads
// from scan_position + 1 on, up to but not including `limit`, with no refill and no
// look at the buffer record. Anything that changes the current buffer, its block or
// its status clears it, and the next walk takes the full road.
//
// While it is set, the tokens it hands out leave scan_filled and the two end bytes
// behind the held byte as they were: forget_direct_read brings them up to date.
struct DirectRead {
  char* block;  // the current buffer's storage
  char* limit;  // null: the next walk goes through the buffer record and the refill
};
extern DirectRead direct_read;

inline void forget_direct_read() {
  if (direct_read.limit == nullptr) return;
  char* const held_end = scan_position + 1;
  held_end[0] = 0;
  held_end[1] = 0;
  scan_filled = static_cast<int32_t>(held_end - direct_read.block);
  direct_read.limit = nullptr;
}

// The same, where the walk has gone past scan_position and keeps the state itself.
inline void drop_direct_read() { direct_read.limit = nullptr; }

inline InputBuffer* top_buffer() { return buffer_stack ? buffer_stack[top_slot] : nullptr; }

// The capacity a block grows to: twice the old one, or, where that passes the
// largest 32-bit number, the old one and an eighth. Above INT32_MAX when the block
// cannot grow any more.
int64_t next_block_capacity(int32_t capacity);

// Gives buffer_stack a free slot above top_slot.
void yyensure_buffer_stack();
// Loads the walk's position, token_input and held_byte from the current buffer.
void activate_top_buffer();
// Whether the input is finished at its end: always 1.
int end_of_input_hook();
// The first-call set-up of next_token.
void set_up_scanner();

enum RefillOutcome {
  REFILL_MORE,   // one more byte follows the pending token's bytes
  REFILL_DRAIN,  // the input ended while the pending token's bytes are held
  REFILL_END,    // the input ended and nothing is held
};

// The refill at the first end byte, with token_text at the first of the `matched`
// bytes of the pending token and scan_filled just after them. Moves them to the
// block start when the block's end is reached, grows the block when they fill it,
// and reads one byte. Afterwards token_text is the pending token's first byte (it
// may have moved) and scan_filled counts the bytes held in the block.
RefillOutcome yy_get_next_buffer(int32_t matched);
// The same, for a read already made that reported the end of the input.
RefillOutcome refill_found_end(int32_t kept);

// Where the walk must stop storing bytes, one per read, after the pending token that
// begins at `begin`, and leave the rest to yy_get_next_buffer: at the block's end,
// and short of filling the block with the pending token, since the block must grow
// first. The refill's common case, which the walk does without calling it. Null when
// the refill must run whatever the room: the buffer is over memory, its scan has not
// begun, or its stream has ended.
inline char* read_limit(const InputBuffer* buffer, const char* begin) {
  if (!buffer->refillable || buffer->status != BUFFER_IN_USE) return nullptr;
  char* const block_end = buffer->storage + buffer->capacity;
  // begin + capacity - 1 for a token at the block's first byte; further into the
  // block, that bound lies at or past the block's end.
  return begin == buffer->storage ? block_end - 1 : block_end;
}

}  // namespace scanner_state
