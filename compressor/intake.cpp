#include "intake.h"

IntakeLosses append_carried(std::string& out, const char* bytes, size_t length, bool& after_angle) {
  IntakeLosses losses;
  size_t run_start = 0;  // the kept bytes from here on are not appended yet
  bool angle = after_angle;
  auto flush_run = [&](size_t stop) {
    out.append(bytes + run_start, stop - run_start);
    run_start = stop;
  };
  for (size_t i = 0; i < length; ++i) {
    const char c = bytes[i];
    if (c == '\0') {
      flush_run(i);
      run_start = i + 1;
      ++losses.nul_bytes;
      continue;
    }
    if (angle) {
      // The copy reads this byte right after a "<" without looking further at it.
      angle = false;
      if (c == '@') {
        flush_run(i);
        out.pop_back();
        ++losses.angles;
      }
      continue;
    }
    if (c == '<') angle = true;
  }
  flush_run(length);
  after_angle = angle;
  return losses;
}
