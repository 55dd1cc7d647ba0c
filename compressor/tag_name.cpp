#include "tag_name.h"

namespace {

bool is_name_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == ':';
}

}  // namespace

std::string_view tag_name(std::string_view tag) {
  if (tag.size() < 2) return std::string_view();
  const size_t first = tag[1] == '/' ? 2 : 1;
  // The token's last byte, its ">", is never part of the name.
  const size_t limit = tag.size() - 1;
  size_t end = first;
  while (end < limit && is_name_byte(static_cast<unsigned char>(tag[end]))) ++end;
  return tag.substr(first, end - first);
}
