#pragma once
// ElementIndex, which finds an element's first occurrence by its key, and element_key.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "doc_node.h"

struct ElementEntry {
  uint64_t offset = 0;       // the "<" of the start tag of the first occurrence
  bool extractable = false;  // the extractor gives back exactly that occurrence there
};

// Keys are internal and never written, so any byte order serves.
using ElementIndex = std::unordered_map<std::string, ElementEntry>;

// Builds into `key` the key of the element at `element`, closed by `end_tag`: its start
// tag without its first and last byte, then "+" and the identity of each child in base
// 62. When the end tag is not the one the extractor looks for ("</" + name + ">"), ">"
// and the end tag follow, so that an element closed otherwise is another element.
// Reads the children once; reuses the capacity of `key`.
void element_key(DocPosition element, const DocTree& document, std::string_view end_tag,
                 std::string& key);

// Appends the base-62 numeral of `number`, as encode62 writes it for 32-bit numbers and
// with more digits beyond.
void append_numeral62(std::string& out, uint64_t number);
