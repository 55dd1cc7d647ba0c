/*
 * Keeps the bytes being scanned in blocks that can grow, and switches between them through a
 * stack. The current buffer's scanning place lives in the scanner_state globals:
 * save_top_buffer_place copies it into the record before a switch, and activate_top_buffer loads
 * it from the record that takes over. When the walk in scanner.cpp runs out of held bytes,
 * yy_get_next_buffer reads at most one more, and finish_refill reports whether to go on, drain
 * what is held or end. Buffers over memory take the same path but are not refilled.
 */
#include "input_buffer.h"

#include <cstdint>
#include <cstring>

#include "scanner.h"
#include "scanner_memory.h"
#include "scanner_state.h"
#include "stream_io.h"

namespace scanner_state {

InputBuffer** buffer_stack = nullptr;
int32_t slot_count = 0;
int32_t top_slot = 0;
char* scan_position = nullptr;
int32_t scan_filled = 0;
// The byte that belongs at scan_position, where the NUL that ends token_text stands. It has to go
// back into the block before scanning resumes there.
char held_byte = 0;
std::FILE* token_output = nullptr;
int32_t scanner_ready = 0;
int32_t start_state = 0;
int32_t line_number = 1;
int32_t spare_setting = 0;
DirectRead direct_read = {nullptr, nullptr};

}  // namespace scanner_state

using namespace scanner_state;

namespace {

const char* const OVERFLOW_MESSAGE = "fatal error - scanner input buffer overflow";
const int32_t STACK_GROWTH = 8;

// Saves where the walk stands in the current buffer, before another takes its place.
void save_top_buffer_place() {
  forget_direct_read();
  InputBuffer* top = top_buffer();
  *scan_position = held_byte;
  // held_byte is back in the block by now, so activate_top_buffer can later fetch it from
  // resume_at. Otherwise the NUL that ended token_text would be scanned as input.
  top->resume_at = scan_position;
  top->filled = scan_filled;
}

// Enlarges the block by one step, leaving room for the two end bytes. The block may move, so
// pointers into it go stale; callers keep offsets and finish_refill derives token_text anew.
// Memory that belongs to a caller is not resized: the process ends instead.
void grow_block(InputBuffer* buffer) {
  if (!buffer->owns_bytes) scanner_fatal(OVERFLOW_MESSAGE);
  const int64_t capacity = next_block_capacity(buffer->capacity);
  if (capacity > INT32_MAX) scanner_fatal(OVERFLOW_MESSAGE);
  void* grown = scanner_realloc(buffer->storage, static_cast<std::size_t>(capacity) + 2);
  if (grown == nullptr) scanner_fatal(OVERFLOW_MESSAGE);
  buffer->storage = static_cast<char*>(grown);
  buffer->capacity = static_cast<int32_t>(capacity);
}

// Ends every refill: NULs after the held bytes, the outcome, and token_text at the
// pending token, which starts `offset` bytes into the block.
RefillOutcome finish_refill(InputBuffer* buffer, int32_t offset, int32_t kept, bool got_byte) {
  // Nothing is pending and nothing came: the buffer is emptied and bound to the same stream again,
  // so a later call tries to read it afresh.
  if (!got_byte && kept == 0) {
    rebind_input(token_input);
    return REFILL_END;
  }
  if (!got_byte) buffer->status = BUFFER_INPUT_ENDED;
  // With offset 10, kept 3 and a byte read, scan_filled becomes 14 and the end bytes go to 14 and
  // 15.
  scan_filled = offset + kept + (got_byte ? 1 : 0);
  buffer->storage[scan_filled] = 0;
  buffer->storage[scan_filled + 1] = 0;
  token_text = buffer->storage + offset;
  return got_byte ? REFILL_MORE : REFILL_DRAIN;
}

}  // namespace

