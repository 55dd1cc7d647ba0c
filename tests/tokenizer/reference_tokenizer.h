#pragma once
// A second tokenizer, written straight from the procedure without back-up: it looks
// at the bytes after a "<" by hand instead of walking tables. It serves as the
// oracle that the table scanner is checked against (tests and fuzz targets).
#include <cstddef>
#include <string_view>
#include <vector>

struct ReferenceToken {
  int kind;            // a TokenKind
  std::size_t length;  // bytes of the input, NUL bytes included
};

// Cuts all of `input` into tokens, in order; TOKEN_END is not included.
std::vector<ReferenceToken> reference_tokens(std::string_view input);
