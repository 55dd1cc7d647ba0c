/*
 * Puts each allocation and resize through refuse(), which counts it and checks both failure rules,
 * before the C library is asked.
 */
#include "failing_allocator.h"

#include <cstdlib>

#include "scanner_memory.h"

namespace {

long calls = 0;
long failing_call = 0;
std::size_t largest_request = static_cast<std::size_t>(-1);

bool refuse(std::size_t size) {
  ++calls;
  return (failing_call > 0 && calls >= failing_call) || size > largest_request;
}

}  // namespace

void fail_from_call(long call) {
  calls = 0;
  failing_call = call;
}

void fail_requests_above(std::size_t size) { largest_request = size; }

void* scanner_alloc(std::size_t size) { return refuse(size) ? nullptr : std::malloc(size); }

// A refused resize leaves `block` as it was, like a failed std::realloc, so the caller still owns
// it.
void* scanner_realloc(void* block, std::size_t size) {
  return refuse(size) ? nullptr : std::realloc(block, size);
}

void scanner_free(void* block) { std::free(block); }
