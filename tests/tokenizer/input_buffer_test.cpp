// The input side of the tokenizer: reads on demand, growth of the block, the end of
// the input and what follows it, failing reads, buffers over memory and the stack.
#include "input_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "reference_tokenizer.h"
#include "scan_helpers.h"
#include "scanner.h"
#include "scanner_accessors.h"
#include "scanner_state.h"

namespace {

using namespace std::string_literals;

// A fresh tokenizer per test, torn down afterwards so that nothing leaks.
class InputBufferTest : public ::testing::Test {
 protected:
  // The tokenizer's state is global, so whatever ran earlier in the process has to be cleared
  // first.
  void SetUp() override { reset_scanner(); }
  void TearDown() override {
    // The reset comes before the closing, so that the tokenizer has let go of the streams by the
    // time they are closed.
    reset_scanner();
    for (std::FILE* stream : streams_) std::fclose(stream);
  }

  // Makes `source` the tokenizer's input.
  std::FILE* read_from(ByteSource& source) {
    // The stream holds a pointer to `source`, not a copy, so the source must outlive the scan. The
    // stream stays open until TearDown.
    std::FILE* stream = open_byte_source(source);
    streams_.push_back(stream);
    token_input = stream;
    return stream;
  }

 private:
  std::vector<std::FILE*> streams_;
};

TEST_F(InputBufferTest, EmptyInputEndsAtOnceAfterOneRead) {
  ByteSource source{""};
  read_from(source);
  EXPECT_EQ(next_token(), TOKEN_END);
  EXPECT_STREQ(token_text, "");
  // The one read is the one that returns no bytes, which is how the end is found.
  EXPECT_EQ(source.reads, 1);
}

// n bytes cost n + 1 reads up to the first TOKEN_END, also when an unterminated
// construct falls back: the fallback tokens come from the bytes already held.
TEST_F(InputBufferTest, AnInputOfNBytesCostsNPlusOneReads) {
  // The `s` suffix keeps the NUL bytes, which a plain literal would cut off. The last input has
  // tokens of 20000 and 40000 bytes, so the block must grow while it is read, and that must not
  // cost extra reads.
  const std::vector<std::string> inputs = {
      "a",
      "<a>text</a>\n",
      "<!-- never closed, <a b='1'> inside",
      "<a b='x",
      "<?pi without end\nmore",
      "trailing CR\r",
      "ab\0"s,
      "\0"s,
      std::string(20000, 'w') + " " + std::string(40000, '-'),
  };
  for (const std::string& input : inputs) {
    // Detaches the tokenizer from the previous round's stream, whose source went out of scope with
    // that round.
    reset_scanner();
    ByteSource source{input};
    read_from(source);
    const std::vector<ScannedToken> tokens = scan_current_input();
    // For "<a>text</a>\n" that is 12 bytes and 13 reads; the last read returns nothing.
    EXPECT_EQ(source.reads, static_cast<long>(input.size()) + 1) << input.substr(0, 20);
    EXPECT_EQ(tokens.size(), reference_tokens(input).size()) << input.substr(0, 20);
  }
}

// Without look-ahead beyond the token, each token is returned as soon as the byte
// after it has been read, and no sooner.
TEST_F(InputBufferTest, BytesAreReadOnlyWhenTheWalkNeedsThem) {
  const std::string input = "<a>text</a>\r\nx y";
  ByteSource source{input};
  read_from(source);
  size_t consumed = 0;
  while (next_token() != TOKEN_END) {
    consumed += static_cast<size_t>(token_length);
    // After "<a>" 3 bytes are consumed and 4 reads made, so the next byte is fetched even though
    // it cannot extend the tag. After the final "y" it is 16 and 17, the last read being the one
    // that meets the end.
    EXPECT_EQ(source.reads, static_cast<long>(consumed) + 1) << token_text;
  }
  EXPECT_EQ(consumed, input.size());
}

TEST_F(InputBufferTest, CrLfSplitAcrossTwoReadsIsOneLineBreak) {
  // The first CR cannot be returned until the next read shows whether an LF follows. The last CR
  // meets the end of the input instead and is a line break of its own.
  ByteSource source{"x\r\ny\r"};
  read_from(source);
  EXPECT_EQ(
      scan_current_input(),
      (std::vector<ScannedToken>{
          {TOKEN_WORD, "x"}, {TOKEN_NEWLINE, "\r\n"}, {TOKEN_WORD, "y"}, {TOKEN_NEWLINE, "\r"}}));
}

// The block grows when the bytes held for the pending token reach capacity - 1 and
// one more byte is needed, doubling each time, and never shrinks.
TEST_F(InputBufferTest, CapacityFollowsTheLongestToken) {
  struct CapacityCase {
    std::string prefix;
    std::string token;
    int32_t capacity;
  };
  // With a block of 16384, a token of 16382 bytes still leaves room for the byte after it, while
  // 16383 bytes reach capacity - 1 and force a doubling. The "x " prefix changes nothing, since
  // bytes of tokens already returned do not count. The comments are 100000 bytes in total and need
  // three doublings: 32768, 65536, 131072.
  const std::vector<CapacityCase> cases = {
      {"", std::string(16382, 'a'), 16384},
      {"", std::string(16383, 'a'), 32768},
      {"x ", std::string(16382, 'a'), 16384},
      {"x ", std::string(16383, 'a'), 32768},
      {"", "<!--" + std::string(100000 - 7, 'c') + "-->", 131072},
      {"<p>", "<!--" + std::string(100000 - 7, 'c') + "-->", 131072},
  };
  for (const CapacityCase& c : cases) {
    reset_scanner();
    ByteSource source{c.prefix + c.token + " tail <b>"};
    read_from(source);
    int kind;
    // Stops at the first token of the wanted length; the prefix tokens are all shorter. Meeting
    // TOKEN_END here means the long token was cut up, which the assertion below reports.
    while ((kind = next_token()) != TOKEN_END &&
           token_length != static_cast<int32_t>(c.token.size())) {
    }
    ASSERT_NE(kind, TOKEN_END);
    EXPECT_EQ(std::string(token_text, static_cast<size_t>(token_length)), c.token);
    EXPECT_EQ(current_buffer()->capacity, c.capacity) << c.token.size();
    // Reads the short tokens of the tail and the end, to show that neither makes the block
    // smaller.
    while (next_token() != TOKEN_END) {
    }
    EXPECT_EQ(current_buffer()->capacity, c.capacity) << "after the end, " << c.token.size();
  }
}

// Beyond 2^30 the block grows by an eighth, up to the last capacity below 2^31.
TEST(BlockGrowth, DoublesThenGrowsByAnEighthThenStops) {
  // The first step past 2^30 is 1073741824 + 134217728 = 1207959552.
  const std::vector<int64_t> expected = {
      32768,     65536,      131072,     262144,     524288,     1048576,    2097152,
      4194304,   8388608,    16777216,   33554432,   67108864,   134217728,  268435456,
      536870912, 1073741824, 1207959552, 1358954496, 1528823808, 1719926784, 1934917632,
  };
  int64_t capacity = STREAM_BUFFER_SIZE;
  for (int64_t next : expected) {
    capacity = scanner_state::next_block_capacity(static_cast<int32_t>(capacity));
    EXPECT_EQ(capacity, next);
  }
  // One more eighth would give 1934917632 + 241864704 = 2176782336, above INT32_MAX. The result
  // must therefore come back in a wider type than the argument, or the caller could not see that
  // the limit is passed.
  EXPECT_GT(scanner_state::next_block_capacity(static_cast<int32_t>(capacity)), INT32_MAX);
}

TEST_F(InputBufferTest, AtItsEndAFileKeepsGivingTokenEnd) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fputs("<a>x</a>", file);
  // Besides going back to the start, this is the repositioning that C requires between writing to
  // a stream and reading from it.
  std::rewind(file);
  token_input = file;
  EXPECT_EQ(scan_current_input().size(), 3u);
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(next_token(), TOKEN_END);
    EXPECT_STREQ(token_text, "");
  }
  std::fclose(file);
}

