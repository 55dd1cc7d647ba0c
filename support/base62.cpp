#include "base62.h"

#include <iostream>

namespace {

constexpr char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
static_assert(sizeof DIGITS == 62 + 1, "one digit per value, plus the terminating zero");

// The value of a digit, or -1 for a byte that is not one.
int digit_value(unsigned char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'Z') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'z') return byte - 'a' + 36;
  return -1;
}

}  // namespace

std::string encode62(uint32_t number) {
  // Six digits hold every 32-bit number; fill from the right, least significant first.
  char digits[6];
  size_t first = sizeof digits;
  do {
    digits[--first] = DIGITS[number % 62];
    number /= 62;
  } while (number != 0);
  return std::string(digits + first, sizeof digits - first);
}

int32_t decode62(std::string_view numeral) {
  uint32_t sum = 0;
  uint32_t weight = 1;
  for (size_t i = numeral.size(); i-- > 0;) {
    int digit = digit_value(static_cast<unsigned char>(numeral[i]));
    if (digit < 0) {
      std::cerr << "Error en el d\xED" "gito." << std::endl;
      digit = 0;
    }
    // A rejected byte still takes up its place, so the weight grows regardless.
    sum += static_cast<uint32_t>(digit) * weight;
    weight *= 62;
  }
  return static_cast<int32_t>(sum);
}
