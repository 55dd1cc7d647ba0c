/*
 * Feeds the tokenizer from bytes in memory, collects its tokens and runs code that may end the
 * process. A ByteSource becomes a stdio stream whose reads go to read_source(), which counts,
 * limits or fails them. scan_current_input() calls next_token() up to the end, and scan_stream()
 * and scan_memory() wrap it in resets because the tokenizer's state is global.
 */
#include "scan_helpers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "input_buffer.h"
#include "scanner.h"

namespace {

ssize_t read_source(void* cookie, char* buffer, size_t size) {
  auto* source = static_cast<ByteSource*>(cookie);
  ++source->reads;
  // A negative `fail_from` means no failure. The position is tested before the read, so bytes
  // ahead of it are still delivered.
  if (source->fail_from >= 0 && source->next >= static_cast<std::size_t>(source->fail_from)) {
    errno = EIO;
    return -1;
  }
  const std::size_t total = source->bytes.size() + source->fill_length;
  // Zero once everything is delivered, which stdio takes as the end of the file.
  const std::size_t count = std::min({size, source->bytes_per_read, total - source->next});
  for (std::size_t i = 0; i < count; ++i, ++source->next) {
    buffer[i] = source->next < source->bytes.size() ? source->bytes[source->next] : source->fill;
  }
  return static_cast<ssize_t>(count);
}

}  // namespace

std::string describe_tokens(const std::vector<ScannedToken>& tokens) {
  std::string text;
  for (const ScannedToken& token : tokens) {
    text += std::to_string(token.kind) + " \"";
    // Unsigned, so that bytes from 0x80 up print as two hex digits and not as a sign-extended
    // number.
    for (unsigned char c : token.bytes) {
      if (c >= 0x20 && c < 0x7F && c != '\\') {
        text += static_cast<char>(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        text += hex;
      }
    }
    text += "\"\n";
  }
  return text;
}

std::FILE* open_byte_source(ByteSource& source) {
  cookie_io_functions_t functions{};
  functions.read = read_source;
  std::FILE* stream = fopencookie(&source, "rb", functions);
  // Without a stdio buffer the tokenizer's requests go straight to read_source(), so `reads`
  // counts them.
  if (stream != nullptr && source.bytes_per_read == 1) std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

std::vector<ScannedToken> scan_current_input() {
  std::vector<ScannedToken> tokens;
  for (;;) {
    const int kind = next_token();
    if (kind == TOKEN_END) {
      EXPECT_STREQ(token_text, "");
      return tokens;
    }
    EXPECT_GT(token_length, 0);
    EXPECT_EQ(token_text[token_length], '\0');
    tokens.push_back({kind, std::string(token_text, static_cast<std::size_t>(token_length))});
  }
}

std::vector<ScannedToken> scan_stream(const std::string& input) {
  reset_scanner();
  ByteSource source{input};
  std::FILE* stream = open_byte_source(source);
  token_input = stream;
  std::vector<ScannedToken> tokens = scan_current_input();
  // `source` and the stream are local, so the reset must follow before anything is scanned again.
  std::fclose(stream);
  reset_scanner();
  return tokens;
}

std::vector<ScannedToken> scan_memory(const std::string& input) {
  reset_scanner();
  yy_scan_bytes(input.data(), static_cast<int32_t>(input.size()));
  std::vector<ScannedToken> tokens = scan_current_input();
  reset_scanner();
  return tokens;
}

ChildResult run_in_child(const std::function<void()>& body) {
  int err_pipe[2];
  if (pipe(err_pipe) != 0) std::abort();
  // Output still buffered here would be copied by fork() and written twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    dup2(err_pipe[1], 2);
    close(err_pipe[0]);
    close(err_pipe[1]);
    body();
    std::fflush(nullptr);
    _exit(0);
  }
  // The parent's own write end must be closed, or the loop below would never see the end of the
  // pipe.
  close(err_pipe[1]);
  ChildResult result{0, ""};
  char buffer[4096];
  for (;;) {
    // Reads to the end before waiting: a child blocked on a full pipe would otherwise never exit.
    const ssize_t got = read(err_pipe[0], buffer, sizeof buffer);
    if (got > 0) {
      result.err.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(err_pipe[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal gives 128 plus its number, as in a shell; SIGABRT (6) gives 134.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}
