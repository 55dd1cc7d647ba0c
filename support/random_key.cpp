#include "random_key.h"

#include <chrono>
#include <cstring>

#if defined(__linux__)
#include <sys/random.h>
#endif

uint64_t random_key() {
  uint64_t key = 0;
#if defined(__linux__)
  if (getrandom(&key, sizeof key, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof key)) return key;
#endif
  // Without the system's entropy: the clock and where this program's code and stack
  // were placed, mixed so that each bit depends on all of them.
  const uint64_t now =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  uint64_t code = 0;
  const auto address = &random_key;
  std::memcpy(&code, &address, sizeof address < sizeof code ? sizeof address : sizeof code);
  key = now ^ code ^ reinterpret_cast<uintptr_t>(&key) * 0x9E3779B97F4A7C15ull;
  key ^= key >> 31;
  key *= 0xBF58476D1CE4E5B9ull;
  key ^= key >> 29;
  return key;
}
