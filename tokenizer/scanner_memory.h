#pragma once
// Where the tokenizer's memory comes from, and how it gives up when there is none.
// The three forwarders sit alone in scanner_memory.cpp, so that a program can link
// its own definitions in their place (tests use a failing allocator that way).
#include <cstddef>

// Forward to the C runtime's malloc, realloc and free; null when memory is exhausted.
void* scanner_alloc(std::size_t size);
void* scanner_realloc(void* block, std::size_t size);
void scanner_free(void* block);

// Writes `message` and a newline on standard error and ends the process with
// status 2. The only place where the tokenizer ends the process.
[[noreturn]] void scanner_fatal(const char* message);
