#include "element_index.h"

namespace {

constexpr char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Whether `end_tag` is "</", the extractor's name of `label`, then ">".
bool is_reader_end_tag(std::string_view label, std::string_view end_tag) {
  size_t name_end = 1;
  while (name_end < label.size() && label[name_end] != ' ' && label[name_end] != '>') ++name_end;
  const size_t name_length = name_end - 1;
  return end_tag.size() == name_length + 3 && end_tag.compare(0, 2, "</") == 0 &&
         end_tag.compare(2, name_length, label.substr(1, name_length)) == 0 &&
         end_tag.back() == '>';
}

}  // namespace

void append_numeral62(std::string& out, uint64_t number) {
  char digits[11];  // 62^11 > 2^64
  size_t first = sizeof digits;
  do {
    digits[--first] = DIGITS[number % 62];
    number /= 62;
  } while (number != 0);
  out.append(digits + first, sizeof digits - first);
}

void element_key(DocPosition element, const DocTree& document, std::string_view end_tag,
                 std::string& key) {
  const std::string& label = element->label;
  key.assign(label, 1, label.size() - 2);
  for (DocPosition child = document.first_child_position(element); child.node != nullptr;
       document.sibling_after(child)) {
    key.push_back('+');
    append_numeral62(key, child->identity);
  }
  if (!is_reader_end_tag(label, end_tag)) {
    key.push_back('>');
    key.append(end_tag.data(), end_tag.size());
  }
}