namespace scanner_state {

// Doubles while the result fits 32 bits, then adds an eighth: 16384 gives 32768, but 1073741824
// gives 1207959552. The sum can still pass INT32_MAX, which is why it is 64 bits wide and
// grow_block checks it.
int64_t next_block_capacity(int32_t capacity) {
  const int64_t doubled = 2 * static_cast<int64_t>(capacity);
  return doubled <= INT32_MAX ? doubled : static_cast<int64_t>(capacity) + capacity / 8;
}

void yyensure_buffer_stack() {
  if (buffer_stack == nullptr) {
    buffer_stack = static_cast<InputBuffer**>(scanner_alloc(sizeof(InputBuffer*)));
    if (buffer_stack == nullptr) scanner_fatal("out of dynamic memory in yyensure_buffer_stack()");
    buffer_stack[0] = nullptr;
    slot_count = 1;
    top_slot = 0;
    return;
  }
  // Keeps one slot free above the top, which push_buffer relies on when it steps up. The first
  // call makes one slot, the next grows it to nine.
  if (top_slot >= slot_count - 1) {
    const int32_t grown_count = slot_count + STACK_GROWTH;
    void* grown = scanner_realloc(buffer_stack, sizeof(InputBuffer*) * grown_count);
    if (grown == nullptr) scanner_fatal("out of dynamic memory in yyensure_buffer_stack()");
    buffer_stack = static_cast<InputBuffer**>(grown);
    for (int32_t slot = slot_count; slot < grown_count; ++slot) buffer_stack[slot] = nullptr;
    slot_count = grown_count;
  }
}

// Needs a buffer in the top slot. held_byte is loaded here because the walk writes it back to
// scan_position before it starts.
void activate_top_buffer() {
  forget_direct_read();
  InputBuffer* top = top_buffer();
  scan_filled = top->filled;
  scan_position = top->resume_at;
  token_text = scan_position;
  token_input = top->source;
  held_byte = *scan_position;
}

// Nonzero makes next_token return TOKEN_END; zero would make it start over on the current buffer.
int end_of_input_hook() { return 1; }

// Fills in only what is still unset, so a stream or buffer chosen before the first token is kept.
void set_up_scanner() {
  scanner_ready = 1;
  if (start_state == 0) start_state = 1;
  if (token_input == nullptr) token_input = stdin;
  if (token_output == nullptr) token_output = stdout;
  if (top_buffer() == nullptr) {
    yyensure_buffer_stack();
    buffer_stack[top_slot] = yy_create_buffer(token_input, STREAM_BUFFER_SIZE);
  }
  activate_top_buffer();
}

RefillOutcome yy_get_next_buffer(int32_t matched) {
  forget_direct_read();
  InputBuffer* buffer = top_buffer();
  // The first refill adopts token_input, so a stream assigned after the buffer was made is the one
  // that gets read.
  if (buffer->status == BUFFER_UNREAD) {
    scan_filled = buffer->filled;
    buffer->source = token_input;
    buffer->status = BUFFER_IN_USE;
  }
  if (!buffer->refillable) return matched == 0 ? REFILL_END : REFILL_DRAIN;

  const int32_t kept = matched;
  int32_t offset = static_cast<int32_t>(token_text - buffer->storage);
  if (buffer->status == BUFFER_INPUT_ENDED) return finish_refill(buffer, offset, kept, false);
  // The pending bytes go to the block start only when the byte to read and the two
  // end bytes would not fit behind them, or the block must grow.
  const bool must_grow = buffer->capacity - kept - 1 <= 0;
  // At capacity 16384, a byte at index 16383 still fits, with the end bytes at 16384 and 16385.
  // One further and the pending bytes move to the front; 16383 or more pending bytes make the
  // block grow.
  if (must_grow || offset + kept > buffer->capacity - 1) {
    if (offset != 0) std::memmove(buffer->storage, token_text, static_cast<std::size_t>(kept));
    offset = 0;
    while (buffer->capacity - kept - 1 <= 0) grow_block(buffer);
  }
  const int c = read_byte(token_input);
  if (c != EOF) buffer->storage[offset + kept] = static_cast<char>(c);
  // Counts only this read. The total is in scan_filled, which save_top_buffer_place stores here
  // when the buffer is left.
  buffer->filled = c != EOF ? 1 : 0;
  return finish_refill(buffer, offset, kept, c != EOF);
}

// For a walk whose own read already met the end: finishes the refill without reading the stream
// again.
RefillOutcome refill_found_end(int32_t kept) {
  forget_direct_read();
  InputBuffer* buffer = top_buffer();
  buffer->filled = 0;
  return finish_refill(buffer, static_cast<int32_t>(token_text - buffer->storage), kept, false);
}

}  // namespace scanner_state

InputBuffer* current_buffer() { return top_buffer(); }

InputBuffer* yy_create_buffer(std::FILE* stream, int32_t size) {
  if (size < 1) return nullptr;
  auto* buffer = static_cast<InputBuffer*>(scanner_alloc(sizeof(InputBuffer)));
  if (buffer == nullptr) scanner_fatal("out of dynamic memory in yy_create_buffer()");
  *buffer = InputBuffer{};
  buffer->capacity = size;
  buffer->storage = static_cast<char*>(scanner_alloc(static_cast<std::size_t>(size) + 2));
  if (buffer->storage == nullptr) scanner_fatal("out of dynamic memory in yy_create_buffer()");
  buffer->owns_bytes = 1;
  bind_buffer(buffer, stream);
  return buffer;
}

// For the current buffer, empty_buffer reloads token_input from the old source before the new one
// is set, so rebind_input activates the buffer once more. Its line and column are left alone.
void bind_buffer(InputBuffer* buffer, std::FILE* stream) {
  empty_buffer(buffer);
  buffer->source = stream;
  buffer->refillable = 1;
  if (buffer != top_buffer()) {
    buffer->buffer_line = 1;
    buffer->buffer_column = 0;
  }
  buffer->on_terminal = stream != nullptr ? stream_is_terminal(stream) : 0;
}

void empty_buffer(InputBuffer* buffer) {
  if (buffer == nullptr) return;
  buffer->filled = 0;
  // Two NULs at the front look like the end of the held bytes, so the next walk goes straight to
  // fetching input.
  buffer->storage[0] = 0;
  buffer->storage[1] = 0;
  buffer->resume_at = buffer->storage;
  buffer->at_line_start = 1;
  buffer->status = BUFFER_UNREAD;
  if (buffer == top_buffer()) activate_top_buffer();
}

