#pragma once
// Builders of transformed texts with deep or long nestings of back-references, with
// the bytes that they restore to. Numerals are padded to six digits ("<@00000A>" is
// the number 10), so every offset is known before the text is written.
#include <cstdint>
#include <string>

// The numeral of `offset`, padded with leading zeros to six digits.
std::string padded62(uint32_t offset);

// What a compressor writes for "<a>x</a>" followed by `depth` elements, each the
// element "a" holding the one before it: "<a>x</a>", then "<a><@0></a>", then
// "<a><@8></a>", and so on, and then a back-reference to the last of them. The copy
// of that last reference nests `depth` deep.
struct NestedElements {
  std::string text;
  uint32_t last_offset = 0;  // where the outermost element begins
};
NestedElements nested_elements(size_t depth);
// The element "a" nested `levels` deep around "x": "<a><a>x</a></a>" for 2.
std::string nested_a(size_t levels, const std::string& inside = "x");

// A damaged text: "<@" to the first of `links` elements, each holding "<<@" and the
// offset of the next, so that only the extraction follows them (the copy writes
// "<<@...>" as it is). The last element holds "end", or, with `cycle`, a
// back-reference to the first, which leads back into the extraction under way.
std::string hidden_chain(size_t links, bool cycle);

// A damaged text: "<@" to the outermost of `levels` elements "b", each holding the
// one before it twice through hidden links ("<<@"), around `leaf`. Its expansion has
// 2^levels copies of `leaf`.
std::string doubling(size_t levels, const std::string& leaf);
