#pragma once
// The markup tokenizer: cuts the bytes of token_input into tokens, one per call.
#include <cstdint>
#include <cstdio>

#include "token_kind.h"

// The stream the tokenizer reads, one byte at a time; standard input when unset.
extern std::FILE* token_input;
// The current token's bytes, followed by a NUL; valid until the next call.
extern char* token_text;
// The current token's length in bytes, NUL bytes of the input included.
extern int32_t token_length;

// Returns the kind of the next token and makes it current; TOKEN_END at the end.
int next_token();
