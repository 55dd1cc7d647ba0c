#pragma once
// Streams that count and fail their reads, and helpers that run the tokenizer over
// them. Every helper starts from a fresh tokenizer (reset_scanner).
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct ScannedToken {
  int kind;
  std::string bytes;  // token_length bytes from token_text, NUL bytes included

  bool operator==(const ScannedToken& other) const {
    return kind == other.kind && bytes == other.bytes;
  }
};

// Prints a token readably in failure messages.
std::string describe_tokens(const std::vector<ScannedToken>& tokens);

// The bytes a ByteSource stream serves, and what happened to it.
struct ByteSource {
  std::string bytes;
  std::size_t next = 0;            // the next byte to serve
  long reads = 0;                  // calls of the stream's read function
  long fail_from = -1;             // >= 0: every read from this byte on fails
  std::size_t bytes_per_read = 1;  // at most this many bytes per read
  std::size_t fill_length = 0;     // after `bytes`, this many copies of `fill`
  char fill = 'a';
};

// An unbuffered stream over `source`: with bytes_per_read 1, every single-byte read
// of the tokenizer is one call of the read function, so `reads` counts them. The
// source must outlive the stream; close it with fclose.
std::FILE* open_byte_source(ByteSource& source);

// Calls next_token on the current input until TOKEN_END and returns the tokens.
// Checks, as a test assertion, that each token_text is NUL-terminated at
// token_length and that TOKEN_END leaves the empty text.
std::vector<ScannedToken> scan_current_input();

// From a fresh tokenizer: the tokens of `input`, read one byte per read.
std::vector<ScannedToken> scan_stream(const std::string& input);
// From a fresh tokenizer: the tokens of `input`, scanned in memory (yy_scan_bytes).
std::vector<ScannedToken> scan_memory(const std::string& input);

struct ChildResult {
  int status;       // exit status, or 128 + signal
  std::string err;  // what the child wrote on standard error
};

// Runs `body` in a forked child whose standard error is captured; a body that
// returns ends the child with status 0.
ChildResult run_in_child(const std::function<void()>& body);
