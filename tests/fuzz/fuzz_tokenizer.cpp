// The table scanner against the tokenizer without back-up: on every input both give
// the same tokens, and the tokens' bytes join back to the input.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_entry.h"
#include "input_buffer.h"
#include "reference_tokenizer.h"
#include "scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<ReferenceToken> expected = reference_tokens(input);

  // The tokenizer is process-wide: start it afresh on a stream over this input.
  reset_scanner();
  std::FILE* stream = fmemopen(input.data(), input.size(), "rb");
  fuzz_require(stream != nullptr, "a stream over the input opens");
  token_input = stream;

  std::string joined;
  size_t count = 0;
  for (int kind = next_token(); kind != TOKEN_END; kind = next_token()) {
    fuzz_require(token_length > 0, "every token has bytes");
    fuzz_require(token_text[token_length] == '\0', "token_text ends with a NUL after token_length bytes");
    fuzz_require(count < expected.size(), "the scanner gives no more tokens than the oracle");
    fuzz_require(kind == expected[count].kind, "each token has the oracle's kind");
    fuzz_require(static_cast<size_t>(token_length) == expected[count].length, "each token has the oracle's length");
    joined.append(token_text, static_cast<size_t>(token_length));
    fuzz_require(joined.size() <= input.size(), "the tokens hold no more bytes than the input");
    fuzz_require(std::string_view(input).substr(joined.size() - token_length, token_length) ==
                     std::string_view(token_text, token_length),
                 "each token's bytes are the input's bytes at its place");
    ++count;
  }
  fuzz_require(count == expected.size(), "the scanner gives as many tokens as the oracle");
  fuzz_require(joined == input, "the tokens join back to the input");
  fuzz_require(token_text != nullptr && token_text[0] == '\0', "TOKEN_END leaves the empty text");

  reset_scanner();
  std::fclose(stream);
  token_input = nullptr;
  return 0;
}