TEST_F(InputBufferTest, AfterTokenEndANewStreamIsScannedAfresh) {
  ByteSource first{"one <a b='"};
  ByteSource second{"two</a>"};
  read_from(first);
  // The tag is never closed, so it falls apart into single tokens: "one", " ", "<", "a", " ", "b"
  // and "='".
  EXPECT_EQ(scan_current_input().size(), 7u);
  read_from(second);
  EXPECT_EQ(scan_current_input(),
            (std::vector<ScannedToken>{{TOKEN_WORD, "two"}, {TOKEN_END_TAG, "</a>"}}));
  // Seven bytes and the read that finds the end; nothing of the first stream is left to be scanned
  // before them.
  EXPECT_EQ(second.reads, 8);
}

// As from a terminal: each call after the end tries one more read, and bytes that
// arrive later are cut into tokens as a new input.
TEST_F(InputBufferTest, AfterTokenEndEachCallReadsAgain) {
  ByteSource source{"a<"};
  std::FILE* stream = read_from(source);
  EXPECT_EQ(scan_current_input().size(), 2u);
  // Two reads for the bytes and one for the end. The calls below then bring the count to 4 and 5.
  EXPECT_EQ(source.reads, 3);
  for (long call = 1; call <= 2; ++call) {
    std::clearerr(stream);  // the C library remembers the end otherwise
    EXPECT_EQ(next_token(), TOKEN_END);
    EXPECT_EQ(source.reads, 3 + call);
  }
  // The "<" has already been returned as a separator, so the late "a>" is not joined to it to make
  // a tag.
  source.bytes += "a>b";
  std::clearerr(stream);
  EXPECT_EQ(
      scan_current_input(),
      (std::vector<ScannedToken>{{TOKEN_WORD, "a"}, {TOKEN_SEPARATOR, ">"}, {TOKEN_WORD, "b"}}));
}

