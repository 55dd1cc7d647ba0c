// Exhausted memory, reached through failing allocator forwarders: every site ends
// the process with its own one-line message and status 2. Each case runs in a child.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "failing_allocator.h"
#include "input_buffer.h"
#include "scan_helpers.h"
#include "scanner.h"

namespace {

void scan_to_end() {
  while (next_token() != TOKEN_END) {
  }
}

void scan_source(const std::string& input) {
  // Static because the stream keeps its address after this function returns, and the case that
  // grows the stack goes on using the tokenizer.
  static ByteSource source;
  source = ByteSource{input};
  token_input = open_byte_source(source);
  scan_to_end();
}

// `body` runs in the child after a reset and is expected not to return; `message` is the whole of
// what standard error must hold.
struct MemoryCase {
  const char* name;
  std::function<void()> body;
  const char* message;
};

const std::vector<MemoryCase> MEMORY_CASES = {
    {"growth of the block",
     [] {
       // The first block, of 16384 bytes, stays under the limit. The comment of 30007 bytes needs
       // 32768, which is refused.
       fail_requests_above(20000);
       scan_source("<!--" + std::string(30000, 'x') + "-->");
     },
     "fatal error - scanner input buffer overflow\n"},
    {"the first stack",
     [] {
       // The first scan allocates the stack, then the buffer record, then its block. The call
       // numbers 1, 2 and 3 in these cases depend on that order.
       fail_from_call(1);
       scan_source("x");
     },
     "out of dynamic memory in yyensure_buffer_stack()\n"},
    {"the first buffer record",
     [] {
       fail_from_call(2);
       scan_source("x");
     },
     "out of dynamic memory in yy_create_buffer()\n"},
    {"the first block",
     [] {
       fail_from_call(3);
       scan_source("x");
     },
     "out of dynamic memory in yy_create_buffer()\n"},
    {"growth of the stack",
     [] {
       scan_source("x");
       // Counting starts again after the scan has built the stack and buffer, so call 1 is now the
       // stack's growth.
       fail_from_call(1);
       push_buffer(current_buffer());
     },
     "out of dynamic memory in yyensure_buffer_stack()\n"},
    {"the copy of yy_scan_bytes",
     [] {
       fail_from_call(1);
       yy_scan_bytes("abc", 3);
     },
     "out of dynamic memory in yy_scan_bytes()\n"},
    {"the record of yy_scan_buffer",
     [] {
       // With the literal's own NUL the array ends in two end bytes. Otherwise the call would
       // return null before it allocates.
       static char memory[] = "abc\0";
       fail_from_call(1);
       yy_scan_buffer(memory, sizeof memory);
     },
     "out of dynamic memory in yy_scan_buffer()\n"},
    {"a block the tokenizer does not own",
     [] {
       static char memory[] = "ab\0";
       static ByteSource source{"a longer word than the block"};
       InputBuffer* buffer = yy_scan_buffer(memory, sizeof memory);
       // Binding a stream makes the block refillable, but it belongs to the caller and cannot be
       // resized.
       bind_buffer(buffer, open_byte_source(source));
       scan_to_end();
     },
     "fatal error - scanner input buffer overflow\n"},
};

TEST(OutOfMemory, EachSiteEndsTheProcessWithItsMessageAndStatusTwo) {
  for (const MemoryCase& c : MEMORY_CASES) {
    const ChildResult child = run_in_child([&c] {
      reset_scanner();
      c.body();
      // Reached only if the body returned, which status 5 makes visible.
      std::_Exit(5);
    });
    EXPECT_EQ(child.status, 2) << c.name;
    EXPECT_EQ(child.err, c.message) << c.name;
  }
}

TEST(OutOfMemory, WithMemoryToSpareNothingEnds) {
  const ChildResult child = run_in_child([] {
    reset_scanner();
    // The comment of 300007 bytes needs a block of 524288, half of this limit.
    fail_requests_above(1 << 20);
    scan_source("<!--" + std::string(300000, 'x') + "-->");
    reset_scanner();
  });
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.err, "");
}

}  // namespace
