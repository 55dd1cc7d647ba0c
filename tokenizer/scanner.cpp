#include "scanner.h"

std::FILE* token_input = nullptr;
char* token_text = nullptr;
int32_t token_length = 0;

int next_token() { return TOKEN_END; }
