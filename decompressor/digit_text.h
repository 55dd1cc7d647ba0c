#pragma once
// The numeral of a back-reference, collected byte by byte between "<@" and ">".
#include <cstdint>
#include <string>
#include <string_view>

// Holds only what the number can depend on, so that a numeral of any length costs
// constant memory: 62^32 is a multiple of 2^32, so bytes 32 or more places from the
// end add nothing to the value. Of the bytes it drops it keeps the count of those
// that are no digit, since each of them is still reported once.
class DigitText {
 public:
  void clear() {
    tail_.clear();
    dropped_non_digits_ = 0;
  }
  void push(char byte) {
    tail_.push_back(byte);
    if (tail_.size() >= 2 * KEPT) drop_front();
  }
  void append(std::string_view bytes) {
    // Bytes that will be dropped anyway are counted without being held.
    if (bytes.size() > KEPT) {
      count_non_digits(bytes.substr(0, bytes.size() - KEPT));
      tail_.clear();
      bytes.remove_prefix(bytes.size() - KEPT);
    }
    tail_.append(bytes.data(), bytes.size());
    if (tail_.size() >= 2 * KEPT) drop_front();
  }
  // The number as decode62 gives it for the whole text, taken as unsigned, with one
  // report on standard error for every byte that is not a digit.
  uint32_t decode() const;

 private:
  static constexpr size_t KEPT = 32;
  void drop_front();
  void count_non_digits(std::string_view bytes);

  std::string tail_;                // the last bytes of the text; at most 2 * KEPT
  uint64_t dropped_non_digits_ = 0;  // bytes no longer held that are not digits
};
