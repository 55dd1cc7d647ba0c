#include "digit_text.h"

#include "base62.h"

namespace {

bool is_digit62(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

}  // namespace

void DigitText::count_non_digits(std::string_view bytes) {
  for (char byte : bytes) {
    if (!is_digit62(static_cast<unsigned char>(byte))) ++dropped_non_digits_;
  }
}

void DigitText::drop_front() {
  size_t dropped = tail_.size() - KEPT;
  count_non_digits(std::string_view(tail_).substr(0, dropped));
  tail_.erase(0, dropped);
}

uint32_t DigitText::decode() const {
  // The report of a dropped byte is the one decode62 gives for a lone non-digit,
  // so that the message stays where it is defined.
  for (uint64_t i = 0; i < dropped_non_digits_; ++i) decode62("-");
  return static_cast<uint32_t>(decode62(tail_));
}
