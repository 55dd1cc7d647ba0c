#pragma once
// The text dictionary IndiceTexto, and add_text, which attaches the pending text to the
// innermost open element.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "text_entry.h"

struct CompressorState;

// The key a text is filed under: its quick_hash. A text is found by its bytes, so the
// key only narrows the search and needs no digest.
using TextKey = uint64_t;

TextKey text_key(std::string_view text);

// Texts by key. A key only narrows the search: a text is found when its bytes are
// equal, so two texts that share a key stay two entries. Entries never move. A small
// table of texts met recently, checked byte for byte, spares most repeats the search of
// the large one.
class IndiceTexto {
 public:
  // What a search found: the entry of an equal text, or null; and the text's key.
  struct Search {
    const TextEntry* entry = nullptr;
    TextKey key = 0;
  };

  IndiceTexto();

  // Looks `text` up: among the texts met recently, then among all.
  Search search(std::string_view text);
  // The same with the key given: compares `text` with each entry of `key`.
  Search search_by_key(std::string_view text, const TextKey& key);
  // Enters a text that search did not find under `key`; the entry stays at its address
  // for the run.
  TextEntry* insert(const TextKey& key, TextEntry entry);
  size_t size() const { return entries_.size(); }

 private:
  struct KeyHash {
    size_t operator()(TextKey key) const { return static_cast<size_t>(key); }
  };
  struct Recent {
    TextKey key = 0;  // of the entry's text
    const TextEntry* entry = nullptr;
  };
  static constexpr size_t RECENT_SLOTS = 1 << 14;

  std::unordered_multimap<TextKey, TextEntry, KeyHash> entries_;
  std::unique_ptr<Recent[]> recent_;  // by a quick hash of the text
};

// Attaches the pending text (not empty) to the innermost open element and empties it.
// A new text is written at once, after a flush of the pending nodes, and entered; a
// text seen before becomes a pending repeated-text node, or is written at once in full
// when nothing is pending and its element is written. Only pending texts get a node:
// the caller puts the identity of every text into its element's key. Gives the text's
// entry.
const TextEntry* add_text(CompressorState& state);
