#pragma once
// The entry point that every fuzz target defines, and the way its checks fail.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A broken property ends the process abnormally, so that the fuzzer keeps the input
// and the replay driver fails; the message says which property broke.
inline void fuzz_require(bool holds, const char* property) {
  if (!holds) {
    std::fprintf(stderr, "fuzz check failed: %s\n", property);
    std::fflush(stderr);
    std::abort();
  }
}
