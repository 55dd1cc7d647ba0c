#pragma once
// Base-62 numerals, most significant digit first:
// "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz".
#include <cstdint>
#include <string>
#include <string_view>

// The numeral of `number`: 1 to 6 digits, "0" for zero, no leading zeros.
std::string encode62(uint32_t number);
// Never fails: a byte that is not a digit is reported on standard error and counts
// as 0; the value wraps modulo 2^32.
int32_t decode62(std::string_view numeral);
