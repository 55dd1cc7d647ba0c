#pragma once
// The text dictionary IndiceTexto, and add_text, which attaches the pending text to the
// innermost open element.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "text_entry.h"

struct CompressorState;

// The MD5 digest of a text, as its 16 bytes.
using TextKey = std::array<uint8_t, 16>;

TextKey text_key(std::string_view text);

// Texts by digest. A digest only narrows the search: a text is found when its bytes
// are equal, so two texts that share a digest stay two entries. Entries never move.
class IndiceTexto {
 public:
  // The entry whose text is `text`, or null. Costs one comparison per entry of `key`.
  const TextEntry* find(const TextKey& key, std::string_view text) const;
  // Enters a text that find did not give; the entry stays at its address for the run.
  TextEntry* insert(const TextKey& key, TextEntry entry);
  size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

 private:
  struct KeyHash {
    size_t operator()(const TextKey& key) const {
      size_t h;
      std::memcpy(&h, key.data(), sizeof h);
      return h;
    }
  };
  std::unordered_multimap<TextKey, TextEntry, KeyHash> entries_;
};

// Attaches the pending text (not empty) to the innermost open element and empties it.
// A new text is written at once, after a flush of the pending nodes, and entered; a
// text seen before becomes a pending repeated-text node. Gives the text's entry.
const TextEntry* add_text(CompressorState& state);
