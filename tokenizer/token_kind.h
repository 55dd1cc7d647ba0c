#pragma once
// The kinds of token that next_token returns.
enum TokenKind : int {
  TOKEN_END = 0,
  TOKEN_WORD = 100,       // a word, a comment or a processing instruction
  TOKEN_SEPARATOR = 200,  // a run of separator bytes, a lone "<" or a lone ">"
  TOKEN_NEWLINE = 201,    // CR LF, LF or CR
  TOKEN_START_TAG = 300,
  TOKEN_END_TAG = 301,
  TOKEN_EMPTY_TAG = 304,
  TOKEN_REFERENCE = 400,  // "<@", base-62 digits, ">"
};
