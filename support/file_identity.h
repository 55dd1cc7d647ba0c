#pragma once
// Whether an output would land on the file that the input reads: the platform layer
// behind the refusal to write over an input. Where the platform cannot tell, the
// answer is false and nothing is refused.
#include <cstdio>

// True when `path` exists and is the regular file that `input` reads (same device
// and inode, links followed).
bool is_input_file(std::FILE* input, const char* path);

// True when `output` writes to the regular file that `input` reads and the input
// still has bytes ahead of its position.
bool writes_over_input(std::FILE* input, std::FILE* output);
