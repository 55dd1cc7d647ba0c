#pragma once
// The tokenizer's input buffers: blocks that hold the pending token followed by two
// NUL end bytes, a stack of them, and buffers over memory. next_token makes and
// refills its one stream buffer by itself; nothing else in the programs calls these.
//
// Records, blocks and the stack come from scanner_alloc and are owned by the
// tokenizer; they live until release_buffer, pop_buffer or reset_scanner. Running
// out of memory ends the process through scanner_fatal.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The capacity of every buffer the tokenizer makes for a stream.
inline constexpr int32_t STREAM_BUFFER_SIZE = 16384;

enum BufferStatus : int32_t {
  BUFFER_UNREAD = 0,       // new or emptied; scanning has not begun
  BUFFER_IN_USE = 1,       // scanning has begun
  BUFFER_INPUT_ENDED = 2,  // the source ended while a token was pending; no more reads
};

struct InputBuffer {
  std::FILE* source;      // null for a buffer over memory
  char* storage;          // capacity + 2 bytes: `filled` data bytes, then two NULs
  char* resume_at;        // where scanning resumes when the buffer is current again
  int32_t capacity;       // usable bytes, without the two end bytes; never decreases
  int32_t filled;         // data bytes; kept up to date when the buffer leaves the top
  int32_t owns_bytes;     // 1: the tokenizer may enlarge `storage` and frees it
  int32_t on_terminal;    // 1: the source was a terminal when last bound
  int32_t at_line_start;  // 1 whenever the buffer is emptied or made over memory
  int32_t buffer_line;    // 1 when bound while not current
  int32_t buffer_column;  // 0 when bound while not current
  int32_t refillable;     // 1: fetch more at the end of the data; 0: that is the end
  BufferStatus status;
};

// The buffer next_token reads from, or null (before the first call, or when a
// caller released it).
InputBuffer* current_buffer();

// A new buffer of `size` usable bytes bound to `stream` (which may be null).
// Null, with nothing allocated, when size is below 1.
InputBuffer* yy_create_buffer(std::FILE* stream, int32_t size);
// Empties `buffer` and makes it fetch its bytes from `stream`.
void bind_buffer(InputBuffer* buffer, std::FILE* stream);
// Drops the buffer's bytes; scanning starts afresh at its first byte. Null: nothing.
void empty_buffer(InputBuffer* buffer);
// Binds the current buffer (made first if there is none) to `stream`, and makes the
// walk start over on it.
void rebind_input(std::FILE* stream);

// Makes `buffer` current in the top slot; the buffer it replaces stays the caller's.
// Null: nothing.
void replace_top_buffer(InputBuffer* buffer);
// Makes `buffer` current above the current one, which is kept to resume later.
void push_buffer(InputBuffer* buffer);
// Releases the current buffer and resumes the one below it, if any.
void pop_buffer();
// Frees the buffer (and its block when it owns it); if current, its slot is emptied.
void release_buffer(InputBuffer* buffer);

// Scans `size` bytes at `base` in place; the last two must be NUL and are not data.
// Null, without a message, when they are not or size is below 2 (or too large for
// a 32-bit capacity). The memory stays the caller's; it is neither grown nor freed.
InputBuffer* yy_scan_buffer(char* base, std::size_t size);
// Scans a copy of `length` bytes, owned by the buffer. Null when length < 0.
InputBuffer* yy_scan_bytes(const char* bytes, int32_t length);
// Scans a copy of `text` up to its first NUL.
InputBuffer* scan_text(const char* text);

// Releases every buffer on the stack and the stack itself, and forgets the streams;
// the next next_token sets up afresh. Returns 0.
int reset_scanner();
