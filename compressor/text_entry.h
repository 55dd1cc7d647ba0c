#pragma once
// TextEntry: what the text dictionary keeps for each distinct text.
#include <cstdint>
#include <string_view>

struct TextEntry {
  uint64_t offset = 0;  // where the text's first occurrence begins in the transformed text
  bool full = true;     // the entry holds the whole text; a repeat writes it in full
  // The bytes of the first occurrence: the dictionary's own copy, which lives as long as
  // the dictionary.
  std::string_view text;
  // The extractor, started at `offset`, gives back exactly `text`: a back-reference may
  // stand for it. Settled by the first tag written after the text.
  bool extractable = false;
  // A back-reference written right after this text would be read as one.
  bool ends_clean = false;
  // The text holds a "<", which the reader model must follow when it is written again.
  bool has_angle = true;
};
