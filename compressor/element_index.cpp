/*
 * Decides whether an end tag closes a start tag by exact name, and builds an element's key and
 * hash by walking its children, which must still be in the tree with their identities set.
 */
#include "element_index.h"

bool is_reader_end_tag(std::string_view label, std::string_view end_tag) {
  // Only a space or ">" ends the name: "<a b>" gives name_end 2, so the 4-byte "</a>" matches,
  // while "</a >" does not.
  size_t name_end = 1;
  while (name_end < label.size() && label[name_end] != ' ' && label[name_end] != '>') ++name_end;
  const size_t name_length = name_end - 1;
  // Equal sizes mean at least 3 bytes, so back() has a byte to read.
  return end_tag.size() == name_length + 3 && end_tag.compare(0, 2, "</") == 0 &&
         end_tag.compare(2, name_length, label.substr(1, name_length)) == 0 &&
         end_tag.back() == '>';
}

void element_key(DocPosition element, const DocTree& document, std::string_view end_tag,
                 std::string& key) {
  const std::string_view label = element->label;
  key.clear();
  open_element_key(label, key);
  for (DocPosition child = document.first_child_position(element); child.node != nullptr;
       document.sibling_after(child)) {
    append_child_identity(child->identity, key);
  }
  close_element_key(is_reader_end_tag(label, end_tag), end_tag, key);
}

uint64_t element_key_hash(DocPosition element, const DocTree& document, std::string_view end_tag) {
  const std::string_view label = element->label;
  uint64_t hash = start_key_hash(label);
  for (DocPosition child = document.first_child_position(element); child.node != nullptr;
       document.sibling_after(child)) {
    hash = key_hash_with_identity(hash, child->identity);
  }
  // Mixed in last, as the key also ends with it.
  return closed_key_hash(hash, is_reader_end_tag(label, end_tag), end_tag);
}