TEST_F(InputBufferTest, AReadThatFailsPartWayEndsTheInputSilently) {
  // Runs in a child so that everything written to standard error can be captured and shown to be
  // empty.
  const ChildResult child = run_in_child([] {
    reset_scanner();
    ByteSource source{"abc def ghi"};
    // The reads at positions 0 to 4 deliver "abc d"; the one at position 5 fails with EIO. The "d"
    // already held must still come out as a token.
    source.fail_from = 5;
    std::FILE* stream = open_byte_source(source);
    token_input = stream;
    const std::vector<ScannedToken> tokens = scan_current_input();
    const bool as_expected =
        tokens ==
        std::vector<ScannedToken>{{TOKEN_WORD, "abc"}, {TOKEN_SEPARATOR, " "}, {TOKEN_WORD, "d"}};
    std::_Exit(as_expected ? 0 : 1);
  });
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.err, "");
}

// A child is used because descriptor 0 is replaced for the whole process. Status 3 means the setup
// failed, 1 that the scan gave something else than expected.
TEST_F(InputBufferTest, WithoutAStreamStandardInputIsRead) {
  const ChildResult child = run_in_child([] {
    int in[2];
    if (pipe(in) != 0) std::_Exit(3);
    const std::string input = "<r>x</r>\n";
    if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
      std::_Exit(3);
    // As long as a write end is open, a read from the empty pipe waits instead of reporting the
    // end, and the scan would hang.
    close(in[1]);
    dup2(in[0], 0);
    close(in[0]);
    reset_scanner();
    const std::vector<ScannedToken> tokens = scan_current_input();
    // The four tokens are "<r>", "x", "</r>" and the line break. No stream was set after the
    // reset, so the tokenizer must have chosen stdin itself.
    std::_Exit(tokens.size() == 4 && get_token_input() == stdin ? 0 : 1);
  });
  EXPECT_EQ(child.status, 0) << child.err;
}

TEST_F(InputBufferTest, BufferOverMemoryEndsForGood) {
  char memory[] = "x y\0\0";  // the literal's own NUL is one more end byte
  // The size passed is 5: three bytes of text and the two end bytes that must close the block. The
  // capacity counts the text only, hence 3.
  InputBuffer* buffer = yy_scan_buffer(memory, sizeof memory - 1);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->capacity, 3);
  EXPECT_EQ(buffer->owns_bytes, 0);
  EXPECT_EQ(buffer->refillable, 0);
  EXPECT_EQ(
      scan_current_input(),
      (std::vector<ScannedToken>{{TOKEN_WORD, "x"}, {TOKEN_SEPARATOR, " "}, {TOKEN_WORD, "y"}}));
  for (int call = 0; call < 3; ++call) EXPECT_EQ(next_token(), TOKEN_END);
  // The array belongs to the caller, so its text must be unchanged once the scan is over.
  EXPECT_EQ(std::string(memory, 3), "x y");
}

TEST_F(InputBufferTest, ScanBufferRefusesMemoryWithoutTwoEndBytes) {
  // Both arrays have a NUL just before their last byte, but the last byte is set, so the pair of
  // end bytes is incomplete. Sizes 0 and 1 cannot hold a pair at all.
  char one_end[] = {'a', 'b', 0, 'c'};
  char last_set[] = {'a', 0, 'x'};
  char ok[] = {0, 0};
  EXPECT_EQ(yy_scan_buffer(one_end, 0), nullptr);
  EXPECT_EQ(yy_scan_buffer(one_end, 1), nullptr);
  EXPECT_EQ(yy_scan_buffer(one_end, sizeof one_end), nullptr);
  EXPECT_EQ(yy_scan_buffer(last_set, sizeof last_set), nullptr);
  EXPECT_EQ(yy_scan_bytes("x", -1), nullptr);
  // Two end bytes with no text before them are a valid, empty input.
  InputBuffer* empty = yy_scan_buffer(ok, sizeof ok);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(next_token(), TOKEN_END);
}

