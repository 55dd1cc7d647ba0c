#include "tag_name.h"

#include <array>

namespace {

// The bytes a name holds here: ASCII letters and digits, "-", "_" and ":".
constexpr std::array<bool, 256> make_name_bytes() {
  std::array<bool, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  table['-'] = table['_'] = table[':'] = true;
  return table;
}
constexpr std::array<bool, 256> NAME_BYTES = make_name_bytes();

}  // namespace

std::string_view tag_name(std::string_view tag) {
  if (tag.size() < 2) return std::string_view();
  const size_t first = tag[1] == '/' ? 2 : 1;
  // The token's last byte, its ">", is never part of the name.
  const size_t limit = tag.size() - 1;
  size_t end = first;
  while (end < limit && NAME_BYTES[static_cast<unsigned char>(tag[end])]) ++end;
  return tag.substr(first, end - first);
}

bool tag_has_name(std::string_view tag, std::string_view name) {
  if (tag.size() < 2) return name.empty();
  const size_t first = tag[1] == '/' ? 2 : 1;
  const size_t limit = tag.size() - 1;
  const size_t end = first + name.size();
  if (end > limit || tag.compare(first, name.size(), name) != 0) return false;
  return end == limit || !NAME_BYTES[static_cast<unsigned char>(tag[end])];
}
