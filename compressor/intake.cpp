/*
 * Jumps from one NUL or "<" to the next, stopping at the first that append_carried might drop.
 */
#include "intake.h"

bool carried_whole(const char* bytes, size_t length, bool after_angle) {
  if (after_angle && length != 0 && bytes[0] == '@') return false;
  for (size_t i = 0;; ++i) {
    i = intake_detail::next_special(bytes, i, length);
    if (i == length) return true;
    if (bytes[i] == '\0' || (i + 1 < length && bytes[i + 1] == '@')) return false;
  }
}