TEST_F(InputBufferTest, ScanTextStopsAtTheFirstNul) {
  scan_text("ab\0cd");
  EXPECT_EQ(scan_current_input(), (std::vector<ScannedToken>{{TOKEN_WORD, "ab"}}));
}

TEST_F(InputBufferTest, PushAndPopResumeWhereTheStreamStood) {
  ByteSource source{"<a>one two"};
  read_from(source);
  // By now the "o" after the tag has been read as well. It must survive in the stream's buffer
  // while another buffer is on top.
  ASSERT_EQ(next_token(), TOKEN_START_TAG);
  InputBuffer* stream_buffer = current_buffer();

  InputBuffer* over_bytes = yy_scan_bytes("x y", 3);  // takes the top slot...
  ASSERT_EQ(current_buffer(), over_bytes);
  replace_top_buffer(stream_buffer);  // ...the stream buffer gets it back...
  push_buffer(over_bytes);            // ...and the bytes go above it
  EXPECT_EQ(
      scan_current_input(),
      (std::vector<ScannedToken>{{TOKEN_WORD, "x"}, {TOKEN_SEPARATOR, " "}, {TOKEN_WORD, "y"}}));
  // The end of the upper buffer does not bring back the one below; the caller has to pop it.
  EXPECT_EQ(next_token(), TOKEN_END);
  pop_buffer();
  ASSERT_EQ(current_buffer(), stream_buffer);
  EXPECT_EQ(scan_current_input(),
            (std::vector<ScannedToken>{
                {TOKEN_WORD, "one"}, {TOKEN_SEPARATOR, " "}, {TOKEN_WORD, "two"}}));
  // Ten bytes and the end: the change of buffers neither lost nor repeated a read.
  EXPECT_EQ(source.reads, 11);
}

// Calling on after releasing the current buffer is the caller's mistake; it gives
// the end of the input instead of a crash, until a buffer is current again.
TEST_F(InputBufferTest, WithoutACurrentBufferTheInputHasEnded) {
  ByteSource source{"a b"};
  std::FILE* stream = read_from(source);
  ASSERT_EQ(next_token(), TOKEN_WORD);
  release_buffer(current_buffer());
  EXPECT_EQ(next_token(), TOKEN_END);
  EXPECT_STREQ(token_text, "");
  rebind_input(stream);
  // The space is missing because it was read as the byte after "a" and went away with the released
  // buffer. The stream itself now stands at "b".
  EXPECT_EQ(scan_current_input(), (std::vector<ScannedToken>{{TOKEN_WORD, "b"}}));
}

// The leak checker of the sanitizer build reports any buffer left behind, and a
// buffer pushed twice must be freed once.
TEST_F(InputBufferTest, ResetReleasesEveryBufferOnTheStack) {
  ByteSource source{"abc"};
  read_from(source);
  ASSERT_EQ(next_token(), TOKEN_WORD);
  // Buffers without a stream are enough here, as none of them is scanned. Twelve of them make the
  // stack hold many entries above the stream's buffer.
  for (int depth = 0; depth < 12; ++depth) push_buffer(yy_create_buffer(nullptr, 8));
  InputBuffer* twice = yy_create_buffer(nullptr, 8);
  push_buffer(twice);
  push_buffer(twice);
  EXPECT_EQ(reset_scanner(), 0);
  EXPECT_EQ(current_buffer(), nullptr);
  EXPECT_EQ(get_token_input(), nullptr);
  EXPECT_EQ(get_token_output(), nullptr);

  ByteSource after{"x"};
  read_from(after);
  EXPECT_EQ(scan_current_input(), (std::vector<ScannedToken>{{TOKEN_WORD, "x"}}));
  // The first call after the reset has to build a new stack and buffer, with the default size and
  // not the 8 bytes used above.
  EXPECT_EQ(current_buffer()->capacity, STREAM_BUFFER_SIZE);
}

