#pragma once
// Accessors of the tokenizer's process-wide settings. token_output, the line number
// and the spare setting are kept for callers; the tokenizer itself never uses them.
#include <cstdint>
#include <cstdio>

char* get_token_text();
int32_t get_token_length();
std::FILE* get_token_input();
void set_token_input(std::FILE* stream);
std::FILE* get_token_output();
void set_token_output(std::FILE* stream);
int32_t get_line_number();
void set_line_number(int32_t line);
int32_t get_spare_setting();
void set_spare_setting(int32_t value);
