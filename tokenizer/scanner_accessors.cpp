/*
 * Gives outside code plain reads and writes of the tokenizer's globals; the setters store their
 * argument unchecked.
 */
#include "scanner_accessors.h"

#include "scanner.h"
#include "scanner_state.h"

char* get_token_text() { return token_text; }
int32_t get_token_length() { return token_length; }
std::FILE* get_token_input() { return token_input; }
// Changes only the pointer: the current buffer and the walk's position stay as they were.
void set_token_input(std::FILE* stream) { token_input = stream; }
std::FILE* get_token_output() { return scanner_state::token_output; }
void set_token_output(std::FILE* stream) { scanner_state::token_output = stream; }
int32_t get_line_number() { return scanner_state::line_number; }
void set_line_number(int32_t line) { scanner_state::line_number = line; }
int32_t get_spare_setting() { return scanner_state::spare_setting; }
void set_spare_setting(int32_t value) { scanner_state::spare_setting = value; }