TEST_F(InputBufferTest, SmallBuffersGrowAndGiveTheSameTokens) {
  const std::string input = "<a b='12345678'>text<!-- a comment --></a><?pi?>\r\n";
  // All sizes but 17 are below the 16 bytes of the start tag, and 17 is below the 18 of the
  // comment, so each one must grow in the middle of a token.
  for (int32_t size : {1, 2, 3, 5, 17}) {
    reset_scanner();
    ByteSource source{input};
    std::FILE* stream = read_from(source);
    InputBuffer* small = yy_create_buffer(stream, size);
    ASSERT_NE(small, nullptr);
    replace_top_buffer(small);
    const std::vector<ScannedToken> tokens = scan_current_input();
    std::vector<ScannedToken> expected;
    size_t at = 0;
    // The reference gives lengths only; adding them up yields the offset at which each token's
    // bytes are cut from the input.
    for (const ReferenceToken& t : reference_tokens(input)) {
      expected.push_back({t.kind, input.substr(at, t.length)});
      at += t.length;
    }
    EXPECT_EQ(tokens, expected) << size;
    // Growth must keep the bytes already held, so even a block of one byte costs no additional
    // read.
    EXPECT_EQ(source.reads, static_cast<long>(input.size()) + 1);
  }
  EXPECT_EQ(yy_create_buffer(nullptr, 0), nullptr);
}

TEST_F(InputBufferTest, BindingTestsForATerminalAndKeepsErrno) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // EDOM is a marker that a terminal test would not set. Such a test, isatty() for instance, sets
  // errno when the file is no terminal, and creating a buffer must hide that from the caller.
  errno = EDOM;
  InputBuffer* buffer = yy_create_buffer(file, 64);
  EXPECT_EQ(errno, EDOM);
  EXPECT_EQ(buffer->on_terminal, 0);
  EXPECT_EQ(buffer->status, BUFFER_UNREAD);
  EXPECT_EQ(buffer->buffer_line, 1);
  EXPECT_EQ(buffer->buffer_column, 0);
  release_buffer(buffer);
  std::fclose(file);

  // The controlling side of a pseudo-terminal counts as a terminal on Linux, so none has to be
  // attached to the test run. O_NOCTTY keeps it from becoming the process's controlling terminal.
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0) GTEST_SKIP() << "no pseudo-terminal here";
  std::FILE* stream = fdopen(terminal, "r");
  ASSERT_NE(stream, nullptr);
  buffer = yy_create_buffer(stream, 64);
  EXPECT_EQ(buffer->on_terminal, 1);
  release_buffer(buffer);
  std::fclose(stream);
}

TEST_F(InputBufferTest, AccessorsReadAndReplaceTheSettings) {
  ByteSource source{"word"};
  std::FILE* stream = read_from(source);
  EXPECT_EQ(get_token_input(), stream);
  ASSERT_EQ(next_token(), TOKEN_WORD);
  // Compares addresses: the accessor must return the same pointer as the global, not a copy of the
  // text.
  EXPECT_EQ(get_token_text(), token_text);
  EXPECT_EQ(get_token_length(), 4);
  // A reset leaves no output stream, so it is the scan that filled in stdout.
  EXPECT_EQ(get_token_output(), stdout);
  set_token_output(stderr);
  EXPECT_EQ(get_token_output(), stderr);
  const int32_t line = get_line_number();
  set_line_number(41);
  EXPECT_EQ(get_line_number(), 41);
  set_line_number(line);
  set_spare_setting(7);
  EXPECT_EQ(get_spare_setting(), 7);
  set_token_input(nullptr);
  EXPECT_EQ(get_token_input(), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro, while Clang answers through __has_feature. That query stands in an inner
// #if because a preprocessor without it could not parse the call, even behind defined().
#define VORN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_ADDRESS_SANITIZER 1
#endif
#endif

// Real exhaustion: a child with a small address space reads an endless comment.
TEST_F(InputBufferTest, ExhaustedMemoryEndsTheProcessWithStatusTwo) {
#ifdef VORN_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
  const ChildResult child = run_in_child([] {
    long pages = 0;
    // The first number in statm is the size of the whole address space in pages, the same quantity
    // that RLIMIT_AS limits.
    std::ifstream("/proc/self/statm") >> pages;
    if (pages <= 0) std::_Exit(3);
    const rlim_t in_use = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    // Leaves 48 MiB on top of what is in use. The block doubles, so at the latest the step to 64
    // MiB cannot be met, long before the 1 GiB of filler runs out.
    const rlimit limit{in_use + (48u << 20), in_use + (48u << 20)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    reset_scanner();
    static ByteSource source{"<!--"};
    source.fill_length = size_t{1} << 30;
    // Reads of 64 KiB keep the test short; single bytes would take millions of calls.
    source.bytes_per_read = 1 << 16;
    token_input = open_byte_source(source);
    while (next_token() != TOKEN_END) {
    }
    // Status 4 says that the input ended without memory running out, to tell it from the expected
    // 2.
    std::_Exit(4);
  });
  EXPECT_EQ(child.status, 2);
  EXPECT_EQ(child.err, "fatal error - scanner input buffer overflow\n");
#endif
}

}  // namespace
