/*
 * Builds texts whose markers hold offsets worked out while the text is put together. Padding makes
 * each marker nine bytes long, so the position of an element follows by arithmetic.
 * nested_elements and doubling point back to elements already placed, while hidden_chain points
 * forward to ones not yet written.
 */
#include "transformed_files.h"

#include "base62.h"

std::string padded62(uint32_t offset) {
  std::string numeral = encode62(offset);
  // The largest offset, 4294967295, has six digits ("4gfFC3"), so the subtraction cannot go below
  // zero.
  return std::string(6 - numeral.size(), '0') + numeral;
}

NestedElements nested_elements(size_t depth) {
  NestedElements built;
  built.text = "<a>x</a>";
  uint32_t previous = 0;
  for (size_t level = 0; level < depth; ++level) {
    uint32_t here = static_cast<uint32_t>(built.text.size());
    built.text += "<a><@" + padded62(previous) + "></a>";
    previous = here;
  }
  built.last_offset = previous;
  built.text += "<@" + padded62(previous) + ">";
  return built;
}

std::string nested_a(size_t levels, const std::string& inside) {
  std::string text;
  text.reserve(levels * 7 + inside.size());
  for (size_t i = 0; i < levels; ++i) text += "<a>";
  text += inside;
  for (size_t i = 0; i < levels; ++i) text += "</a>";
  return text;
}

std::string hidden_chain(size_t links, bool cycle) {
  const size_t head = 9;      // "<@" six digits ">"
  const size_t element = 17;  // "<a><<@" six digits "></a>"
  auto offset_of = [&](size_t link) { return static_cast<uint32_t>(head + element * link); };
  std::string text = "<@" + padded62(offset_of(0)) + ">";
  text.reserve(head + element * links + 8);
  // The last element is left to the line after the loop. With 2 links the elements stand at 9 and
  // 26.
  for (size_t link = 0; link + 1 < links; ++link) {
    text += "<a><<@" + padded62(offset_of(link + 1)) + "></a>";
  }
  text += cycle ? "<a><<@" + padded62(offset_of(0)) + "></a>" : "<a>end</a>";
  return text;
}

std::string doubling(size_t levels, const std::string& leaf) {
  const uint32_t head = 9;
  std::string body = leaf;
  uint32_t previous = head;
  for (size_t level = 0; level < levels; ++level) {
    // The body gets its leading marker only at the end, so its offsets are shifted by head from
    // the start.
    uint32_t here = static_cast<uint32_t>(head + body.size());
    std::string link = "<<@" + padded62(previous) + ">";
    body += "<b>" + link + link + "</b>";
    previous = here;
  }
  return "<@" + padded62(previous) + ">" + body;
}
