#pragma once
// Replaces the tokenizer's allocator forwarders in the program that links it, so
// that tests can make allocations fail on purpose.
#include <cstddef>

// Makes the allocation or resize number `call` (counted from 1 from now on) and
// every later one fail; 0 lets every call succeed.
void fail_from_call(long call);
// Makes every request of more than `size` bytes fail.
void fail_requests_above(std::size_t size);
