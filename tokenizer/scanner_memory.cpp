/*
 * Hands requests straight through; a failed realloc leaves the old block allocated.
 */
#include "scanner_memory.h"

#include <cstdlib>

void* scanner_alloc(std::size_t size) { return std::malloc(size); }

void* scanner_realloc(void* block, std::size_t size) { return std::realloc(block, size); }

void scanner_free(void* block) { std::free(block); }