void rebind_input(std::FILE* stream) {
  if (top_buffer() == nullptr) {
    yyensure_buffer_stack();
    buffer_stack[top_slot] = yy_create_buffer(token_input, STREAM_BUFFER_SIZE);
  }
  bind_buffer(top_buffer(), stream);
  activate_top_buffer();
}

void replace_top_buffer(InputBuffer* buffer) {
  if (buffer == nullptr) return;
  yyensure_buffer_stack();
  // Saving and reloading the same buffer is skipped, so its place and the current token stay
  // untouched.
  if (top_buffer() == buffer) return;
  if (top_buffer() != nullptr) save_top_buffer_place();
  buffer_stack[top_slot] = buffer;
  activate_top_buffer();
}

void push_buffer(InputBuffer* buffer) {
  if (buffer == nullptr) return;
  yyensure_buffer_stack();
  if (top_buffer() != nullptr) {
    save_top_buffer_place();
    // An empty top slot is filled in place; only an occupied one is stepped over.
    ++top_slot;
  }
  buffer_stack[top_slot] = buffer;
  activate_top_buffer();
}

void pop_buffer() {
  if (top_buffer() == nullptr) return;
  release_buffer(top_buffer());
  buffer_stack[top_slot] = nullptr;
  if (top_slot > 0) --top_slot;
  if (top_buffer() != nullptr) activate_top_buffer();
}

void release_buffer(InputBuffer* buffer) {
  if (buffer == nullptr) return;
  // The slot is cleared before the memory is freed, so top_buffer cannot return a dead record. The
  // buffer below is not resumed; pop_buffer does that.
  if (buffer == top_buffer()) {
    forget_direct_read();
    buffer_stack[top_slot] = nullptr;
  }
  if (buffer->owns_bytes) scanner_free(buffer->storage);
  scanner_free(buffer);
}

InputBuffer* yy_scan_buffer(char* base, std::size_t size) {
  // Size 2 is valid and means empty input; "ab" plus two NULs has size 4 and capacity 2.
  if (size < 2 || base[size - 2] != 0 || base[size - 1] != 0) return nullptr;
  if (size - 2 > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  auto* buffer = static_cast<InputBuffer*>(scanner_alloc(sizeof(InputBuffer)));
  if (buffer == nullptr) scanner_fatal("out of dynamic memory in yy_scan_buffer()");
  *buffer = InputBuffer{};
  buffer->capacity = buffer->filled = static_cast<int32_t>(size - 2);
  buffer->storage = buffer->resume_at = base;
  buffer->owns_bytes = 0;
  buffer->source = nullptr;
  buffer->on_terminal = 0;
  buffer->at_line_start = 1;
  buffer->refillable = 0;
  buffer->status = BUFFER_UNREAD;
  replace_top_buffer(buffer);
  return buffer;
}

InputBuffer* yy_scan_bytes(const char* bytes, int32_t length) {
  if (length < 0) return nullptr;
  const std::size_t size = static_cast<std::size_t>(length) + 2;
  auto* copy = static_cast<char*>(scanner_alloc(size));
  if (copy == nullptr) scanner_fatal("out of dynamic memory in yy_scan_bytes()");
  if (length > 0) std::memcpy(copy, bytes, static_cast<std::size_t>(length));
  copy[length] = 0;
  copy[length + 1] = 0;
  InputBuffer* buffer = yy_scan_buffer(copy, size);
  // yy_scan_buffer marks the block as the caller's; this makes release_buffer free the copy too.
  buffer->owns_bytes = 1;
  return buffer;
}

InputBuffer* scan_text(const char* text) {
  const std::size_t length = std::strlen(text);
  if (length > static_cast<std::size_t>(INT32_MAX - 2)) return nullptr;
  return yy_scan_bytes(text, static_cast<int32_t>(length));
}

int reset_scanner() {
  forget_direct_read();
  // Every buffer on the stack goes, not only the top one; a buffer pushed twice is
  // freed once.
  for (int32_t slot = top_slot; buffer_stack != nullptr && slot >= 0; --slot) {
    InputBuffer* buffer = buffer_stack[slot];
    buffer_stack[slot] = nullptr;
    if (buffer == nullptr) continue;
    // Clears lower slots holding the same buffer before it is freed, so the loop does not reach it
    // again.
    for (int32_t below = slot - 1; below >= 0; --below) {
      if (buffer_stack[below] == buffer) buffer_stack[below] = nullptr;
    }
    release_buffer(buffer);
  }
  scanner_free(buffer_stack);
  buffer_stack = nullptr;
  top_slot = 0;
  slot_count = 0;
  scan_position = nullptr;
  // Zero here sends the next walk through set_up_scanner, which builds a new stack and buffer.
  scanner_ready = 0;
  start_state = 0;
  token_input = nullptr;
  token_output = nullptr;
  token_text = nullptr;
  token_length = 0;
  return 0;
}
