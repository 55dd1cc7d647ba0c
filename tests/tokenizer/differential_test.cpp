// The table scanner against the procedure without back-up, on many random inputs
// cut from markup-heavy pieces: both must give the same tokens, and the tokens must
// join back to the input.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "input_buffer.h"
#include "reference_tokenizer.h"
#include "scanner.h"
#include "scan_helpers.h"

namespace {

using namespace std::string_literals;

const std::string SINGLE_BYTES = "<>/!-?@='\" \t\r\nabzAZ09_.:\0\xE9"s;
const std::vector<std::string> PIECES = {
    "<",  "</",   "<!--", "-->",  "--", "-",   "<?", "?>", "?",        "<@",       "1Z", ">",
    "/>", "a",    "b1",   "x.y",  ":",  "_",   "=",  "'",  "\"",       " ",        "\t", "\r",
    "\n", "\r\n", "\0"s,  "\xE9", "!",  "=\"", "='", "<a", "<a b='1'", " c=\"2\"", "@",
};

std::string random_input(std::mt19937& random) {
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<size_t> byte(0, SINGLE_BYTES.size() - 1);
  std::uniform_int_distribution<size_t> piece(0, PIECES.size() - 1);
  const bool from_pieces = random() % 2 == 0;
  std::string input;
  for (int n = length(random); n > 0; --n) {
    if (from_pieces) {
      input += PIECES[piece(random)];
    } else {
      input += SINGLE_BYTES[byte(random)];
    }
  }
  return input;
}

std::vector<ScannedToken> expected_tokens(const std::string& input) {
  std::vector<ScannedToken> tokens;
  size_t at = 0;
  for (const ReferenceToken& token : reference_tokens(input)) {
    tokens.push_back({token.kind, input.substr(at, token.length)});
    at += token.length;
  }
  return tokens;
}

std::string join(const std::vector<ScannedToken>& tokens) {
  std::string joined;
  for (const ScannedToken& token : tokens) joined += token.bytes;
  return joined;
}

TEST(Differential, TableScannerAgreesWithReferenceInMemory) {
  std::mt19937 random(20240601);
  for (int round = 0; round < 30000; ++round) {
    const std::string input = random_input(random);
    const std::vector<ScannedToken> tokens = scan_memory(input);
    ASSERT_EQ(tokens, expected_tokens(input)) << "input:\n"
                                              << describe_tokens({{0, input}}) << "got:\n"
                                              << describe_tokens(tokens);
    ASSERT_EQ(join(tokens), input);
  }
}

TEST(Differential, TableScannerAgreesWithReferenceOnStreams) {
  std::mt19937 random(77);
  for (int round = 0; round < 5000; ++round) {
    const std::string input = random_input(random);
    const std::vector<ScannedToken> tokens = scan_stream(input);
    ASSERT_EQ(tokens, expected_tokens(input)) << "input:\n"
                                              << describe_tokens({{0, input}}) << "got:\n"
                                              << describe_tokens(tokens);
    ASSERT_EQ(join(tokens), input);
  }
}

// Long inputs carry tokens across the end of the block, where the pending bytes
// move to its start; small blocks make that happen at almost every token.
TEST(Differential, LongStreamsAgreeAcrossTheBlockEnd) {
  std::mt19937 random(5);
  for (int32_t size : {STREAM_BUFFER_SIZE, 64, 7}) {
    std::string input;
    while (input.size() < 200000) input += random_input(random);
    reset_scanner();
    ByteSource source{input};
    std::FILE* stream = open_byte_source(source);
    replace_top_buffer(yy_create_buffer(stream, size));
    const std::vector<ScannedToken> tokens = scan_current_input();
    EXPECT_EQ(tokens, expected_tokens(input)) << size;
    EXPECT_EQ(source.reads, static_cast<long>(input.size()) + 1);
    reset_scanner();
    std::fclose(stream);
  }
}

// Buffered streams hand over many bytes per read, which the walk takes where the
// stream holds them: tokens then cross the ends of what each read brought, the
// block's end, and NUL bytes inside and after them.
TEST(Differential, BufferedStreamsAgree) {
  std::mt19937 random(91);
  for (std::size_t bytes_per_read : {2, 5, 33, 100, 4096}) {
    std::string input;
    while (input.size() < 100000) {
      input += random_input(random);
      // Now and then a token longer than most.
      if (random() % 4 == 0) input += std::string(20 + random() % 100, 'w') + " <a b='c";
    }
    reset_scanner();
    ByteSource source{input};
    source.bytes_per_read = bytes_per_read;
    std::FILE* stream = open_byte_source(source);
    token_input = stream;
    const std::vector<ScannedToken> tokens = scan_current_input();
    EXPECT_EQ(tokens, expected_tokens(input)) << bytes_per_read;
    EXPECT_EQ(join(tokens), input) << bytes_per_read;
    reset_scanner();
    std::fclose(stream);
  }
}

// Every input up to four bytes long over a small alphabet that reaches every rule.
TEST(Differential, AllShortInputs) {
  const std::string alphabet = "<>/!-?@='a1 \n\r\0"s;
  std::vector<size_t> digits;
  for (size_t length = 0; length <= 4; ++length) {
    digits.assign(length, 0);
    for (;;) {
      std::string input;
      for (size_t d : digits) input += alphabet[d];
      ASSERT_EQ(scan_memory(input), expected_tokens(input)) << describe_tokens({{0, input}});
      size_t i = 0;
      while (i < length && ++digits[i] == alphabet.size()) digits[i++] = 0;
      if (i == length) break;
    }
  }
}

}  // namespace

// Buffered streams hand the tokenizer many bytes per refill of their own buffer, which
// is the path ordinary files take: long inputs through a file with the C library's
// buffering, and through buffers so small that they run dry inside tokens.
TEST(Differential, TableScannerAgreesWithReferenceOnBufferedFiles) {
  std::mt19937 random(4242);
  const size_t buffer_sizes[] = {0, 1, 2, 7, 64};  // 0: the C library's own buffer
  for (int round = 0; round < 20; ++round) {
    std::string input;
    while (input.size() < 20000) input += random_input(random);
    for (size_t buffer_size : buffer_sizes) {
      std::FILE* file = std::tmpfile();
      ASSERT_NE(file, nullptr);
      std::fwrite(input.data(), 1, input.size(), file);
      std::rewind(file);
      std::vector<char> buffer(buffer_size == 0 ? 1 : buffer_size);
      if (buffer_size != 0) std::setvbuf(file, buffer.data(), _IOFBF, buffer_size);
      reset_scanner();
      token_input = file;
      const std::vector<ScannedToken> tokens = scan_current_input();
      std::fclose(file);
      ASSERT_EQ(join(tokens), input) << "round " << round << " buffer " << buffer_size;
      ASSERT_EQ(tokens, expected_tokens(input)) << "round " << round << " buffer " << buffer_size;
    }
  }
}
